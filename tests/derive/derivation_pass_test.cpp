// The derivation pass, end to end through the exports: which sets start-up
// derives, user illuminants at pitches 10 and 1, spectra the pass places or
// passes over, and the current pitch, which a pass never touches.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "include/tristim.h"
#include "store/weight_store.h"
#include "tests/support/fresh_library.h"
#include "tests/support/host.h"

namespace {

using namespace tristim;
using host::IlluminantItems;
using host::Items;
using host::MakeSpectrum;
using host::Spectrum;

class DerivationPass : public ::testing::Test {
  protected:
    void SetUp() override { host::StartFreshLibrary(); }
    void TearDown() override { SetWavelengthPitch(10); }
};

int32_t Store(int id, Spectrum& s) {
    IlluminantRecord r = s.record();
    return SetIlluminant(id, &r);
}

bool HasSet(int observer, int illuminant, int pitch) {
    return store::FindWeightSet(static_cast<int16_t>(observer), static_cast<int16_t>(illuminant),
                                static_cast<int16_t>(pitch)) != nullptr;
}

Items WithTextIds(const std::vector<int>& ids) {
    Items items;
    for (int id : ids) items.emplace_back(id, id + 40100);
    return items;
}

TEST_F(DerivationPass, StartUpDerivesOnlyWhatTheTablesLack) {
    const int with_spectrum[] = {1, 17, 2, 3, 12, 4, 13, 19, 18, 5, 6, 7, 8, 9, 10, 11};
    for (int id : with_spectrum) {
        for (int obs : {1, 2}) {
            const store::WeightSet* s = store::FindWeightSet(static_cast<int16_t>(obs),
                                                             static_cast<int16_t>(id), 1);
            ASSERT_NE(s, nullptr) << obs << "/" << id;
            EXPECT_EQ(s->count, 421);
            EXPECT_NEAR(s->white_point.Y, 100.0, 1e-9);
        }
    }
    // Only the spectra without tables got 10 nm sets: they follow the 50
    // tables and the derived sets of the spectra before them.
    int derived10 = 0;
    for (const store::WeightSet* s = store::WeightStore().head; s != nullptr; s = s->next) {
        if (s->pitch == 10 && s->count == 43 && (s->illuminant == 17 || s->illuminant == 18 ||
                                                 s->illuminant == 19)) {
            ++derived10;
        }
    }
    EXPECT_EQ(derived10, 6);
    // Illuminant 11 at pitch 10 keeps the tables of its own lamp.
    EXPECT_EQ(GetWhitePoint(1, 11)->X, 104.337);

    // Illuminant A at 1 nm: the white point of the plain products.
    SetWavelengthPitch(1);
    const XyzTriple* a = GetWhitePoint(1, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->X, 109.8488, 5e-5);
    EXPECT_NEAR(a->Y, 100.0000, 5e-5);
    EXPECT_NEAR(a->Z, 35.5815, 5e-5);
}

TEST_F(DerivationPass, CapabilityListsAfterStartUp) {
    EXPECT_EQ(IlluminantItems(), WithTextIds({1, 20, 21, 22, 23, 24, 25, 2, 3, 12, 4, 13, 5, 6, 7,
                                              8, 9, 10, 11, 15, 16, 26, 14, 27, 28, 17, 19, 18}));
    EXPECT_EQ(MakeCapabilityList(1), 1);
    EXPECT_EQ(IlluminantItems(), WithTextIds({1, 2, 3, 12, 4, 13, 5, 6, 7, 8, 9, 10, 11, 17, 19, 18}));
    EXPECT_EQ(GetWavelengthPitch(), 10u);
    EXPECT_EQ(MakeCapabilityList(5), 0);
    EXPECT_EQ(GetIlluminantListCount(), 0);
}

TEST_F(DerivationPass, UserIlluminantGetsSetsAtBothPitchesForEveryObserver) {
    // A user observer with 1 nm functions takes part; one with 5 nm only does not.
    std::vector<double> x(421), y(421), z(421);
    for (int i = 0; i < 421; ++i) {
        x[i] = 1.0 + i % 7;
        y[i] = 2.0 + i % 5;
        z[i] = 0.5;
    }
    const XyzArrays arrays{x.data(), y.data(), z.data()};
    const CmfRecord nm1{360, 780, 1, 0, &arrays};
    const CmfRecord nm5{380, 780, 5, 0, &arrays};
    ASSERT_EQ(SetCMF(10, &nm1), 1);
    ASSERT_EQ(SetCMF(11, &nm5), 1);

    // Illuminant A's own values, as a user spectrum from 380 nm: its 10 nm set
    // under observer 1 has the white point of the 1 nm set to four decimals.
    std::vector<double> a(401);
    IlluminantRecord ar{0, 0, 0, 0, a.data()};
    GetIlluminant(1, &ar);
    ASSERT_EQ(SetIlluminant(40, &ar), 1);
    for (int obs : {1, 2, 10}) {
        EXPECT_TRUE(HasSet(obs, 40, 10)) << obs;
        EXPECT_TRUE(HasSet(obs, 40, 1)) << obs;
    }
    EXPECT_FALSE(HasSet(11, 40, 10));
    EXPECT_FALSE(HasSet(11, 40, 1));
    const XyzTriple* w10 = GetWhitePoint(1, 40);
    ASSERT_NE(w10, nullptr);
    EXPECT_NEAR(w10->X, 109.8488, 5e-5);
    EXPECT_NEAR(w10->Z, 35.5815, 5e-5);
    EXPECT_EQ(IlluminantItems().back(), (std::pair<int32_t, int32_t>{40, 40140}));

    const XyzArrays at10 = host::Weights(1, 40);
    ASSERT_FALSE(host::IsNull(at10));
    EXPECT_EQ(at10.y[42], store::FindWeightSet(1, 40, 10)->channels[1][42]);
    EXPECT_EQ(at10.y[43], 0.0);
    SetWavelengthPitch(1);
    const XyzArrays at1 = host::Weights(1, 40);
    EXPECT_EQ(at1.y[420], store::FindWeightSet(1, 40, 1)->channels[1][420]);

    // A new spectrum under 40 replaces both sets.
    SetWavelengthPitch(10);
    Spectrum flat = MakeSpectrum(360, 780, 1, [](int) { return 1.0; });
    const double before = store::FindWeightSet(1, 40, 10)->white_point.X;
    ASSERT_EQ(Store(40, flat), 1);
    EXPECT_NE(store::FindWeightSet(1, 40, 10)->white_point.X, before);
    EXPECT_NEAR(store::FindWeightSet(1, 40, 1)->white_point.X, 106.865 / 106.857 * 100.0, 1e-3);
}

TEST_F(DerivationPass, FiveNanometreSpectrumIsResampled) {
    // Equal energy at 5 nm gives (up to rounding) the sets of equal energy at 1 nm.
    Spectrum nm5 = MakeSpectrum(360, 780, 5, [](int) { return 2.0; });
    Spectrum nm1 = MakeSpectrum(360, 780, 1, [](int) { return 2.0; });
    ASSERT_EQ(Store(41, nm5), 1);
    ASSERT_EQ(Store(42, nm1), 1);
    for (int pitch : {10, 1}) {
        const store::WeightSet* a = store::FindWeightSet(2, 41, static_cast<int16_t>(pitch));
        const store::WeightSet* b = store::FindWeightSet(2, 42, static_cast<int16_t>(pitch));
        ASSERT_TRUE(a != nullptr && b != nullptr);
        for (int c = 0; c < 3; ++c) {
            for (size_t i = 0; i < a->channels[c].size(); ++i) {
                EXPECT_NEAR(a->channels[c][i], b->channels[c][i], 1e-12) << pitch << " " << i;
            }
        }
    }
}

TEST_F(DerivationPass, BuiltInRangeIsOnlyFilled) {
    // A new spectrum under 14 (tables, no spectrum) gets only the 1 nm sets.
    const store::WeightSet* table = store::FindWeightSet(1, 14, 10);
    const XyzTriple white = table->white_point;
    Spectrum flat = MakeSpectrum(380, 780, 1, [](int) { return 1.0; });
    ASSERT_EQ(Store(14, flat), 1);
    EXPECT_EQ(store::FindWeightSet(1, 14, 10), table);
    EXPECT_EQ(table->white_point.X, white.X);
    EXPECT_TRUE(HasSet(1, 14, 1));
    EXPECT_TRUE(HasSet(2, 14, 1));

    // The same id again with another spectrum: nothing changes.
    const double y200 = store::FindWeightSet(1, 14, 1)->channels[1][200];
    Spectrum ramp = MakeSpectrum(380, 780, 1, [](int nm) { return nm / 10.0; });
    ASSERT_EQ(Store(14, ramp), 1);
    EXPECT_EQ(store::FindWeightSet(1, 14, 1)->channels[1][200], y200);
}

TEST_F(DerivationPass, LayoutsThePassCannotPlace) {
    Spectrum good = MakeSpectrum(360, 780, 1, [](int) { return 1.0; });
    Spectrum step10 = MakeSpectrum(360, 780, 10, [](int) { return 1.0; });
    Spectrum from400 = MakeSpectrum(400, 780, 1, [](int) { return 1.0; });
    Spectrum from380at5 = MakeSpectrum(380, 780, 5, [](int) { return 1.0; });
    Spectrum zero = MakeSpectrum(360, 780, 1, [](int) { return 0.0; });

    // Step 5 from 380 nm is skipped: the pass goes on with the next spectrum.
    ASSERT_EQ(Store(40, from380at5), 1);
    ASSERT_EQ(Store(41, good), 1);
    EXPECT_FALSE(HasSet(1, 40, 10));
    EXPECT_TRUE(HasSet(1, 41, 10));

    // A spectrum without light gets no sets, and no NaN enters the store.
    ClearUserIlluminant(40);
    ClearUserIlluminant(41);
    ASSERT_EQ(Store(42, zero), 1);
    EXPECT_FALSE(HasSet(1, 42, 10));
    EXPECT_FALSE(HasSet(1, 42, 1));
    ClearUserIlluminant(42);

    // Step 10, and step 1 from 400 nm, are passed over too: a spectrum stored
    // after them gets its sets, and the pitch is never touched.
    Spectrum ramp = MakeSpectrum(360, 780, 1, [](int nm) { return nm / 100.0; });
    for (Spectrum* unplaceable : {&step10, &from400}) {
        ASSERT_EQ(Store(41, good), 1);
        const double flat_x = store::FindWeightSet(2, 41, 1)->white_point.X;
        ASSERT_EQ(ClearUserIlluminant(41), 1);
        SetWavelengthPitch(7);
        ASSERT_EQ(Store(40, *unplaceable), 1);
        EXPECT_FALSE(HasSet(1, 40, 1));
        ASSERT_EQ(Store(41, ramp), 1);  // after 40 in the store
        EXPECT_NE(store::FindWeightSet(2, 41, 1)->white_point.X, flat_x);
        EXPECT_NE(store::FindWeightSet(2, 41, 10)->white_point.X, flat_x);
        EXPECT_EQ(GetWavelengthPitch(), 7u);
        SetWavelengthPitch(10);
        ASSERT_EQ(ClearUserIlluminant(40), 1);
        ASSERT_EQ(ClearUserIlluminant(41), 1);
    }

    // An id whose new spectrum cannot be placed keeps the sets it had.
    ASSERT_EQ(Store(41, good), 1);
    const double y20 = store::FindWeightSet(1, 41, 10)->channels[1][20];
    ASSERT_EQ(Store(41, step10), 1);
    EXPECT_EQ(store::FindWeightSet(1, 41, 10)->channels[1][20], y20);
    EXPECT_EQ(store::FindWeightSet(1, 41, 1)->count, 421);
}

TEST_F(DerivationPass, ShortOneNanometreSpectrumKeepsItsWavelengths) {
    // 380..700 nm at 1 nm: placed with zeros after 700 nm, so the 1 nm
    // factors vanish from 701 nm, and the 10 nm factors from 720 nm, whose
    // windows hold no light but at 700 nm, where their coefficient is 0.
    Spectrum shortened = MakeSpectrum(380, 700, 1, [](int) { return 1.0; });
    ASSERT_EQ(Store(40, shortened), 1);
    const store::WeightSet* s = store::FindWeightSet(1, 40, 1);
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 421; ++i) {
        const int nm = 360 + i;
        const double y = s->channels[1][static_cast<size_t>(i)];
        EXPECT_EQ(y > 0.0, nm >= 380 && nm <= 700) << nm << " " << y;
        EXPECT_GE(y, 0.0) << nm;
    }
    const store::WeightSet* s10 = store::FindWeightSet(1, 40, 10);
    ASSERT_NE(s10, nullptr);
    for (int b = 36; b < 43; ++b) EXPECT_EQ(s10->channels[0][static_cast<size_t>(b)], 0.0) << b;
}

TEST_F(DerivationPass, CapabilityListKeepsFirstAppearance) {
    const double v[3] = {1, 2, 3};
    const XyzArrays a{v, v, v};
    const XyzTriple w{1, 2, 3};
    ASSERT_EQ(SetWeightValue(10, 41, 3, &w, 3, &a), 1);
    Spectrum good = MakeSpectrum(360, 780, 1, [](int) { return 1.0; });
    ASSERT_EQ(Store(40, good), 1);
    ASSERT_EQ(Store(41, good), 1);
    const Items items = IlluminantItems();
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[items.size() - 2].first, 41);
    EXPECT_EQ(items.back().first, 40);
    // Removing a spectrum leaves its sets, so it stays listed.
    ASSERT_EQ(ClearUserIlluminant(40), 1);
    EXPECT_EQ(MakeCapabilityList(10), 1);
    EXPECT_EQ(IlluminantItems().back().first, 40);
}

}  // namespace
