// The capability list, built from sets the test stores itself (no
// Initialize), so that the order of the weight store is the test's own.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "include/tristim.h"

namespace {

void Store(int observer, int illuminant, int pitch) {
    const double v[3] = {1, 2, 3};
    const XyzArrays a{v, v, v};
    const XyzTriple white{1, 2, 3};
    ASSERT_EQ(SetWeightValue(observer, illuminant, pitch, &white, 3, &a), 1);
}

std::vector<std::pair<int, int>> Items() {
    std::vector<std::pair<int, int>> items;
    for (int32_t i = 0; i < GetIlluminantListCount(); ++i) {
        ListItem item{};
        EXPECT_EQ(GetIlluminantItem(i, &item), 1);
        items.emplace_back(item.id, item.text_id);
    }
    return items;
}

using Items_t = std::vector<std::pair<int, int>>;

// One scenario in order: each step depends on the store the steps before left.
TEST(CapabilityList, FollowsFirstAppearanceAndNeedsBothBuiltInObservers) {
    EXPECT_EQ(MakeCapabilityList(10), 0);  // empty store
    EXPECT_EQ(GetIlluminantListCount(), 0);

    // An id takes the place of its first set, whatever that set's observer
    // and pitch.
    Store(10, 41, 3);
    Store(1, 40, 10);
    Store(2, 40, 10);
    Store(1, 41, 10);
    Store(2, 41, 10);
    Store(1, 14, 5);  // observer 1 alone does not qualify
    Store(1, 12, 10);
    Store(10, 12, 10);  // nor does 1 with a user observer
    SetWavelengthPitch(7);
    EXPECT_EQ(MakeCapabilityList(10), 1);
    EXPECT_EQ(GetWavelengthPitch(), 7u);  // the rebuild leaves the pitch alone
    EXPECT_EQ(Items(), (Items_t{{41, 40141}, {40, 40140}}));

    EXPECT_EQ(MakeCapabilityList(5), 0);
    EXPECT_EQ(Items(), Items_t{});
    Store(2, 14, 5);
    EXPECT_EQ(Items(), Items_t{});  // the list does not follow the store until rebuilt
    EXPECT_EQ(MakeCapabilityList(65536 + 5), 1);
    EXPECT_EQ(Items(), (Items_t{{14, 40114}}));
    SetWavelengthPitch(10);
}

TEST(CapabilityList, ItemsOutsideTheListLeaveOutUntouched) {
    Store(1, 20, 10);
    Store(2, 20, 10);
    ASSERT_EQ(MakeCapabilityList(10), 1);
    const int32_t count = GetIlluminantListCount();
    for (int32_t index : {-1, count, count + 1, INT32_MIN}) {
        ListItem item{-7, -7};
        EXPECT_EQ(GetIlluminantItem(index, &item), 0) << index;
        EXPECT_EQ(item.id, -7);
        EXPECT_EQ(item.text_id, -7);
    }
    EXPECT_EQ(GetIlluminantItem(0, nullptr), 0);
}

}  // namespace
