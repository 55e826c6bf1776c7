// The weight store, the weight and white-point queries, the current pitch and
// the capability list, through the exports, on an empty library (no
// Initialize): every set here is stored by the test itself.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "block/shared_block.h"
#include "include/tristim.h"
#include "store/weight_store.h"

namespace {

// A weight set of n values per channel whose values tell the set and channel.
struct HostSet {
    std::vector<double> x, y, z;
    XyzTriple white;
    XyzArrays arrays() const { return {x.data(), y.data(), z.data()}; }
};

HostSet MakeSet(int n, double tag) {
    HostSet s{std::vector<double>(static_cast<size_t>(n)), std::vector<double>(static_cast<size_t>(n)),
              std::vector<double>(static_cast<size_t>(n)), {tag, 100.0, tag + 0.5}};
    for (int i = 0; i < n; ++i) {
        s.x[static_cast<size_t>(i)] = tag + i;
        s.y[static_cast<size_t>(i)] = tag + 1000 + i;
        s.z[static_cast<size_t>(i)] = tag + 2000 + i;
    }
    return s;
}

int32_t Store(int observer, int illuminant, int pitch, const HostSet& s, int count) {
    const XyzArrays a = s.arrays();
    return SetWeightValue(observer, illuminant, pitch, &s.white, count, &a);
}

XyzArrays Get(int observer, int illuminant) {
    XyzArrays out{reinterpret_cast<const double*>(1), nullptr, nullptr};  // must be overwritten
    GetWeightValue(observer, illuminant, &out);
    return out;
}

bool IsNull(const XyzArrays& a) { return a.x == nullptr && a.y == nullptr && a.z == nullptr; }

// The store lives for the whole process; each test uses keys of its own and
// restores the pitch.
class WeightStore : public ::testing::Test {
  protected:
    void SetUp() override { SetWavelengthPitch(10); }
    void TearDown() override { SetWavelengthPitch(10); }
};

TEST_F(WeightStore, PitchIsSixteenBitsReadUnsigned) {
    struct Case { int set; uint32_t read; };
    for (const Case c : {Case{5, 5}, Case{-1, 65535}, Case{2, 2}, Case{65536 + 7, 7}, Case{10, 10}}) {
        SetWavelengthPitch(c.set);
        EXPECT_EQ(GetWavelengthPitch(), c.read) << c.set;
    }
}

TEST_F(WeightStore, RefusesIlluminantsOutsideTheRanges) {
    const HostSet s = MakeSet(43, 1);
    for (int id : {0, 29, 39, 43, -1, 65535, 65536}) {
        EXPECT_EQ(Store(1, id, 10, s, 43), 0) << id;
        EXPECT_TRUE(IsNull(Get(1, id))) << id;
        EXPECT_EQ(GetWhitePoint(1, id), nullptr) << id;
    }
    EXPECT_EQ(tristim::store::FindWeightSet(1, 0, 10), nullptr);
}

TEST_F(WeightStore, StoresAndHandsOutAddressesIntoTheStore) {
    const HostSet s = MakeSet(43, 7);
    // Observer 7 and pitch 3 are not tested; only the low 16 bits of every id count.
    ASSERT_EQ(Store(65536 + 7, 65540, 3, s, 43), 1);
    EXPECT_TRUE(IsNull(Get(7, 4)));  // current pitch 10
    SetWavelengthPitch(3);
    const XyzArrays a = Get(7, 4);
    ASSERT_FALSE(IsNull(a));
    EXPECT_EQ(a.x[0], 7.0);
    EXPECT_EQ(a.y[42], 7.0 + 1000 + 42);
    EXPECT_EQ(a.z[10], 7.0 + 2000 + 10);
    EXPECT_NE(a.x, s.x.data());  // a copy, not the host's array
    const XyzArrays wide = Get(65536 + 7, 65540);
    EXPECT_EQ(wide.x, a.x);
    const XyzTriple* w = GetWhitePoint(7, 4);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->X, 7.0);
    EXPECT_EQ(w->Z, 7.5);
}

