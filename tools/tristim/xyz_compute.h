// The xyz command's computing stage: each sample's X, Y, Z (summed as the
// file was read, or from its kept values), then x, y and L*a*b*, on the
// run's threads. It reads no file and writes nothing: the driver
// (xyz_command.cpp) hands it what was read and takes the results on.
#pragma once

#include <cstddef>
#include <vector>

#include "colorimetry.h"
#include "grid.h"
#include "spectra.h"
#include "xyz_output.h"

namespace tristim::cli {

// Which channels have weights that add up to something: one whose weights
// add up to 0 is 0 for every sample, and x, y and L*a*b* have no value.
struct Defined {
    bool x = true, y = true, z = true, all = true;
};

bool AllFinite(const double* v, size_t n);

// Every sample's result into *rows: from sums (3 a sample) where they are
// given, else from the file's values by plan. Returns the first sample
// (in the file's order) whose results are not all finite, or SIZE_MAX.
size_t ComputeRows(const Spectra& file, const GridPlan& plan, const WeightTable& w, const Defined& defined,
                   const std::vector<double>& sums, int threads, std::vector<SampleResult>* rows);

}  // namespace tristim::cli
