// The illuminant store and the white-point registry after start-up, through
// the exports.
#include <gtest/gtest.h>

#include <vector>

#include "include/tristim.h"
#include "store/illuminant_store.h"
#include "store/weight_store.h"
#include "tests/support/fresh_library.h"
#include "tests/support/host.h"

namespace {

using namespace tristim;
using host::MakeSpectrum;
using host::Spectrum;

// Each test starts from a fresh library, so the absolute figures below hold whatever ran before:
// 16 spectra at the start, and the order of ids that the first test spells out.
class IlluminantStore : public ::testing::Test {
  protected:
    void SetUp() override { host::StartFreshLibrary(); }
};

// Walks the list from its head through the next links, so the result shows link order as well as
// membership. The tests on replacing and removing rely on that order.
std::vector<int> StoreIds() {
    std::vector<int> ids;
    for (const store::IlluminantSpd* s = store::IlluminantStore().head; s != nullptr; s = s->next) {
        ids.push_back(s->id);
    }
    return ids;
}

TEST_F(IlluminantStore, BuiltInSpectraAfterStartUp) {
    // The order is not numeric, and later tests count on it: 4 sits at index 5, 17 follows the
    // head, and 10 and 11 close the list.
    EXPECT_EQ(StoreIds(), (std::vector<int>{1, 17, 2, 3, 12, 4, 13, 19, 18, 5, 6, 7, 8, 9, 10, 11}));
    // The caller supplies the array and it must hold the whole spectrum: 380 to 780 nm at step 1
    // is 780 - 380 + 1 = 401 values.
    std::vector<double> values(401, -1.0);
    IlluminantRecord r{0, 0, 0, 0, values.data()};
    GetIlluminant(1, &r);
    EXPECT_EQ(r.kind, 3);
    EXPECT_EQ(r.first_wavelength, 380);
    EXPECT_EQ(r.last_wavelength, 780);
    EXPECT_EQ(r.step, 1);
    EXPECT_EQ(r.values, values.data());
    // Illuminant A from Planck's law, to one unit of the seventh digit.
    EXPECT_NEAR(values[0], 9.795101, 1.01e-6);
    EXPECT_NEAR(values[400], 241.6753, 1.01e-4);

    // No spectrum: the record stays as it was.
    for (int id : {14, 40, 0, 65535}) {
        // The 9s and the -2.0 are markers: a partial write to the header or to the first value
        // would show.
        IlluminantRecord untouched{9, 9, 9, 9, values.data()};
        values[0] = -2.0;
        GetIlluminant(id, &untouched);
        EXPECT_EQ(untouched.kind, 9) << id;
        EXPECT_EQ(values[0], -2.0) << id;
    }
    GetIlluminant(1, nullptr);  // must not crash
}

TEST_F(IlluminantStore, UserSpectrumIsStoredReplacedAndReadBack) {
    Spectrum s = MakeSpectrum(360, 780, 1, [](int nm) { return nm / 100.0; });
    IlluminantRecord r = s.record();
    ASSERT_EQ(SetIlluminant(40, &r), 1);
    EXPECT_EQ(store::IlluminantStore().count, 17);
    std::vector<double> back(421);
    IlluminantRecord b{0, 0, 0, 0, back.data()};
    // Only the low 16 bits of the id count, so 65576 reads the spectrum stored under 40.
    GetIlluminant(65536 + 40, &b);
    EXPECT_EQ(b.kind, 3);
    EXPECT_EQ(b.first_wavelength, 360);
    EXPECT_EQ(b.step, 1);
    EXPECT_EQ(back, s.values);

    // Another spectrum under 40 keeps the store's size and 40's place; one
    // that announces more values than the first grows the stored array.
    Spectrum longer = MakeSpectrum(300, 800, 1, [](int nm) { return nm * 2.0; });
    // 300 to 800 nm gives 501 values against the 421 stored first. The kind 7 is there to show
    // that a replacement takes over the header too, not just the values.
    IlluminantRecord lr = longer.record(7);
    ASSERT_EQ(SetIlluminant(40, &lr), 1);
    EXPECT_EQ(store::IlluminantStore().count, 17);
    EXPECT_EQ(StoreIds().back(), 40);
    std::vector<double> back2(501);
    IlluminantRecord b2{0, 0, 0, 0, back2.data()};
    GetIlluminant(40, &b2);
    EXPECT_EQ(b2.kind, 7);
    EXPECT_EQ(b2.first_wavelength, 300);
    EXPECT_EQ(b2.last_wavelength, 800);
    EXPECT_EQ(back2, longer.values);
}

TEST_F(IlluminantStore, RefusedSpectraChangeNothing) {
    Spectrum good = MakeSpectrum(360, 780, 1, [](int) { return 1.0; });
    struct Case { int id; int16_t first, last, step; bool null_values; };
    // The good array holds 421 values, so a refusal has to come before any value is read. With
    // step 1, 780 to 360 counts -420 + 1 = -419 values, and -32768 to 32767 counts 65536.
    const Case cases[] = {
        {29, 360, 780, 1, false}, {0, 360, 780, 1, false}, {39, 360, 780, 1, false},
        {43, 360, 780, 1, false}, {-1, 360, 780, 1, false},
        {41, 360, 780, 0, false},      // step 0
        {41, 780, 360, 1, false},      // a negative count
        {41, -32768, 32767, 1, false}, // more than 32767 values
        {41, 360, 780, 1, true},       // no values
    };
    for (const Case& c : cases) {
        IlluminantRecord r{3, c.first, c.last, c.step, c.null_values ? nullptr : good.values.data()};
        EXPECT_EQ(SetIlluminant(c.id, &r), 0) << c.id << " " << c.step;
    }
    EXPECT_EQ(SetIlluminant(41, nullptr), 0);
    EXPECT_EQ(store::IlluminantStore().count, 16);
}

TEST_F(IlluminantStore, ReplacingABuiltInSpectrumKeepsItsWeightSets) {
    const store::WeightSet* w10 = store::FindWeightSet(1, 4, 10);
    const store::WeightSet* w1 = store::FindWeightSet(1, 4, 1);
    // Taken as a number, not an address, so that a set rewritten in place would also be noticed in
    // the last check.
    const double before = w1->channels[1][200];
    Spectrum flat = MakeSpectrum(380, 780, 1, [](int) { return 1.0; });
    IlluminantRecord r = flat.record();
    ASSERT_EQ(SetIlluminant(4, &r), 1);
    EXPECT_EQ(StoreIds()[5], 4);  // in its place
    EXPECT_EQ(store::FindWeightSet(1, 4, 10), w10);
    EXPECT_EQ(store::FindWeightSet(1, 4, 1)->channels[1][200], before);
}

TEST_F(IlluminantStore, WhitePointsAreRegisteredByKey) {
    EXPECT_EQ(GetWhitePoint(1, 0), nullptr);
    const int32_t weight_sets = store::WeightStore().count;
    double first[3] = {95.0, 100.0, 108.0};
    // In a record of kind 2 the step field carries the registration key, here 7, and values points
    // to just X, Y and Z.
    IlluminantRecord r7{2, 0, 0, 7, first};
    EXPECT_EQ(SetIlluminant(12345, &r7), 1);  // the id is not used
    // Illuminant 0 asks the registry; observers 99, 2 and 1 all get the same entry here.
    const XyzTriple* w = GetWhitePoint(99, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->X, 95.0);
    EXPECT_EQ(w->Z, 108.0);

    double second[3] = {1.0, 2.0, 3.0};
    IlluminantRecord r8{2, 0, 0, 8, second};
    EXPECT_EQ(SetIlluminant(0, &r8), 1);
    EXPECT_EQ(GetWhitePoint(2, 0)->X, 95.0);  // still the earliest registration
    double replaced[3] = {96.0, 100.0, 109.0};
    // Key 7 again replaces that entry and keeps its place ahead of key 8, so illuminant 0 now
    // yields 96.
    IlluminantRecord r7b{2, 0, 0, 7, replaced};
    EXPECT_EQ(SetIlluminant(0, &r7b), 1);
    EXPECT_EQ(GetWhitePoint(1, 0), w);  // the shared buffer, refilled
    EXPECT_EQ(w->X, 96.0);
    EXPECT_EQ(store::WeightStore().count, weight_sets);  // no recomputation
    EXPECT_EQ(store::IlluminantStore().count, 16);
}

TEST_F(IlluminantStore, ClearRemovesSpectraButNotTheirWeightSets) {
    Spectrum s = MakeSpectrum(360, 780, 5, [](int) { return 1.0; });
    IlluminantRecord r = s.record();
    ASSERT_EQ(SetIlluminant(40, &r), 1);
    EXPECT_EQ(ClearUserIlluminant(40), 1);
    EXPECT_EQ(ClearUserIlluminant(40), 0);
    // The test stores no weights for 40 itself: they come from SetIlluminant and outlive the
    // spectrum.
    EXPECT_FALSE(host::IsNull(host::Weights(1, 40)));

    EXPECT_EQ(ClearUserIlluminant(1), 1);  // the head of the store
    // 16 at the start, plus 40, minus 40 and 1, leaves 15.
    EXPECT_EQ(store::IlluminantStore().count, 15);
    EXPECT_EQ(StoreIds().front(), 17);
    std::vector<double> values(401);
    IlluminantRecord b{0, 0, 0, 0, values.data()};
    GetIlluminant(17, &b);
    EXPECT_EQ(b.first_wavelength, 380);

    // If the append still went through the removed node 11, the walk from the head would never
    // reach 41.
    EXPECT_EQ(ClearUserIlluminant(11), 1);  // the tail: a new spectrum goes after 10
    ASSERT_EQ(SetIlluminant(41, &r), 1);
    EXPECT_EQ(StoreIds().back(), 41);
    EXPECT_EQ(StoreIds()[StoreIds().size() - 2], 10);

    // 14 is a built-in id without a spectrum of its own, so there is nothing to remove.
    for (int id : {14, 0, 29, -1}) EXPECT_EQ(ClearUserIlluminant(id), 0) << id;
}

}  // namespace
