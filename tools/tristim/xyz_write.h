// The xyz command's writing stage: the results in the form asked, handed to
// put in order. CSV's lines are formatted on the run's threads, runs of them
// at once, and handed on in the file's order: the same text as one thread's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "xyz_output.h"

namespace tristim::cli {

// False, with *error, where the CGATS output cannot be made.
bool WriteResults(Format format, bool verbose, const XyzHeader& header, std::string_view text, const Spectra& file,
                  const std::vector<SampleResult>& rows, const Put& put, int threads, std::string* error);

}  // namespace tristim::cli
