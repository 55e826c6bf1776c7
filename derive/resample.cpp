// Spectral resampling from 5 nm to 1 nm by piecewise Lagrange interpolation,
// as in ASTM E308 and CIE 15 practice: a four-point (cubic) formula around
// each 5 nm interval, a three-point (quadratic) one over the first and the
// last interval, where a fourth point on the outer side does not exist.
#include "derive/resample.h"

#include <array>
#include <cmath>
#include <vector>

namespace tristim::derive {
namespace {

template <int N>
constexpr std::array<double, N> Grid(int first_nm, int step_nm) {
    std::array<double, N> grid{};
    for (int i = 0; i < N; ++i) grid[i] = first_nm + step_nm * i;
    return grid;
}

// The wavelengths of input and output, in nm: exact integers.
constexpr std::array<double, kPoints5nm> kWavelengthGrid5nm = Grid<kPoints5nm>(360, 5);
constexpr std::array<double, kPoints1nm> kWavelengthGrid1nm = Grid<kPoints1nm>(360, 1);

// The value at x of the n >= 3 values p at the evenly spaced ascending
// wavelengths g. Every product and quotient is grouped, and every sum ordered,
// exactly as written so that results agree to the last bit with every other
// build of this scheme; do not "simplify" the formulas (fold the denominators,
// reorder the terms).
int InterpolateOnGrid(double x, double* out, const double* g, const double* p, int n) {
    if (x <= g[1]) {
        // Start quadratic through the first three points; extrapolates below g[0].
        const double a1 = (x - g[0]) * (x - g[2]) * p[1] / (g[1] - g[0]) / (g[1] - g[2]);
        const double a0 = (x - g[1]) * (x - g[2]) * p[0] / (g[0] - g[1]) / (g[0] - g[2]);
        const double a2 = (x - g[0]) * (x - g[1]) * p[2] / (g[2] - g[0]) / (g[2] - g[1]);
        *out = (a1 + a0) + a2;
        return 1;
    }
    const double h0 = g[n - 3], h1 = g[n - 2], h2 = g[n - 1];
    if (x >= h1) {
        // End quadratic through the last three points; extrapolates above h2.
        const double r0 = p[n - 3], r1 = p[n - 2], r2 = p[n - 1];
        const double b1 = (x - h2) * (x - h0) * r1 / (h1 - h0) / (h1 - h2);
        const double b0 = (x - h2) * (x - h1) * r0 / (h0 - h1) / (h0 - h2);
        const double b2 = (x - h0) * (x - h1) * r2 / (h2 - h0) / (h2 - h1);
        *out = (b1 + b0) + b2;
        return 1;
    }
    // Cubic through the interval g[i+1] <= x < g[i+2] and one point on each
    // side. On an ascending grid at most one i qualifies; the grid's even
    // steps tell where, and the neighbours are tried too, since the division
    // may round across a grid point. Only x that is not a number fails.
    if (std::isnan(x)) return 0;
    const int guess = static_cast<int>((x - g[0]) / (g[1] - g[0])) - 1;
    const auto qualifies = [&](int i) {
        return i >= 0 && i + 3 < n && g[i] < x && g[i + 1] <= x && x < g[i + 2] && x < g[i + 3];
    };
    for (int i = guess - 1; i <= guess + 1; ++i) {
        if (!qualifies(i)) continue;
        const double g0 = g[i], g1 = g[i + 1], g2 = g[i + 2], g3 = g[i + 3];
        const double q0 = p[i], q1 = p[i + 1], q2 = p[i + 2], q3 = p[i + 3];
        const double c0 = (x - g1) * (x - g2) * (x - g3) * q0 / (g0 - g1) / (g0 - g2) / (g0 - g3);
        const double c1 = (x - g0) * (x - g2) * (x - g3) * q1 / (g1 - g0) / (g1 - g2) / (g1 - g3);
        const double c2 = (x - g3) * ((x - g0) * (x - g1)) * q2 / (g2 - g0) / (g2 - g1) / (g2 - g3);
        const double c3 = (x - g0) * (x - g1) * (x - g2) * q3 / (g3 - g0) / (g3 - g1) / (g3 - g2);
        *out = ((c0 + c1) + c2) + c3;
        return 1;
    }
    return 0;
}

}  // namespace

int InterpolateAt(double x, double* out, const double* in85) {
    return InterpolateOnGrid(x, out, kWavelengthGrid5nm.data(), in85, kPoints5nm);
}

int ResampleTo1nm(const double* in85, double* out421) {
    for (int i = 0; i < kPoints1nm; ++i) {
        if (InterpolateAt(kWavelengthGrid1nm[i], &out421[i], in85) == 0) return 0;
    }
    return 1;
}

int ResampleRangeTo1nm(int first_nm, int count, const double* in, double* out) {
    if (count < 3) return 0;
    // Whole nanometres held exactly in double, the same values as the fixed
    // grids hold; computed in double so that no int can overflow.
    std::vector<double> grid(count);
    for (int i = 0; i < count; ++i) grid[i] = static_cast<double>(first_nm) + 5.0 * i;
    const int outputs = (count - 1) * 5 + 1;
    for (int i = 0; i < outputs; ++i) {
        const double x = static_cast<double>(first_nm) + i;
        if (InterpolateOnGrid(x, &out[i], grid.data(), in, count) == 0) return 0;
    }
    return 1;
}

}  // namespace tristim::derive
