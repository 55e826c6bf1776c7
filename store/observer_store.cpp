#include "store/observer_store.h"

#include <algorithm>

#include "api/shared_block.h"
#include "store/ids.h"

namespace tristim::store {
namespace {

List<CmfSet> g_sets;
List<ListItemNode> g_list;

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
    const CmfSet* s = FindCmfSetNode(observer, pitch);
    if (s == nullptr) return {};
    // Value 20 onward at pitch 1 for GetCMF; never past the end of the array
    // (a set of 20 values or fewer hands out its end, holding nothing).
    const size_t n = s->channels[0].size();
    const size_t from = std::min<size_t>(skip_to_380_at_pitch_1 && pitch == 1 ? 20 : 0, n);
    if (!IsUserObserver(observer)) {
        return {s->channels[0].data() + from, s->channels[1].data() + from,
                s->channels[2].data() + from};
    }
    double* buffer = api::CmfBuffer(observer);
    std::fill(buffer, buffer + api::kBufferDoubles, 0.0);
    const size_t copied = std::min<size_t>(n - from, api::kSlots);
    double* out[3];
    for (int c = 0; c < 3; ++c) {
        out[c] = buffer + c * api::kSlots;
        std::copy_n(s->channels[c].begin() + static_cast<std::ptrdiff_t>(from), copied, out[c]);
    }
    return {out[0], out[1], out[2]};
}

}  // namespace

const List<CmfSet>& ObserverStore() { return g_sets; }
const List<ListItemNode>& ObserverList() { return g_list; }

const CmfSet* FindCmfSetNode(int16_t observer, int16_t step) {
    return FindFirst(g_sets, [&](const CmfSet& s) { return s.observer == observer && s.step == step; });
}

int StoreCmfSet(int16_t observer, const CmfRecord& cmf) {
    const int32_t n = StorableCount(cmf);
    if (n < 0) return 0;
    auto* s = const_cast<CmfSet*>(FindCmfSetNode(observer, cmf.step));
    if (s != nullptr) {
        for (int c = 0; c < 3; ++c) {
            const size_t m = std::min(static_cast<size_t>(n), s->channels[c].size());
            if (m > 0) std::copy_n(ChannelOf(*cmf.arrays, c), m, s->channels[c].begin());
        }
        return 1;
    }
    s = new CmfSet{observer, cmf.first_wavelength, cmf.last_wavelength, cmf.step,
                   static_cast<int16_t>(n), {}, nullptr};
    for (int c = 0; c < 3 && n > 0; ++c) {
        const double* source = ChannelOf(*cmf.arrays, c);
        s->channels[c].assign(source, source + n);
    }
    Append(g_sets, s);
    return 1;
}

int RegisterObserver(int16_t observer, const CmfRecord& cmf) {
    if (!IsAcceptedObserver(observer) || StorableCount(cmf) < 0) return 0;
    Append(g_list, new ListItemNode{observer, ObserverTextId(observer), nullptr});
    return StoreCmfSet(observer, cmf);
}

XyzArrays GetCmfAtCurrentPitch(int16_t observer) {
    return CmfAtPitch(observer, api::CurrentPitch(), true);
}
XyzArrays FindCmfSet(int16_t observer, int16_t pitch) { return CmfAtPitch(observer, pitch, false); }

void ReleaseObserverStore() { ReleaseAll(g_sets); }
void ReleaseObserverList() { ReleaseAll(g_list); }

}  // namespace tristim::store
