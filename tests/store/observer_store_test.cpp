// The observer store and the observer list after start-up, through the
// exports, with the shared buffers of the user observers.
#include <gtest/gtest.h>

#include <vector>

#include "block/shared_block.h"
#include "include/tristim.h"
#include "store/observer_store.h"
#include "tests/support/fresh_library.h"
#include "tests/support/host.h"

namespace {

using namespace tristim;
using host::Cmf;
using host::IsNull;
using host::Items;

// Colour-matching functions of first..last nm at step nm whose values tell
// channel and wavelength: x = nm + tag, y = 2 nm + tag, z = 3 nm + tag.
struct HostCmf {
    std::vector<double> x, y, z;
    XyzArrays arrays;
    CmfRecord record;
    HostCmf(int first, int last, int step, double tag) {
        for (int nm = first; nm <= last; nm += step) {
            x.push_back(nm + tag);
            y.push_back(2 * nm + tag);
            z.push_back(3 * nm + tag);
        }
        arrays = {x.data(), y.data(), z.data()};
        record = {static_cast<int16_t>(first), static_cast<int16_t>(last), static_cast<int16_t>(step),
                  0, &arrays};
    }
};

class ObserverStore : public ::testing::Test {
  protected:
    void SetUp() override { host::StartFreshLibrary(); }
    void TearDown() override { SetWavelengthPitch(10); }
};

TEST_F(ObserverStore, BuiltInObserversByPitch) {
    EXPECT_EQ(host::ObserverItems(), (Items{{1, 40001}, {1, 40001}, {2, 40002}, {2, 40002}}));
    for (int32_t index : {4, -1}) {
        ListItem item{9, 9};
        EXPECT_EQ(GetObserverItem(index, &item), 0);
        EXPECT_EQ(item.id, 9);
    }

    SetWavelengthPitch(1);  // from 380 nm, into the store
    XyzArrays c = Cmf(1);
    EXPECT_EQ(c.x[0], 0.001368);
    EXPECT_EQ(c.y[175], 1.0);
    EXPECT_EQ(c.x, store::FindCmfSetNode(1, 1)->channels[0].data() + 20);
    EXPECT_EQ(Cmf(65537).x, c.x);
    SetWavelengthPitch(5);
    c = Cmf(1);
    EXPECT_EQ(c.x[0], 0.1368);
    EXPECT_EQ(c.y[35], 100.0);
    EXPECT_EQ(Cmf(2).y[35], 99.911);
    SetWavelengthPitch(10);
    EXPECT_TRUE(IsNull(Cmf(1)));
    EXPECT_TRUE(IsNull(Cmf(3)));
}

TEST_F(ObserverStore, RefusedRecordsChangeNothing) {
    const int32_t items = GetObserverListCount();
    const int32_t sets = store::ObserverStore().count;
    HostCmf good(360, 780, 1, 0);
    CmfRecord step0 = good.record;
    step0.step = 0;
    CmfRecord negative = good.record;
    negative.first_wavelength = 780;
    negative.last_wavelength = 360;  // (360 - 780) / 1 + 1 < 0
    CmfRecord huge = good.record;
    huge.first_wavelength = -32768;
    huge.last_wavelength = 32767;  // 65536 values
    CmfRecord no_arrays = good.record;
    no_arrays.arrays = nullptr;
    struct Case { int observer; const CmfRecord* record; };
    for (const Case c : {Case{3, &good.record}, Case{13, &good.record}, Case{0, &good.record},
                         Case{10, nullptr}, Case{10, &step0}, Case{10, &negative}, Case{10, &huge},
                         Case{10, &no_arrays}}) {
        EXPECT_EQ(SetCMF(c.observer, c.record), 0) << c.observer;
    }
    EXPECT_EQ(GetObserverListCount(), items);
    EXPECT_EQ(store::ObserverStore().count, sets);
    GetCMF(1, nullptr);  // must not crash
}

TEST_F(ObserverStore, UserObserverIsHandedOutFromItsBuffer) {
    const int32_t items = GetObserverListCount();
    const int32_t sets = store::ObserverStore().count;
    HostCmf nm1(360, 780, 1, 0.5);
    ASSERT_EQ(SetCMF(10, &nm1.record), 1);
    EXPECT_EQ(GetObserverListCount(), items + 1);
    EXPECT_EQ(store::ObserverStore().count, sets + 1);
    ListItem last{};
    ASSERT_EQ(GetObserverItem(items, &last), 1);
    EXPECT_EQ(last.id, 10);
    EXPECT_EQ(last.text_id, 40010);

    // Observer 10 is handed out from its own buffer of this process.
    double* buffer = store::ResultBufferOfObserver(10);
    EXPECT_NE(buffer, store::ResultBufferOfObserver(11));
    EXPECT_EQ(store::ResultBufferOfObserver(1), nullptr);
    SetWavelengthPitch(1);
    const XyzArrays c = Cmf(10);
    ASSERT_EQ(c.x, buffer);
    EXPECT_EQ(c.y, buffer + 421);
    EXPECT_EQ(c.z, buffer + 842);
    EXPECT_EQ(c.x[0], 380.5);
    EXPECT_EQ(c.y[400], 1560.5);
    EXPECT_EQ(c.z[400], 2340.5);
    for (int i = 401; i < 421; ++i) EXPECT_EQ(c.z[i], 0.0) << i;
    SetWavelengthPitch(5);
    EXPECT_TRUE(IsNull(Cmf(10)));

    // The same step again: replaced in place, one more item. Another step: a
    // new set, and one more item.
    HostCmf again(360, 780, 1, 0.25);
    ASSERT_EQ(SetCMF(10, &again.record), 1);
    EXPECT_EQ(store::ObserverStore().count, sets + 1);
    EXPECT_EQ(store::FindCmfSetNode(10, 1)->channels[0][0], 360.25);
    HostCmf nm5(380, 780, 5, 0.75);
    ASSERT_EQ(SetCMF(10, &nm5.record), 1);
    EXPECT_EQ(store::ObserverStore().count, sets + 2);
    EXPECT_EQ(GetObserverListCount(), items + 3);
    const XyzArrays c5 = Cmf(10);  // pitch 5: from value 0
    ASSERT_EQ(c5.x, buffer);
    EXPECT_EQ(c5.x[0], 380.75);
    EXPECT_EQ(c5.x[80], 780.75);
    for (int i = 81; i < 421; ++i) EXPECT_EQ(c5.y[i], 0.0) << i;
}

TEST_F(ObserverStore, LongerReplacementTakesEveryValueAndTheHeader) {
    // Observer 1 at step 1 from 360 to 780 nm, replaced by a record from 300
    // nm: the set takes all 481 values and the record's first and last
    // wavelength, in new arrays; the address a host was handed keeps its values.
    SetWavelengthPitch(1);
    XyzArrays handed{};
    GetCMF(1, &handed);
    const double* before = handed.y;  // from 380 nm
    const double y_at_380 = before[0];
    HostCmf wide(300, 780, 1, 0);
    ASSERT_EQ(SetCMF(1, &wide.record), 1);
    const store::CmfSet* s = store::FindCmfSetNode(1, 1);
    EXPECT_EQ(s->first_wavelength, 300);
    EXPECT_EQ(s->last_wavelength, 780);
    EXPECT_EQ(s->count, 481);
    EXPECT_EQ(s->channels[1][0], 600.0);
    EXPECT_EQ(s->channels[1][480], 2 * 780.0);
    EXPECT_EQ(before[0], y_at_380);
    ListItem last{};
    ASSERT_EQ(GetObserverItem(GetObserverListCount() - 1, &last), 1);
    EXPECT_EQ(last.id, 1);

    // A shorter record overwrites its values in place and keeps the header.
    const double* grown = s->channels[1].data();
    HostCmf short_record(360, 369, 1, 0.5);
    ASSERT_EQ(SetCMF(1, &short_record.record), 1);
    EXPECT_EQ(s->channels[1].data(), grown);
    EXPECT_EQ(s->first_wavelength, 300);
    EXPECT_EQ(s->count, 481);
    EXPECT_EQ(grown[9], 2 * 369 + 0.5);
    EXPECT_EQ(grown[10], 2 * 310.0);
}

TEST_F(ObserverStore, SetOfTwentyValuesOrFewerIsHandedOutFromValue20AtPitch1) {
    // Ten values at step 1, as a host may store them before Initialize: at
    // pitch 1 GetCMF hands out zeros from value 20, at the address that a
    // longer replacement then fills from 380 nm.
    store::ReleaseObserverStore();
    HostCmf ten(360, 369, 1, 0);
    ASSERT_EQ(SetCMF(1, &ten.record), 1);
    ASSERT_EQ(SetCMF(10, &ten.record), 1);
    SetWavelengthPitch(1);
    const XyzArrays before = Cmf(1);
    for (const XyzArrays& c : {before, Cmf(10)}) {
        for (int i = 0; i < 421; ++i) EXPECT_EQ(c.y[i], 0.0) << i;
    }
    HostCmf full(360, 780, 1, 0);
    ASSERT_EQ(SetCMF(1, &full.record), 1);
    EXPECT_EQ(Cmf(1).x, before.x);
    EXPECT_EQ(before.x[0], 380.0);
    EXPECT_EQ(before.y[400], 2 * 780.0);
}

}  // namespace
