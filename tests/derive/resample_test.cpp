// Resampling from 5 nm to 1 nm: exactness of the Lagrange formulas on
// polynomials, the input points each output uses, and the general-grid form.
#include "derive/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace tristim::derive {
namespace {

// A polynomial in u = (wavelength - 570 nm) / 10 nm, evaluated in long double.
struct PolyCase {
    const char* name;
    int degree;
    long double c[4];
};

void PrintTo(const PolyCase& c, std::ostream* os) { *os << c.name; }

long double Eval(const PolyCase& p, long double nm) {
    const long double u = (nm - 570.0L) / 10.0L;
    return ((p.c[3] * u + p.c[2]) * u + p.c[1]) * u + p.c[0];
}

// The quadratic through the polynomial at three 5 nm points a, a + 5, a + 10.
long double QuadraticThrough(const PolyCase& p, long double a, long double nm) {
    const long double g[3] = {a, a + 5, a + 10};
    long double sum = 0;
    for (int i = 0; i < 3; ++i) {
        long double l = Eval(p, g[i]);
        for (int o = 0; o < 3; ++o)
            if (o != i) l *= (nm - g[o]) / (g[i] - g[o]);
        sum += l;
    }
    return sum;
}

std::vector<double> Sample5nm(const PolyCase& p) {
    std::vector<double> v(kPoints5nm);
    for (int i = 0; i < kPoints5nm; ++i) v[i] = static_cast<double>(Eval(p, 360 + 5 * i));
    return v;
}

// Irregular values, so that no formula is exact by accident.
std::vector<double> Irregular(int n) {
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) v[i] = 50.0 + 30.0 * std::sin(0.7 * i) + (i * 37 % 11) * 0.913;
    return v;
}

class ResamplePolynomial : public ::testing::TestWithParam<PolyCase> {};

// Quadratics are reproduced everywhere and cubics from 366 to 774 nm. At 360
// to 365 nm and 775 to 780 nm a cubic gives the quadratic through 360, 365 and
// 370 nm (or 770, 775 and 780 nm), which differs from the cubic between the
// 5 nm points: that shows which formula serves the ends.
TEST_P(ResamplePolynomial, IsExactWhereTheFormulaIs) {
    const PolyCase& p = GetParam();
    const std::vector<double> in = Sample5nm(p);
    std::vector<double> out(kPoints1nm);
    ASSERT_EQ(ResampleTo1nm(in.data(), out.data()), 1);
    if (p.degree == 3) {
        ASSERT_GT(std::fabs(QuadraticThrough(p, 360, 362) - Eval(p, 362)), 1e-3);
        ASSERT_GT(std::fabs(QuadraticThrough(p, 770, 778) - Eval(p, 778)), 1e-3);
    }
    const double tol = 1e-12 * 1e4;  // |p| <= 1e4 on 360..780 nm
    for (int k = 0; k < kPoints1nm; ++k) {
        const int nm = 360 + k;
        const long double expected = nm <= 365   ? QuadraticThrough(p, 360, nm)
                                     : nm >= 775 ? QuadraticThrough(p, 770, nm)
                                                 : Eval(p, nm);
        EXPECT_NEAR(out[k], static_cast<double>(expected), tol) << nm << " nm";
    }
}

