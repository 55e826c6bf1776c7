// Weighting factors: the coefficient tables against the Lagrange basis they
// stand for, the weighting property against an independent 1 nm
// interpolation, long-double recomputation, the published ASTM E308 tables of
// illuminant A, and the normalisation.
#include "derive/weights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "derive/resample.h"
#include "tests/derive/published_data.h"
#include "tests/support/published_csv.h"

namespace tristim::derive {
namespace {

using test::Cmf1nm;

// The coefficient of 10 nm node b (360 + 10 b nm) at the 1 nm point k
// (360 + k nm) when values at the nodes are interpolated to 1 nm: the Lagrange
// basis over the nodes of the point's 10 nm interval, one node either side
// (cubic), or the three nodes 360, 370, 380 / 760, 770, 780 nm (quadratic) in
// the first and the last interval. Zero for nodes the interval does not use.
long double Basis(int b, int k) {
    const int m = std::min(k / 10, 41);  // the interval 360 + 10 m .. 370 + 10 m nm
    const int first = m == 0 ? 0 : m == 41 ? 40 : m - 1;
    const int count = (m == 0 || m == 41) ? 3 : 4;
    if (b < first || b >= first + count) return 0;
    long double l = 1;
    for (int o = first; o < first + count; ++o)
        if (o != b) l *= static_cast<long double>(k - 10 * o) / (10 * (b - o));
    return l;
}

// The interpolation itself: node values to 1 nm, 360..780 nm.
std::vector<long double> InterpolateNodes(const std::vector<double>& nodes) {
    std::vector<long double> out(kPoints1nm, 0);
    for (int k = 0; k < kPoints1nm; ++k)
        for (int b = 0; b < kNodes10nm; ++b) out[k] += Basis(b, k) * nodes[b];
    return out;
}

struct Factors {
    std::vector<double> x, y, z;
    XyzTriple white{};
    explicit Factors(double fill = 0.0)
        : x(kPoints1nm, fill), y(kPoints1nm, fill), z(kPoints1nm, fill) {}
    FactorArrays Arrays() { return FactorArrays{x.data(), y.data(), z.data()}; }
    const std::vector<double>& Channel(int c) const { return c == 0 ? x : c == 1 ? y : z; }
};

const std::vector<double>& Channel(const Cmf1nm& cmf, int c) {
    return c == 0 ? cmf.x : c == 1 ? cmf.y : cmf.z;
}

const Cmf1nm& Observer(int degrees) {
    static const Cmf1nm two = test::ReadCmf1nm("cmf_1931_2deg_1nm.csv");
    static const Cmf1nm ten = test::ReadCmf1nm("cmf_1964_10deg_1nm.csv");
    return degrees == 2 ? two : ten;
}

// CIE F11 from its published 5 nm values at 380..780 nm, resampled to 1 nm;
// zero at 360..379 nm, where it is not published.
std::vector<double> IlluminantF11() {
    const auto table = host::ReadPublishedCsv("cie/illuminants_5nm.csv");
    const auto f11 = table.Numbers("F11");
    std::vector<double> s(kPoints1nm, 0.0);
    const auto nm = table.Numbers("nm");
    if (!f11 || !nm || f11->size() != 81 || nm->front() != 380) return {};
    ResampleRangeTo1nm(380, 81, f11->data(), s.data() + 20);
    return s;
}

// ---- Coefficient tables ------------------------------------------------------

// Every entry of the table of every node is the exact Lagrange basis value,
// rounded once to double; entries outside 360..780 nm are zero.
TEST(CoefficientTables, AreTheLagrangeBasis) {
    for (int b = 0; b < kNodes10nm; ++b) {
        const double* t = CoefficientTableOfNode(b);
        ASSERT_NE(t, nullptr) << b;
        for (int j = 0; j < 41; ++j) {
            const int k = 10 * b - 20 + j;
            const long double expected = (k < 0 || k >= kPoints1nm) ? 0 : Basis(b, k);
            EXPECT_DOUBLE_EQ(t[j], static_cast<double>(expected))
                << 360 + 10 * b << " nm, d = " << j - 20;
        }
    }
    EXPECT_EQ(CoefficientTableOfNode(-1), nullptr);
    EXPECT_EQ(CoefficientTableOfNode(kNodes10nm), nullptr);
}

// Interpolation reproduces a constant: at every 1 nm point the coefficients of
// all nodes add to 1.
TEST(CoefficientTables, AddToOneAtEvery1nmPoint) {
    for (int k = 0; k < kPoints1nm; ++k) {
        double sum = 0.0;
        for (int b = 0; b < kNodes10nm; ++b) {
            const int d = k - 10 * b;
            if (d >= -20 && d <= 20) sum += CoefficientTableOfNode(b)[d + 20];
        }
        EXPECT_NEAR(sum, 1.0, 1e-15) << 360 + k << " nm";
    }
}

// ---- Factors of real spectra under both observers --------------------------

struct SpectrumCase {
    const char* name;
    std::vector<double> (*make)();
    int degrees;
};

void PrintTo(const SpectrumCase& c, std::ostream* os) { *os << c.name; }

class WeightsOfSpectrum : public ::testing::TestWithParam<SpectrumCase> {
protected:
    void SetUp() override {
        spectrum = GetParam().make();
        ASSERT_EQ(spectrum.size(), static_cast<size_t>(kPoints1nm)) << "published spectrum missing";
        ASSERT_EQ(Observer(GetParam().degrees).x.size(), static_cast<size_t>(kPoints1nm))
            << "published colour-matching functions missing";
        cmf = Observer(GetParam().degrees).Arrays();
        ASSERT_EQ(ComputeWeights10nm(spectrum.data(), cmf, w10.Arrays(), &w10.white), 1);
        ASSERT_EQ(ComputeWeights1nm(spectrum.data(), cmf, w1.Arrays(), &w1.white), 1);
    }
    std::vector<double> spectrum;
    XyzArrays cmf{};
    Factors w10, w1;
};

TEST_P(WeightsOfSpectrum, WhitePointHasY100InBothForms) {
    EXPECT_NEAR(w10.white.Y, 100.0, 1e-12);
    EXPECT_NEAR(w1.white.Y, 100.0, 1e-12);
    // 10 nm weighting integrates the 1 nm products exactly for a constant
    // reflectance, so both forms have the same white point.
    EXPECT_NEAR(w10.white.X, w1.white.X, 1e-12 * w1.white.X);
    EXPECT_NEAR(w10.white.Z, w1.white.Z, 1e-12 * w1.white.Z);
}

// The defining property of the 10 nm weighting: a reflectance known at the
// nodes, summed against the 10 nm factors, gives the tristimulus value of its
// 1 nm interpolation summed against the 1 nm factors.
TEST_P(WeightsOfSpectrum, Weights10nmIntegrateTheInterpolatedReflectance) {
    std::vector<double> reflectance(kNodes10nm);
    for (int b = 0; b < kNodes10nm; ++b)
        reflectance[b] = 0.5 + 0.4 * std::sin(0.37 * b) + 0.02 * (b * 7 % 5);
    const std::vector<long double> r1 = InterpolateNodes(reflectance);
    for (int c = 0; c < 3; ++c) {
        long double at10 = 0, at1 = 0;
        for (int b = 0; b < kNodes10nm; ++b) at10 += reflectance[b] * w10.Channel(c)[b];
        for (int k = 0; k < kPoints1nm; ++k) at1 += r1[k] * w1.Channel(c)[k];
        EXPECT_NEAR(static_cast<double>(at10), static_cast<double>(at1), 1e-12 * std::fabs(at1))
            << "channel " << c;
    }
}

// Each factor recomputed directly in long double from the Lagrange basis, as
// a spreadsheet would: a wrong table segment or node-to-table mapping shows.
TEST_P(WeightsOfSpectrum, Weights10nmMatchLongDoubleRecomputation) {
    const Cmf1nm& obs = Observer(GetParam().degrees);
    long double sum = 0;
    for (int k = 0; k < kPoints1nm; ++k) sum += static_cast<long double>(obs.y[k]) * spectrum[k];
    for (int c = 0; c < 3; ++c) {
        for (int b = 0; b < kNodes10nm; ++b) {
            long double total = 0;
            for (int k = 0; k < kPoints1nm; ++k)
                total += Basis(b, k) * spectrum[k] * Channel(obs, c)[k];
            const double expected = static_cast<double>(100 * total / sum);
            EXPECT_NEAR(w10.Channel(c)[b], expected, 1e-12 * std::fabs(expected))
                << "channel " << c << ", " << 360 + 10 * b << " nm";
        }
    }
}

TEST_P(WeightsOfSpectrum, ScalingTheSpectrumChangesNothing) {
    std::vector<double> scaled(spectrum);
    for (double& v : scaled) v *= 7.3;
    Factors s10, s1;
    ASSERT_EQ(ComputeWeights10nm(scaled.data(), cmf, s10.Arrays(), &s10.white), 1);
    ASSERT_EQ(ComputeWeights1nm(scaled.data(), cmf, s1.Arrays(), &s1.white), 1);
    for (int c = 0; c < 3; ++c) {
        for (int b = 0; b < kNodes10nm; ++b)
            EXPECT_NEAR(s10.Channel(c)[b], w10.Channel(c)[b], 1e-13 * 100);
        for (int k = 0; k < kPoints1nm; ++k)
            EXPECT_NEAR(s1.Channel(c)[k], w1.Channel(c)[k], 1e-13 * 100);
    }
    for (const auto& [scaled_white, white] :
         {std::pair{s10.white, w10.white}, std::pair{s1.white, w1.white}}) {
        EXPECT_NEAR(scaled_white.X, white.X, 1e-12);
        EXPECT_NEAR(scaled_white.Y, white.Y, 1e-12);
        EXPECT_NEAR(scaled_white.Z, white.Z, 1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P(Published, WeightsOfSpectrum,
                         ::testing::Values(SpectrumCase{"A_2", test::IlluminantA1nm, 2},
                                           SpectrumCase{"A_10", test::IlluminantA1nm, 10},
                                           SpectrumCase{"F11_2", IlluminantF11, 2},
                                           SpectrumCase{"F11_10", IlluminantF11, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// The ASTM E308 10 nm tables of illuminant A were computed by the same
// weighting from the CIE 1 nm data and are published to three decimals, with
// the white points 109.850, 100, 35.585 (2 deg) and 111.144, 100, 35.200
// (10 deg). Tolerance: half a unit of the last place plus the one-unit
// rounding differences recorded in the data's provenance notes.
TEST(Weights10nm, MatchPublishedTablesOfIlluminantA) {
    struct Published {
        int degrees;
        double white_x, white_z;
    };
    const std::vector<double> a = test::IlluminantA1nm();
    for (const Published p : {Published{2, 109.850, 35.585}, Published{10, 111.144, 35.200}}) {
        const auto table =
            host::ReadPublishedCsv("astm/e308_10nm_A_" + std::to_string(p.degrees) + ".csv");
        const std::optional<std::vector<double>> published[3] = {
            table.Numbers("x"), table.Numbers("y"), table.Numbers("z")};
        for (const auto& column : published) {
            ASSERT_NE(column, std::nullopt);
            ASSERT_EQ(column->size(), static_cast<size_t>(kNodes10nm));
        }
        ASSERT_EQ(Observer(p.degrees).x.size(), static_cast<size_t>(kPoints1nm));
        Factors w;
        ASSERT_EQ(ComputeWeights10nm(a.data(), Observer(p.degrees).Arrays(), w.Arrays(), &w.white),
                  1);
        for (int c = 0; c < 3; ++c)
            for (int b = 0; b < kNodes10nm; ++b)
                EXPECT_NEAR(w.Channel(c)[b], (*published[c])[b], 0.001)
                    << p.degrees << " deg, channel " << c << ", " << 360 + 10 * b << " nm";
        EXPECT_NEAR(w.white.X, p.white_x, 0.001) << p.degrees << " deg";
        EXPECT_NEAR(w.white.Z, p.white_z, 0.001) << p.degrees << " deg";
    }
}

// ---- Synthetic spectra -------------------------------------------------------

// Light at one 10 nm node only: that node's coefficient is 1 and every other
// node sees zero, so the factor there is 100 cbar / ybar and zero elsewhere.
TEST(Weights, LightAtOneNodeOnly) {
    for (int degrees : {2, 10}) {
        const Cmf1nm& obs = Observer(degrees);
        ASSERT_EQ(obs.x.size(), static_cast<size_t>(kPoints1nm));
        std::vector<double> s(kPoints1nm, 0.0);
        const int k550 = 190;
        s[k550] = 1.7;
        Factors w10, w1;
        ASSERT_EQ(ComputeWeights10nm(s.data(), obs.Arrays(), w10.Arrays(), &w10.white), 1);
        ASSERT_EQ(ComputeWeights1nm(s.data(), obs.Arrays(), w1.Arrays(), &w1.white), 1);
        for (int c = 0; c < 3; ++c) {
            const double expected = 100.0 * Channel(obs, c)[k550] / obs.y[k550];
            for (int b = 0; b < kNodes10nm; ++b)
                EXPECT_NEAR(w10.Channel(c)[b], b == 19 ? expected : 0.0, 1e-13 * expected) << b;
            for (int k = 0; k < kPoints1nm; ++k)
                EXPECT_NEAR(w1.Channel(c)[k], k == k550 ? expected : 0.0, 1e-13 * expected) << k;
        }
    }
}

// With no light below 380 nm the 360 nm factors are zero, and the 370 nm
// factors negative: the only lit points of that node's window (381..389 nm)
// have negative coefficients.
TEST(Weights10nm, NoLightBelow380nm) {
    const std::vector<double> f11 = IlluminantF11();
    ASSERT_EQ(f11.size(), static_cast<size_t>(kPoints1nm));
    for (int degrees : {2, 10}) {
        ASSERT_EQ(Observer(degrees).x.size(), static_cast<size_t>(kPoints1nm));
        Factors w;
        ASSERT_EQ(ComputeWeights10nm(f11.data(), Observer(degrees).Arrays(), w.Arrays(), &w.white),
                  1);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(w.Channel(c)[0], 0.0) << degrees << " deg, channel " << c;
            EXPECT_LT(w.Channel(c)[1], 0.0) << degrees << " deg, channel " << c;
        }
    }
}

// ---- Order of the additions --------------------------------------------------

// Both forms exactly as their sums are defined, one channel and one node after
// the other: the kernels run independent sums side by side, and must give
// these bits, not merely close values.
void DefinitionOrder(const double* s, const XyzArrays& cmf, Factors& f10, Factors& f1) {
    double sum = 0.0;
    for (int k = 0; k < kPoints1nm; ++k) sum = sum + cmf.y[k] * s[k];
    const double* const cbar[3] = {cmf.x, cmf.y, cmf.z};
    double* const white10[3] = {&f10.white.X, &f10.white.Y, &f10.white.Z};
    double* const white1[3] = {&f1.white.X, &f1.white.Y, &f1.white.Z};
    for (int c = 0; c < 3; ++c) {
        std::vector<double>& out10 = c == 0 ? f10.x : c == 1 ? f10.y : f10.z;
        std::vector<double>& out1 = c == 0 ? f1.x : c == 1 ? f1.y : f1.z;
        *white10[c] = 0.0;
        for (int b = 0; b < kNodes10nm; ++b) {
            double total = 0.0;
            for (int j = 0; j < 41; ++j) {
                const int k = 10 * b - 20 + j;
                if (k >= 0 && k < kPoints1nm)
                    total = total + (s[k] * CoefficientTableOfNode(b)[j]) * cbar[c][k];
            }
            out10[b] = total / (sum / 100.0);
            *white10[c] = *white10[c] + out10[b];
        }
        *white1[c] = 0.0;
        for (int k = 0; k < kPoints1nm; ++k) {
            out1[k] = (100.0 / sum) * (cbar[c][k] * s[k]);
            *white1[c] = *white1[c] + out1[k];
        }
    }
}

bool SameBits(const Factors& a, const Factors& b, int n) {
    for (int c = 0; c < 3; ++c)
        if (std::memcmp(a.Channel(c).data(), b.Channel(c).data(), n * sizeof(double)) != 0) return false;
    return std::memcmp(&a.white, &b.white, sizeof a.white) == 0;
}

// F11 and a spectrum whose values span six decades, where any other order of
// the additions rounds differently, under both observers.
TEST(Weights, SameBitsAsTheDefinedOrderOfAdditions) {
    const std::vector<double> wide = [] {
        std::vector<double> s(kPoints1nm);
        uint32_t state = 12345;
        for (double& v : s) {
            state = state * 1664525u + 1013904223u;
            v = std::pow(10.0, (state >> 8) % 6000 / 1000.0 - 3.0);
        }
        return s;
    }();
    const std::vector<double> f11 = IlluminantF11();
    ASSERT_EQ(f11.size(), static_cast<size_t>(kPoints1nm)) << "published spectrum missing";
    for (const std::vector<double>* s : {&f11, &wide}) {
        for (int degrees : {2, 10}) {
            const XyzArrays cmf = Observer(degrees).Arrays();
            Factors w10, w1, d10, d1;
            ASSERT_EQ(ComputeWeights10nm(s->data(), cmf, w10.Arrays(), &w10.white), 1);
            ASSERT_EQ(ComputeWeights1nm(s->data(), cmf, w1.Arrays(), &w1.white), 1);
            DefinitionOrder(s->data(), cmf, d10, d1);
            EXPECT_TRUE(SameBits(w10, d10, kNodes10nm)) << degrees << " deg, 10 nm";
            EXPECT_TRUE(SameBits(w1, d1, kPoints1nm)) << degrees << " deg, 1 nm";
        }
    }
}

// A spectrum whose y-weighted sum is zero or not finite has no normalisation:
// both forms return 0 and leave every output as it was.
TEST(Weights, NoNormalisationWritesNothing) {
    const Cmf1nm& obs = Observer(2);
    ASSERT_EQ(obs.x.size(), static_cast<size_t>(kPoints1nm));
    struct Case {
        const char* name;
        std::vector<double> s;
    };
    std::vector<Case> cases = {{"zero", std::vector<double>(kPoints1nm, 0.0)},
                               {"cancelling", std::vector<double>(kPoints1nm, 0.0)},
                               {"NaN", std::vector<double>(kPoints1nm, 1.0)},
                               {"infinite", std::vector<double>(kPoints1nm, 1.0)},
                               {"overflowing", std::vector<double>(kPoints1nm, 1e308)}};
    // ybar[100] * ybar[300] - ybar[300] * ybar[100] is exactly zero.
    cases[1].s[100] = obs.y[300];
    cases[1].s[300] = -obs.y[100];
    cases[2].s[200] = std::numeric_limits<double>::quiet_NaN();
    cases[3].s[50] = std::numeric_limits<double>::infinity();
    for (const Case& c : cases) {
        for (int form = 0; form < 2; ++form) {
            Factors w(-7.0);
            w.white = XyzTriple{-7.0, -7.0, -7.0};
            const int result =
                form == 0 ? ComputeWeights10nm(c.s.data(), obs.Arrays(), w.Arrays(), &w.white)
                          : ComputeWeights1nm(c.s.data(), obs.Arrays(), w.Arrays(), &w.white);
            EXPECT_EQ(result, 0) << c.name << ", form " << form;
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_TRUE(std::all_of(w.Channel(ch).begin(), w.Channel(ch).end(),
                                        [](double v) { return v == -7.0; }))
                    << c.name << ", form " << form << ", channel " << ch;
            EXPECT_TRUE(w.white.X == -7.0 && w.white.Y == -7.0 && w.white.Z == -7.0) << c.name;
        }
    }
}

}  // namespace
}  // namespace tristim::derive
