#include "colorimetry.h"

#include <cmath>

#include "tristimulus_sum.h"

namespace tristim::cli {

Xyz Tristimulus(const std::vector<double>& r, const WeightTable& weights) {
    double sum[3] = {};
    AddTristimulus({r.data(), 0, 1, nullptr}, 1, weights.x.data(), weights.y.data(), weights.z.data(), r.size(), sum);
    return {sum[0], sum[1], sum[2]};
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
