// Start-up: what Initialize leaves in the stores and lists, a second
// Initialize, the process locale afterwards.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "include/tristim.h"
#include "store/capability_list.h"
#include "store/illuminant_store.h"
#include "store/observer_store.h"
#include "store/weight_store.h"
#include "tests/support/host.h"

namespace {

using namespace tristim;
using host::Items;

struct Sizes {
    int32_t weights, cmfs, spectra, observers, illuminants;
    bool operator==(const Sizes& o) const {
        return weights == o.weights && cmfs == o.cmfs && spectra == o.spectra &&
               observers == o.observers && illuminants == o.illuminants;
    }
};

Sizes Current() {
    return {store::WeightStore().count, store::ObserverStore().count, store::IlluminantStore().count,
            store::ObserverList().count, store::IlluminantList().count};
}

// Built-in 10 nm tables for 25 illuminants under both observers (50), a
// derived 1 nm set for each of the 16 spectra under both observers (32), and
// derived 10 nm sets for the three spectra without tables (6).
constexpr int32_t kStartUpWeightSets = 50 + 32 + 6;

TEST(Initialize, FillsTheStoresAndReturnsTheCapabilityResult) {
    SetWavelengthPitch(3);
    ASSERT_EQ(Initialize("any text"), 1);
    EXPECT_EQ(GetWavelengthPitch(), 10u);
    EXPECT_EQ(Current(), (Sizes{kStartUpWeightSets, 4, 16, 4, 28}));
    EXPECT_EQ(host::ObserverItems(), (Items{{1, 40001}, {1, 40001}, {2, 40002}, {2, 40002}}));
    // The store begins with the 50 built-in tables at pitch 10, in table order.
    const int16_t order[25] = {1, 20, 21, 22, 23, 24, 25, 2, 3, 12, 4, 13, 5,
                               6, 7, 8, 9, 10, 11, 15, 16, 26, 14, 27, 28};
    const store::WeightSet* s = store::WeightStore().head;
    for (int i = 0; i < 50; ++i, s = s->next) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->observer, i < 25 ? 1 : 2) << i;
        EXPECT_EQ(s->illuminant, order[i % 25]) << i;
        EXPECT_EQ(s->pitch, 10) << i;
        EXPECT_EQ(s->count, 43) << i;
    }
}

TEST(Initialize, SecondCallKeepsSizesRestoresBuiltInsAndGrowsTheObserverList) {
    ASSERT_EQ(Initialize(""), 1);
    const Sizes first = Current();

    // The host overwrites a built-in table, a built-in CMF set and a built-in
    // spectrum, adds a set of its own, and changes the pitch.
    const std::vector<double> ones(421, 1.0);
    const XyzArrays arrays{ones.data(), ones.data(), ones.data()};
    const XyzTriple white{1, 2, 3};
    ASSERT_EQ(SetWeightValue(1, 4, 10, &white, 43, &arrays), 1);
    ASSERT_EQ(SetWeightValue(1, 4, 77, &white, 43, &arrays), 1);
    const CmfRecord cmf{360, 780, 1, 0, &arrays};
    ASSERT_EQ(SetCMF(1, &cmf), 1);
    SetWavelengthPitch(5);

    ASSERT_EQ(Initialize(nullptr), 1);
    const Sizes second = Current();
    EXPECT_EQ(second.weights, first.weights + 1);  // only the host's own key is new
    EXPECT_EQ(second.cmfs, first.cmfs);
    EXPECT_EQ(second.spectra, first.spectra);
    EXPECT_EQ(second.observers, first.observers + 1 + 4);
    EXPECT_EQ(second.illuminants, first.illuminants);
    EXPECT_EQ(GetWavelengthPitch(), 10u);

    const XyzTriple* d65 = GetWhitePoint(1, 4);
    ASSERT_NE(d65, nullptr);
    EXPECT_EQ(d65->X, 95.047);
    EXPECT_EQ(d65->Z, 108.883);
    SetWavelengthPitch(1);
    EXPECT_EQ(host::Cmf(1).x[0], 0.001368);  // the built-in values are back
    SetWavelengthPitch(77);
    EXPECT_FALSE(host::IsNull(host::Weights(1, 4)));  // the host's own set stays
    SetWavelengthPitch(10);
}

#ifndef _WIN32
// On Windows the default locale comes from the user's settings, not from the
// environment, so the environment cannot name it there.
TEST(Initialize, LeavesTheEnvironmentsDefaultLocale) {
    // The environment names a locale other than "C", the host has set "C":
    // afterwards the process runs under the environment's choice.
    ASSERT_EQ(setenv("LC_ALL", "C.UTF-8", 1), 0);
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    ASSERT_EQ(Initialize(""), 1);
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), "C.UTF-8");

    ASSERT_EQ(setenv("LC_ALL", "C", 1), 0);
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    ASSERT_EQ(Initialize(""), 1);
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), "C");
    unsetenv("LC_ALL");
}
#endif

}  // namespace
