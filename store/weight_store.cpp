#include "store/weight_store.h"

#include <algorithm>
#include <cstring>

#include "block/shared_block.h"
#include "store/ids.h"
#include "store/illuminant_store.h"

namespace tristim::store {
namespace {

List<WeightSet> g_store;

// Result buffers of this process: the user illuminants' weights (42, 41, 40)
// and the registered white point. Their addresses stay valid while the
// library is loaded; the next query of the same buffer refills them.
double g_weight_buffers[3][block::kBufferDoubles];
XyzTriple g_white_point_buffer;

double* WeightBuffer(int16_t illuminant) { return g_weight_buffers[42 - illuminant]; }

const double* ChannelOf(const XyzArrays& a, int c) { return c == 0 ? a.x : c == 1 ? a.y : a.z; }

}  // namespace

const List<WeightSet>& WeightStore() { return g_store; }

WeightSet* FindWeightSet(int16_t observer, int16_t illuminant, int16_t pitch) {
    return FindFirst(g_store, [&](const WeightSet& s) {
        return s.observer == observer && s.illuminant == illuminant && s.pitch == pitch;
    });
}

int StoreWeightSet(int16_t observer, int16_t illuminant, int16_t pitch, const XyzTriple& white,
                   int16_t count, const XyzArrays& arrays) {
    if (count < 0) return 0;
    WeightSet* s = FindWeightSet(observer, illuminant, pitch);
    if (s == nullptr) {
        s = new WeightSet{observer, illuminant, pitch, 0, white, {}, {}, nullptr};
        Append(g_store, s);
    }
    s->white_point = white;
    const auto n = static_cast<size_t>(count);
    for (int c = 0; c < 3; ++c) {
        MakeRoom(s->channels[c], n, kReadable, s->retired);
        if (n > 0) std::memmove(s->channels[c].data(), ChannelOf(arrays, c), n * sizeof(double));
    }
    s->count = std::max(s->count, count);
    return 1;
}

XyzArrays WeightsAtCurrentPitch(int16_t observer, int16_t illuminant) {
    if (!IsAcceptedIlluminant(illuminant)) return {};
    const int16_t pitch = block::CurrentPitch();
    const WeightSet* s = FindWeightSet(observer, illuminant, pitch);
    if (!IsUserIlluminant(illuminant)) {
        if (s == nullptr) return {};
        return {s->channels[0].data(), s->channels[1].data(), s->channels[2].data()};
    }
    // User illuminants are handed out from their buffer: cleared, then filled
    // with as many values as the pitch calls for (81 at pitch 5 are the 5 nm
    // values from 380 nm), never more than the set holds.
    double* buffer = WeightBuffer(illuminant);
    std::fill(buffer, buffer + block::kBufferDoubles, 0.0);
    if (s == nullptr) return {};
    const size_t wanted = pitch == 1 ? 421 : pitch == 5 ? 81 : 43;
    const size_t n = std::min(wanted, static_cast<size_t>(s->count));
    double* out[3];
    for (int c = 0; c < 3; ++c) {
        out[c] = buffer + c * block::kSlots;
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

void ReleaseWeightStore() { ReleaseAll(g_store); }

}  // namespace tristim::store
