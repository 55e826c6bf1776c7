#include "colorimetry.h"

#include <cmath>

namespace tristim::cli {

bool SampleOnGrid(const ReflectanceFile& file, const std::string& path, const WeightSet& weights,
                  GridReflectance* out, std::string* error) {
    const size_t count = weights.y.size();
    const int first = weights.NmAt(0);
    const int last = weights.NmAt(count - 1);
    if (file.last_nm < first || file.first_nm > last) {
        *error = path + ":" + std::to_string(file.first_data_line) + ": the file covers " +
                 std::to_string(file.first_nm) + "-" + std::to_string(file.last_nm) + " nm, nothing of the " +
                 std::to_string(first) + "-" + std::to_string(last) + " nm the weights need";
        return false;
    }
    GridReflectance grid;
    grid.samples.assign(file.samples.size(), std::vector<double>(count));
    for (size_t i = 0; i < count; ++i) {
        const int nm = weights.NmAt(i);
        const int clamped = nm < file.first_nm ? file.first_nm : nm > file.last_nm ? file.last_nm : nm;
        if (nm < file.first_nm) grid.below_last_nm = nm;
        if (nm > file.last_nm && grid.above_first_nm == 0) grid.above_first_nm = nm;
        const size_t row = static_cast<size_t>((clamped - file.first_nm) / file.step_nm);
        const int offset = (clamped - file.first_nm) % file.step_nm;
        grid.interpolated |= offset != 0;
        const double t = static_cast<double>(offset) / file.step_nm;
        for (size_t s = 0; s < file.samples.size(); ++s) {
            const std::vector<double>& r = file.samples[s];
            grid.samples[s][i] = offset == 0 ? r[row] : r[row] + (r[row + 1] - r[row]) * t;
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
