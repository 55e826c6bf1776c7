#include "store/weight_store.h"

#include <algorithm>
#include <cstring>

#include "api/shared_block.h"
#include "store/ids.h"
#include "store/illuminant_store.h"

namespace tristim::store {
namespace {

List<WeightSet> g_store;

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
    if (WeightSet* s = FindWeightSet(observer, illuminant, pitch)) {
        s->white_point = white;
        for (int c = 0; c < 3; ++c) {
            const size_t n = std::min<size_t>(static_cast<size_t>(count), s->channels[c].size());
            if (n > 0) std::memmove(s->channels[c].data(), ChannelOf(arrays, c), n * sizeof(double));
        }
        return 1;
    }
    auto* s = new WeightSet{observer, illuminant, pitch, count, white, {}, nullptr};
    for (int c = 0; c < 3; ++c) {
        const double* source = ChannelOf(arrays, c);
        s->channels[c].assign(source, source + count);
    }
    Append(g_store, s);
    return 1;
}

XyzArrays WeightsAtCurrentPitch(int16_t observer, int16_t illuminant) {
    if (!IsAcceptedIlluminant(illuminant)) return {};
    const int16_t pitch = api::CurrentPitch();
    const WeightSet* s = FindWeightSet(observer, illuminant, pitch);
    if (!IsUserIlluminant(illuminant)) {
        if (s == nullptr) return {};
        return {s->channels[0].data(), s->channels[1].data(), s->channels[2].data()};
    }
    // User illuminants are handed out from their shared buffer: cleared, then
    // filled with as many values as the pitch calls for (81 at pitch 5 are the
    // 5 nm values from 380 nm), never more than the set holds.
    double* buffer = api::WeightBuffer(illuminant);
    std::fill(buffer, buffer + api::kBufferDoubles, 0.0);
    if (s == nullptr) return {};
    const size_t wanted = pitch == 1 ? 421 : pitch == 5 ? 81 : 43;
    double* out[3];
    for (int c = 0; c < 3; ++c) {
        out[c] = buffer + c * api::kSlots;
        const size_t n = std::min(wanted, s->channels[c].size());
        std::copy(s->channels[c].begin(), s->channels[c].begin() + static_cast<std::ptrdiff_t>(n),
                  out[c]);
    }
    return {out[0], out[1], out[2]};
}

const XyzTriple* WhitePointAtCurrentPitch(int16_t observer, int16_t illuminant) {
    if (IsAcceptedIlluminant(illuminant)) {
        const WeightSet* s = FindWeightSet(observer, illuminant, api::CurrentPitch());
        return s != nullptr ? &s->white_point : nullptr;
    }
    if (illuminant == 0) {
        const XyzTriple* first = FirstRegisteredWhitePoint();
        if (first == nullptr) return nullptr;
        api::Shared().white_point = *first;
        return &api::Shared().white_point;
    }
    return nullptr;
}

void ReleaseWeightStore() { ReleaseAll(g_store); }

}  // namespace tristim::store
