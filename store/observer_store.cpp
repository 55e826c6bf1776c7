#include "store/observer_store.h"

#include <algorithm>

#include "block/shared_block.h"
#include "store/ids.h"
#include "store/key_index.h"

namespace tristim::store {
namespace {

List<CmfSet> g_sets;
KeyIndex<CmfSet> g_index;  // (observer, step) -> set
List<ListItemNode> g_list;

uint64_t KeyOf(int16_t observer, int16_t step) {
    return uint64_t{1} << 48 | uint64_t{static_cast<uint16_t>(step)} << 16 |
           uint64_t{static_cast<uint16_t>(observer)};
}

// Result buffers of this process for observers 11, 10 and 12, in that order.
double g_cmf_buffers[3][kBufferDoubles];

// GetCMF hands out the 1 nm values from value 20 (380 nm).
constexpr size_t kPitch1Offset = 20;

const double* ChannelOf(const XyzArrays& a, int c) { return c == 0 ? a.x : c == 1 ? a.y : a.z; }

// Value count of a record, or -1 for a record no set can be made of.
int32_t StorableCount(const CmfRecord& cmf) {
    if (cmf.step == 0) return -1;
    const int32_t n = ValueCount(cmf.first_wavelength, cmf.last_wavelength, cmf.step);
    if (!IsStorableCount(n)) return -1;
    if (n > 0 && (cmf.arrays == nullptr || cmf.arrays->x == nullptr || cmf.arrays->y == nullptr ||
                  cmf.arrays->z == nullptr)) {
        return -1;
    }
    return n;
}

// Shared by GetCMF and FindCmfSet, which differ only in the pitch-1 offset.
XyzArrays CmfAtPitch(int16_t observer, int16_t pitch, bool skip_to_380_at_pitch_1) {
    if (!IsAcceptedObserver(observer)) return {};
    CmfSet* s = Find(g_index, KeyOf(observer, pitch));
    if (s == nullptr) return {};
    // Value 20 onward at pitch 1 for GetCMF, also from a set of 20 values or
    // fewer (its arrays are readable that far and read 0 there), so that the
    // address is the same before and after a longer replacement fills it.
    const auto n = static_cast<size_t>(s->count);
    const size_t from = skip_to_380_at_pitch_1 && pitch == 1 ? kPitch1Offset : 0;
    if (!IsUserObserver(observer)) {
        s->handed_out = true;
        return {s->channels[0].data() + from, s->channels[1].data() + from,
                s->channels[2].data() + from};
    }
    double* buffer = ResultBufferOfObserver(observer);
    std::fill(buffer, buffer + kBufferDoubles, 0.0);
    const size_t copied = std::min<size_t>(n > from ? n - from : 0, kSlots);
    double* out[3];
    for (int c = 0; c < 3; ++c) {
        out[c] = buffer + c * kSlots;
        std::copy_n(s->channels[c].begin() + static_cast<std::ptrdiff_t>(from), copied, out[c]);
    }
    return {out[0], out[1], out[2]};
}

}  // namespace

const List<CmfSet>& ObserverStore() { return g_sets; }
const List<ListItemNode>& ObserverList() { return g_list; }

const CmfSet* FindCmfSetNode(int16_t observer, int16_t step) { return Find(g_index, KeyOf(observer, step)); }

int StoreCmfSet(int16_t observer, const CmfRecord& cmf) {
    const int32_t n = StorableCount(cmf);
    if (n < 0) return 0;
    CmfSet* s = Find(g_index, KeyOf(observer, cmf.step));
    if (s == nullptr) {
        s = new CmfSet{observer, cmf.first_wavelength, cmf.last_wavelength, cmf.step, 0, false, {}, {},
                       nullptr};
        Insert(g_index, KeyOf(observer, cmf.step), s);
        Append(g_sets, s);
    }
    const auto count = static_cast<size_t>(n);
    for (int c = 0; c < 3; ++c) {
        MakeRoom(s->channels[c], count, kPitch1Offset + kReadable, s->handed_out, s->retired);
        WriteValues(s->channels[c].data(), ChannelOf(*cmf.arrays, c), count);
    }
    if (n > s->count) {
        s->first_wavelength = cmf.first_wavelength;
        s->last_wavelength = cmf.last_wavelength;
        s->count = static_cast<int16_t>(n);
    }
    return 1;
}

int RegisterObserver(int16_t observer, const CmfRecord& cmf) {
    if (!IsAcceptedObserver(observer) || StorableCount(cmf) < 0) return 0;
    Append(g_list, new ListItemNode{observer, ObserverTextId(observer), nullptr});
    return StoreCmfSet(observer, cmf);
}

XyzArrays GetCmfAtCurrentPitch(int16_t observer) {
    return CmfAtPitch(observer, block::CurrentPitch(), true);
}
XyzArrays FindCmfSet(int16_t observer, int16_t pitch) { return CmfAtPitch(observer, pitch, false); }

double* ResultBufferOfObserver(int16_t observer) {
    switch (observer) {
        case 11: return g_cmf_buffers[0];
        case 10: return g_cmf_buffers[1];
        case 12: return g_cmf_buffers[2];
        default: return nullptr;
    }
}

void ReleaseObserverStore() {
    ReleaseAll(g_sets);
    Release(g_index);
}
void ReleaseObserverList() { ReleaseAll(g_list); }

}  // namespace tristim::store
