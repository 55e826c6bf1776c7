#include "colorimetry.h"

#include <cmath>

namespace tristim::cli {

bool CheckEvenGrid(const Spectra& file, const std::string& path, int* step_nm, std::string* error) {
    auto fail = [&](size_t row, const std::string& message) {
        *error = path + ":" + std::to_string(file.row_lines[row]) + ": " + message;
        return false;
    };
    const size_t rows = file.nm.size();
    int step = 0;
    for (size_t r = 0; r < rows; ++r) {
        const double v = file.nm[r];
        if (v != std::floor(v) || v < 1 || v > 10000)
            return fail(r, "wavelength " + std::to_string(v) + " is not a whole number of nanometres from 1 to 10000");
        const int nm = static_cast<int>(v);
        if (r == 0) continue;
        const int prev = static_cast<int>(file.nm[r - 1]);
        if (r == 1) {
            step = nm - prev;
            if (step != 1 && step != 5 && step != 10)
                return fail(r, "rows " + std::to_string(step) + " nm apart; the spacing must be 1, 5 or 10 nm");
            if (prev % step != 0)
                return fail(r, "wavelengths " + std::to_string(prev) + ", " + std::to_string(nm) +
                                   ", ... are not multiples of the " + std::to_string(step) + " nm spacing");
        } else if (nm - prev != step) {
            return fail(r, "wavelength " + std::to_string(nm) + " nm is " + std::to_string(nm - prev) +
                               " nm after the previous row; the rows above are " + std::to_string(step) +
                               " nm apart");
        }
    }
    *step_nm = step;
    return true;
}

bool SampleOnGrid(const Spectra& file, int step_nm, const std::string& path, const WeightSet& weights,
                  GridReflectance* out, std::string* error) {
    const size_t count = weights.y.size();
    const int first = weights.NmAt(0);
    const int last = weights.NmAt(count - 1);
    const int first_nm = static_cast<int>(file.nm.front()), last_nm = static_cast<int>(file.nm.back());
    if (last_nm < first || first_nm > last) {
        *error = path + ":" + std::to_string(file.row_lines[0]) + ": the file covers " + std::to_string(first_nm) +
                 "-" + std::to_string(last_nm) + " nm, nothing of the " + std::to_string(first) + "-" +
                 std::to_string(last) + " nm the weights need";
        return false;
    }
    GridReflectance grid;
    grid.samples.assign(file.samples, std::vector<double>(count));
    for (size_t i = 0; i < count; ++i) {
        const int nm = weights.NmAt(i);
        const int clamped = nm < first_nm ? first_nm : nm > last_nm ? last_nm : nm;
        if (nm < first_nm) grid.below_last_nm = nm;
        if (nm > last_nm && grid.above_first_nm == 0) grid.above_first_nm = nm;
        const size_t row = static_cast<size_t>((clamped - first_nm) / step_nm);
        const int offset = (clamped - first_nm) % step_nm;
        grid.interpolated |= offset != 0;
        const double t = static_cast<double>(offset) / step_nm;
        for (size_t s = 0; s < file.samples; ++s) {
            const double r0 = file.At(s, row);
            grid.samples[s][i] = offset == 0 ? r0 : r0 + (file.At(s, row + 1) - r0) * t;
        }
    }
    *out = std::move(grid);
    return true;
}

Xyz Tristimulus(const std::vector<double>& r, const WeightSet& weights) {
    Xyz v;
    for (size_t i = 0; i < r.size(); ++i) v.X = v.X + r[i] * weights.x[i];
    for (size_t i = 0; i < r.size(); ++i) v.Y = v.Y + r[i] * weights.y[i];
    for (size_t i = 0; i < r.size(); ++i) v.Z = v.Z + r[i] * weights.z[i];
    return v;
}

void Chromaticity(const Xyz& v, const Xyz& white, double* x, double* y) {
    const Xyz& c = (v.X + v.Y + v.Z != 0) ? v : white;
    const double sum = c.X + c.Y + c.Z;
    *x = c.X / sum;
    *y = c.Y / sum;
}

namespace {
double LabF(double t) {
    const double epsilon = 216.0 / 24389.0;  // (24/116)^3
    return t > epsilon ? std::cbrt(t) : (841.0 / 108.0) * t + 16.0 / 116.0;
}
}  // namespace

void CieLab(const Xyz& v, const Xyz& white, double* L, double* a, double* b) {
    const double fx = LabF(v.X / white.X);
    const double fy = LabF(v.Y / white.Y);
    const double fz = LabF(v.Z / white.Z);
    *L = 116 * fy - 16;
    *a = 500 * (fx - fy);
    *b = 200 * (fy - fz);
}

}  // namespace tristim::cli