TEST_F(WeightStore, ReplacementKeepsEveryValue) {
    const size_t before = static_cast<size_t>(tristim::store::WeightStore().count);
    ASSERT_EQ(Store(1, 5, 10, MakeSet(4, 100), 4), 1);
    const XyzArrays first = Get(1, 5);
    const XyzTriple* white = GetWhitePoint(1, 5);
    ASSERT_FALSE(IsNull(first));
    // Readable for 421 values at once, zero past the stored ones.
    EXPECT_EQ(first.x[3], 103.0);
    EXPECT_EQ(first.z[420], 0.0);

    // More values, within 421: all of them, in place.
    ASSERT_EQ(Store(1, 5, 10, MakeSet(43, 200), 43), 1);
    EXPECT_EQ(static_cast<size_t>(tristim::store::WeightStore().count), before + 1);
    EXPECT_EQ(Get(1, 5).x, first.x);
    EXPECT_EQ(GetWhitePoint(1, 5), white);
    EXPECT_EQ(first.x[42], 242.0);
    EXPECT_EQ(first.y[43], 0.0);
    EXPECT_EQ(white->X, 200.0);
    EXPECT_EQ(tristim::store::FindWeightSet(1, 5, 10)->count, 43);

    // Fewer values: the rest keep what they held.
    ASSERT_EQ(Store(1, 5, 10, MakeSet(2, 300), 2), 1);
    EXPECT_EQ(first.x[1], 301.0);
    EXPECT_EQ(first.x[2], 202.0);
    EXPECT_EQ(tristim::store::FindWeightSet(1, 5, 10)->count, 43);

    // Beyond 421: new arrays; the old address keeps its values.
    ASSERT_EQ(Store(1, 5, 10, MakeSet(500, 400), 500), 1);
    const XyzArrays grown = Get(1, 5);
    EXPECT_NE(grown.x, first.x);
    EXPECT_EQ(grown.z[499], 2899.0);
    EXPECT_EQ(first.x[2], 202.0);
    EXPECT_EQ(tristim::store::FindWeightSet(1, 5, 10)->count, 500);
}

TEST_F(WeightStore, SmallAndEmptyCountsNegativeRefused) {
    ASSERT_EQ(Store(1, 6, 21, MakeSet(2, 1), 2), 1);
    EXPECT_EQ(tristim::store::FindWeightSet(1, 6, 21)->count, 2);
    ASSERT_EQ(Store(1, 6, 22, MakeSet(1, 1), 0), 1);
    EXPECT_EQ(tristim::store::FindWeightSet(1, 6, 22)->count, 0);
    SetWavelengthPitch(22);
    EXPECT_EQ(Get(1, 6).y[420], 0.0);  // empty, and still readable
    EXPECT_EQ(Store(1, 6, 23, MakeSet(1, 1), -1), 0);
    EXPECT_EQ(Store(1, 6, 23, MakeSet(1, 1), 65535), 0);  // -1 in 16 bits
    EXPECT_EQ(tristim::store::FindWeightSet(1, 6, 23), nullptr);
}

TEST_F(WeightStore, NullHostPointersAreRefused) {
    const HostSet s = MakeSet(3, 1);
    const XyzArrays a = s.arrays();
    const XyzArrays holes{s.x.data(), nullptr, s.z.data()};
    EXPECT_EQ(SetWeightValue(1, 7, 24, nullptr, 3, &a), 0);
    EXPECT_EQ(SetWeightValue(1, 7, 24, &s.white, 3, nullptr), 0);
    EXPECT_EQ(SetWeightValue(1, 7, 24, &s.white, 3, &holes), 0);
    EXPECT_EQ(tristim::store::FindWeightSet(1, 7, 24), nullptr);
    EXPECT_EQ(SetWeightValue(1, 7, 24, &s.white, 0, &holes), 1);  // nothing is read
    GetWeightValue(1, 7, nullptr);  // must not crash
}

