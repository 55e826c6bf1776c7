// Sets stored with fewer values than the library later stores under the same
// key: the set then holds every value of the longer store, so a host reading
// the values its pitch implies never reads past an array.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <ostream>
#include <vector>

#include "include/tristim.h"
#include "tests/support/fresh_library.h"
#include "tests/support/host.h"

namespace {

using namespace tristim;

double Sum(const double* values, int n) { return std::accumulate(values, values + n, 0.0); }

struct ShortCase {
    const char* name;
    std::function<void()> before;  // the short store, and what follows it
    int pitch;
    std::function<void()> check;   // reads every value of the pitch
};

// Test names carry the case's name, not its bytes.
void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

void StoreFiveWeights(int illuminant) {
    const std::vector<double> five(5, 0.001);
    const XyzArrays a{five.data(), five.data(), five.data()};
    const XyzTriple w{1, 100, 1};
    ASSERT_EQ(SetWeightValue(1, illuminant, 10, &w, 5, &a), 1);
}

class ShortStore : public ::testing::TestWithParam<ShortCase> {
  protected:
    void SetUp() override { host::ReleaseLibrary(); }
    void TearDown() override { host::StartFreshLibrary(); }
};

TEST_P(ShortStore, LaterStoresKeepEveryValue) {
    const ShortCase& c = GetParam();
    c.before();
    SetWavelengthPitch(c.pitch);
    c.check();
    SetWavelengthPitch(10);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortStore,
    ::testing::Values(
        // Five values under the key of the D65 / 2 degree table before start-up:
        // start-up stores the table's 43.
        ShortCase{"WeightsBeforeStartUp", [] {
                      StoreFiveWeights(4);
                      ASSERT_EQ(Initialize(""), 1);
                  },
                  10, [] { EXPECT_NEAR(Sum(host::Weights(1, 4).y, 43), 100.0, 0.005); }},
        // Five values under a user illuminant's key, then its spectrum: the
        // derived set's 43 factors.
        ShortCase{"WeightsBeforeASpectrum", [] {
                      ASSERT_EQ(Initialize(""), 1);
                      StoreFiveWeights(40);
                      host::Spectrum flat = host::MakeSpectrum(360, 780, 1, [](int) { return 1.0; });
                      IlluminantRecord r = flat.record();
                      ASSERT_EQ(SetIlluminant(40, &r), 1);
                  },
                  10, [] { EXPECT_NEAR(Sum(host::Weights(1, 40).y, 43), 100.0, 1e-9); }},
        // Ten 1 nm colour-matching values of observer 1 before start-up: the
        // built-in 421 values, 401 of them from 380 nm at pitch 1.
        ShortCase{"CmfBeforeStartUp", [] {
                      const std::vector<double> ten(10, 0.5);
                      const XyzArrays a{ten.data(), ten.data(), ten.data()};
                      const CmfRecord r{360, 369, 1, 0, &a};
                      ASSERT_EQ(SetCMF(1, &r), 1);
                      ASSERT_EQ(Initialize(""), 1);
                  },
                  1, [] {
                      const XyzArrays c = host::Cmf(1);
                      ASSERT_NE(c.y, nullptr);
                      EXPECT_EQ(c.y[175], 1.0);       // 555 nm
                      EXPECT_NEAR(c.x[400], 0.0000415, 1e-7);  // 780 nm
                      EXPECT_EQ(Sum(c.z, 421), Sum(c.z, 401));
                  }}),
    [](const ::testing::TestParamInfo<ShortCase>& info) { return std::string(info.param.name); });

}  // namespace
