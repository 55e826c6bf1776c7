#include "store/weight_store.h"

#include <algorithm>
#include <iterator>

#include "block/shared_block.h"
#include "store/ids.h"
#include "store/illuminant_store.h"
#include "store/key_index.h"

namespace tristim::store {
namespace {

List<WeightSet> g_store;

KeyIndex<WeightSet> g_index;

uint64_t KeyOf(int16_t observer, int16_t illuminant, int16_t pitch) {
    return uint64_t{1} << 48 | uint64_t{static_cast<uint16_t>(pitch)} << 32 |
           uint64_t{static_cast<uint16_t>(illuminant)} << 16 | uint64_t{static_cast<uint16_t>(observer)};
}

// The distinct illuminants of the store in order of first appearance, kept as
// sets are added (the capability list's order). The store holds only ids
// 1..28 and 40..42, so 31 entries would do; 256 keep room for any id should a
// future path store others.
int16_t g_illuminants[256];
size_t g_illuminant_count = 0;

// Counts every change to the store's keys: a set added, the store released.
uint64_t g_key_changes = 0;

void NoteIlluminant(int16_t illuminant) {
    const int16_t* end = g_illuminants + g_illuminant_count;
    if (std::find(static_cast<const int16_t*>(g_illuminants), end, illuminant) == end &&
        g_illuminant_count < std::size(g_illuminants))
        g_illuminants[g_illuminant_count++] = illuminant;
}

// Result buffers of this process: the user illuminants' weights (42, 41, 40)
// and the registered white point. Their addresses stay valid while the
// library is loaded; the next query of the same buffer refills them.
double g_weight_buffers[3][kBufferDoubles];
XyzTriple g_white_point_buffer;

double* WeightBuffer(int16_t illuminant) { return g_weight_buffers[42 - illuminant]; }

const double* ChannelOf(const XyzArrays& a, int c) { return c == 0 ? a.x : c == 1 ? a.y : a.z; }

}  // namespace

const List<WeightSet>& WeightStore() { return g_store; }

uint64_t WeightStoreKeyChanges() { return g_key_changes; }

size_t IlluminantsInStoreOrder(const int16_t** ids) {
    *ids = g_illuminants;
    return g_illuminant_count;
}

WeightSet* FindWeightSet(int16_t observer, int16_t illuminant, int16_t pitch) {
    return Find(g_index, KeyOf(observer, illuminant, pitch));
}

int StoreWeightSet(int16_t observer, int16_t illuminant, int16_t pitch, const XyzTriple& white,
                   int16_t count, const XyzArrays& arrays) {
    if (count < 0) return 0;
    WeightSet* s = FindWeightSet(observer, illuminant, pitch);
    if (s == nullptr) {
        s = new WeightSet{observer, illuminant, pitch, 0, false, white, {}, {}, nullptr};
        Insert(g_index, KeyOf(observer, illuminant, pitch), s);
        NoteIlluminant(illuminant);
        Append(g_store, s);
        ++g_key_changes;
    }
    s->white_point = white;
    const auto n = static_cast<size_t>(count);
    for (int c = 0; c < 3; ++c) {
        MakeRoom(s->channels[c], n, kReadable, s->handed_out, s->retired);
        WriteValues(s->channels[c].data(), ChannelOf(arrays, c), n);
    }
    s->count = std::max(s->count, count);
    return 1;
}

XyzArrays WeightsAtCurrentPitch(int16_t observer, int16_t illuminant) {
    if (!IsAcceptedIlluminant(illuminant)) return {};
    const int16_t pitch = block::CurrentPitch();
    WeightSet* s = FindWeightSet(observer, illuminant, pitch);
    if (!IsUserIlluminant(illuminant)) {
        if (s == nullptr) return {};
        s->handed_out = true;
        return {s->channels[0].data(), s->channels[1].data(), s->channels[2].data()};
    }
    // User illuminants are handed out from their buffer: cleared, then filled
    // with as many values as the pitch calls for (81 at pitch 5 are the 5 nm
    // values from 380 nm), never more than the set holds.
    double* buffer = WeightBuffer(illuminant);
    std::fill(buffer, buffer + kBufferDoubles, 0.0);
    if (s == nullptr) return {};
    const size_t wanted = pitch == 1 ? 421 : pitch == 5 ? 81 : 43;
    const size_t n = std::min(wanted, static_cast<size_t>(s->count));
    double* out[3];
    for (int c = 0; c < 3; ++c) {
        out[c] = buffer + c * kSlots;
        std::copy_n(s->channels[c].begin(), n, out[c]);
    }
    return {out[0], out[1], out[2]};
}

const XyzTriple* WhitePointAtCurrentPitch(int16_t observer, int16_t illuminant) {
    if (IsAcceptedIlluminant(illuminant)) {
        const WeightSet* s = FindWeightSet(observer, illuminant, block::CurrentPitch());
        return s != nullptr ? &s->white_point : nullptr;
    }
    if (illuminant == 0) {
        const XyzTriple* first = FirstRegisteredWhitePoint();
        if (first == nullptr) return nullptr;
        g_white_point_buffer = *first;
        return &g_white_point_buffer;
    }
    return nullptr;
}

double* ResultBufferOfIlluminant(int16_t illuminant) {
    return IsUserIlluminant(illuminant) ? WeightBuffer(illuminant) : nullptr;
}

void ReleaseWeightStore() {
    ReleaseAll(g_store);
    Release(g_index);
    g_illuminant_count = 0;
    ++g_key_changes;
}

}  // namespace tristim::store