TEST_F(WeightStore, UserIlluminantsAreCopiedIntoTheirBuffer) {
    double* buffer41 = tristim::store::ResultBufferOfIlluminant(41);
    std::fill(buffer41, buffer41 + tristim::store::kBufferDoubles, -1.0);

    // No set yet: nulls, and the buffer is cleared all the same.
    EXPECT_TRUE(IsNull(Get(1, 41)));
    for (int i = 0; i < tristim::store::kBufferDoubles; ++i) ASSERT_EQ(buffer41[i], 0.0) << i;

    struct Case { int pitch; int stored; size_t copied; };
    const Case cases[] = {
        {7, 43, 43},    // any pitch but 1 and 5 copies 43
        {1, 421, 421},  // pitch 1 copies 421
        {5, 85, 81},    // pitch 5 copies the 81 values of 380..780 nm
        {8, 20, 20},    // never more than the set holds
    };
    for (const Case& c : cases) {
        const HostSet s = MakeSet(c.stored, 10.0 * c.pitch);
        ASSERT_EQ(Store(1, 41, c.pitch, s, c.stored), 1);
        SetWavelengthPitch(c.pitch);
        const XyzArrays a = Get(1, 41);
        ASSERT_FALSE(IsNull(a));
        EXPECT_EQ(a.x, buffer41);
        EXPECT_EQ(a.y, buffer41 + 421);
        EXPECT_EQ(a.z, buffer41 + 842);
        for (size_t i = 0; i < 421; ++i) {
            EXPECT_EQ(a.x[i], i < c.copied ? s.x[i] : 0.0) << c.pitch << " " << i;
            EXPECT_EQ(a.y[i], i < c.copied ? s.y[i] : 0.0) << c.pitch << " " << i;
            EXPECT_EQ(a.z[i], i < c.copied ? s.z[i] : 0.0) << c.pitch << " " << i;
        }
        // The white point of a user illuminant is handed out from the store.
        EXPECT_EQ(GetWhitePoint(1, 41),
                  &tristim::store::FindWeightSet(1, 41, static_cast<int16_t>(c.pitch))->white_point);
    }
}

// Many keys, so that the look-up index beside the list grows several times:
// every set is found under its own key and no other, and the store keeps the
// order in which the sets were added.
TEST_F(WeightStore, EveryKeyFindsItsOwnSetAmongMany) {
    struct Key {
        int observer, illuminant, pitch;
    };
    std::vector<Key> keys;
    for (int pitch : {200, 201, 202, 203, 204, 205, 206, 207, 208, 209, -3})
        for (int illuminant = 1; illuminant <= 28; ++illuminant)
            for (int observer : {1, 2, 10}) keys.push_back({observer, illuminant, pitch});
    const HostSet values = MakeSet(3, 0.0);
    for (size_t i = 0; i < keys.size(); ++i) {
        const XyzTriple white{static_cast<double>(i), 100.0, 0.0};
        const XyzArrays a = values.arrays();
        ASSERT_EQ(SetWeightValue(keys[i].observer, keys[i].illuminant, keys[i].pitch, &white, 3, &a), 1);
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        const tristim::store::WeightSet* s = tristim::store::FindWeightSet(
            static_cast<int16_t>(keys[i].observer), static_cast<int16_t>(keys[i].illuminant),
            static_cast<int16_t>(keys[i].pitch));
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->white_point.X, static_cast<double>(i));
    }
    EXPECT_EQ(tristim::store::FindWeightSet(1, 1, 210), nullptr);
    EXPECT_EQ(tristim::store::FindWeightSet(11, 1, 200), nullptr);
    // In the list, the sets follow one another in the order they were stored.
    const tristim::store::WeightSet* n = tristim::store::WeightStore().head;
    while (n != nullptr && n->pitch != 200) n = n->next;
    for (size_t i = 0; i < keys.size(); ++i, n = n->next) {
        ASSERT_NE(n, nullptr) << i;
        EXPECT_EQ(n->white_point.X, static_cast<double>(i));
    }
}

TEST_F(WeightStore, WhitePointZeroNeedsARegistration) {
    // The registry is empty until SetIlluminant registers a white point.
    EXPECT_EQ(GetWhitePoint(1, 0), nullptr);
}

}  // namespace