INSTANTIATE_TEST_SUITE_P(Polynomials, ResamplePolynomial,
                         ::testing::Values(PolyCase{"Constant", 0, {7.25L, 0, 0, 0}},
                                           PolyCase{"Linear", 1, {3, -1.5L, 0, 0}},
                                           PolyCase{"Quadratic", 2, {3, -2, 0.5L, 0}},
                                           PolyCase{"Cubic", 3, {2, -1, 0.5L, 1}},
                                           PolyCase{"PureCubic", 3, {0, 0, 0, -1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// At every 5 nm point, 360 and 780 nm included, the output is the input value.
TEST(Resample, ReturnsInputAt5nmPoints) {
    const std::vector<double> in = Irregular(kPoints5nm);
    std::vector<double> out(kPoints1nm);
    ASSERT_EQ(ResampleTo1nm(in.data(), out.data()), 1);
    for (int i = 0; i < kPoints5nm; ++i)
        EXPECT_DOUBLE_EQ(out[5 * i], in[i]) << 360 + 5 * i << " nm";
}

// The input points behind every output, found by poisoning one input at a time
// with NaN (nothing is validated, so NaN reaches every output that uses it):
// 360..365 nm use 360, 365, 370; 775..780 nm use 770, 775, 780; every other
// 1 nm point in [g, g + 5) uses g - 5, g, g + 5, g + 10.
TEST(Resample, EachOutputUsesItsOwnInputPoints) {
    for (int poisoned = 0; poisoned < kPoints5nm; ++poisoned) {
        std::vector<double> in = Irregular(kPoints5nm);
        in[poisoned] = std::numeric_limits<double>::quiet_NaN();
        std::vector<double> out(kPoints1nm);
        ASSERT_EQ(ResampleTo1nm(in.data(), out.data()), 1);
        for (int k = 0; k < kPoints1nm; ++k) {
            const int nm = 360 + k;
            const int first = nm <= 365 ? 0 : nm >= 775 ? 82 : k / 5 - 1;
            const int last = nm <= 365 ? 2 : nm >= 775 ? 84 : k / 5 + 2;
            const bool uses = first <= poisoned && poisoned <= last;
            EXPECT_EQ(std::isnan(out[k]), uses)
                << nm << " nm, NaN at " << 360 + 5 * poisoned << " nm";
        }
    }
}

TEST(Resample, InterpolateAtRefusesNaNAndExtrapolatesTheEnds) {
    const PolyCase quadratic{"Quadratic", 2, {3, -2, 0.5L, 0}};
    const std::vector<double> in = Sample5nm(quadratic);
    std::vector<double> out(kPoints1nm);
    ASSERT_EQ(ResampleTo1nm(in.data(), out.data()), 1);  // writes the grids

    double value = -1.0;
    EXPECT_EQ(InterpolateAt(std::numeric_limits<double>::quiet_NaN(), &value, in.data()), 0);
    EXPECT_EQ(value, -1.0);
    for (double nm : {340.0, 359.5, 372.25, 780.5, 800.0}) {
        ASSERT_EQ(InterpolateAt(nm, &value, in.data()), 1);
        EXPECT_NEAR(value, static_cast<double>(Eval(quadratic, nm)), 1e-8) << nm << " nm";
    }
}

// The general-grid form shares the formulas: on 360 nm / 85 points it is the
// same bit for bit, and on a grid from 380 nm (81 points) it differs from the
// 360 nm grid only where its start quadratic serves, 380 to 385 nm.
TEST(ResampleRange, AgreesWithTheFixedGrid) {
    const std::vector<double> in = Irregular(kPoints5nm);
    std::vector<double> fixed(kPoints1nm), range(kPoints1nm);
    ASSERT_EQ(ResampleTo1nm(in.data(), fixed.data()), 1);
    ASSERT_EQ(ResampleRangeTo1nm(360, kPoints5nm, in.data(), range.data()), 1);
    EXPECT_EQ(std::memcmp(fixed.data(), range.data(), sizeof(double) * kPoints1nm), 0);

    std::vector<double> from380(401);
    ASSERT_EQ(ResampleRangeTo1nm(380, 81, in.data() + 4, from380.data()), 1);
    for (int k = 0; k < 401; ++k) {
        const int nm = 380 + k;
        if (nm >= 386) {
            EXPECT_EQ(from380[k], fixed[k + 20]) << nm << " nm";
        } else if (nm % 5 == 0) {
            EXPECT_DOUBLE_EQ(from380[k], fixed[k + 20]) << nm << " nm";
        }
    }
}

TEST(ResampleRange, ReproducesAQuadraticOnAnyGrid) {
    const PolyCase quadratic{"Quadratic", 2, {3, -2, 0.5L, 0}};
    struct Grid {
        int first_nm, count;
    };
    for (const Grid g : {Grid{380, 81}, Grid{400, 3}, Grid{500, 4}, Grid{-20, 10}}) {
        std::vector<double> in(g.count);
        for (int i = 0; i < g.count; ++i)
            in[i] = static_cast<double>(Eval(quadratic, g.first_nm + 5 * i));
        std::vector<double> out((g.count - 1) * 5 + 1);
        ASSERT_EQ(ResampleRangeTo1nm(g.first_nm, g.count, in.data(), out.data()), 1);
        for (size_t k = 0; k < out.size(); ++k)
            EXPECT_NEAR(out[k],
                        static_cast<double>(Eval(quadratic, g.first_nm + static_cast<int>(k))),
                        1e-8)
                << g.first_nm << " nm + " << k;
    }
}

TEST(ResampleRange, RefusesFewerThanThreePoints) {
    const double in[2] = {1.0, 2.0};
    double out[6] = {-1, -1, -1, -1, -1, -1};
    for (int count : {-1, 0, 1, 2}) EXPECT_EQ(ResampleRangeTo1nm(360, count, in, out), 0);
    for (double v : out) EXPECT_EQ(v, -1.0);
}

}  // namespace
}  // namespace tristim::derive
