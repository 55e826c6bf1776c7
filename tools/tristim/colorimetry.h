// Colorimetry of reflectance spectra with a weight set: the spectrum on the
// weight set's wavelengths, X, Y, Z, chromaticity x, y and CIE 1976 L*a*b*.
#pragma once

#include <string>
#include <vector>

#include "spectra.h"

namespace tristim::cli {

struct Xyz {
    double X = 0, Y = 0, Z = 0;
};

// A weight set copied out of the library: value i of each channel belongs to
// 360 + pitch * i nm; the white point is the one the library gives with it.
struct WeightSet {
    int pitch = 0;
    std::vector<double> x, y, z;
    Xyz white;
    int NmAt(size_t i) const { return 360 + pitch * static_cast<int>(i); }
};

// The reflectance of every sample at each wavelength of the weight set.
struct GridReflectance {
    std::vector<std::vector<double>> samples;  // [sample][value i of the weight set]
    int below_last_nm = 0;     // the weight set's wavelengths up to this one lie below the file: 0 if none
    int above_first_nm = 0;    // from this one on they lie above the file: 0 if none
    bool interpolated = false; // some wavelengths fell between rows of the file
};

// The grid the program reads: wavelengths in whole nm, increasing evenly at 1,
// 5 or 10 nm, multiples of the spacing. Sets *step_nm, or fails with a message
// naming the line.
bool CheckEvenGrid(const Spectra& file, const std::string& path, int* step_nm, std::string* error);

// Reads the file at the weight set's wavelengths. A wavelength on a row of the
// file takes that row's value; one between two rows is interpolated linearly;
// one outside the file's range takes the value of the nearest row (ASTM E308:
// extend with the nearest measured value). Fails when the file has no row from
// the first to the last wavelength of the set.
bool SampleOnGrid(const Spectra& file, int step_nm, const std::string& path, const WeightSet& weights,
                  GridReflectance* out, std::string* error);

// X = sum over i of r[i] * x[i], ascending in i; likewise Y and Z.
Xyz Tristimulus(const std::vector<double>& r, const WeightSet& weights);

// x = X / (X + Y + Z), y = Y / (X + Y + Z). A sample with X + Y + Z = 0 (a
// perfect black) has no chromaticity of its own; it gets the white point's.
void Chromaticity(const Xyz& v, const Xyz& white, double* x, double* y);

// CIE 1976 L*a*b* relative to white, with the CIE 15 function
// f(t) = t^(1/3) for t > (24/116)^3, else (841/108) t + 16/116.
void CieLab(const Xyz& v, const Xyz& white, double* L, double* a, double* b);

}  // namespace tristim::cli
