// Small helpers for tests that call the library the way a host does.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "include/tristim.h"

namespace tristim::host {

inline bool IsNull(const XyzArrays& a) { return a.x == nullptr && a.y == nullptr && a.z == nullptr; }

inline XyzArrays Weights(int observer, int illuminant) {
    XyzArrays out{};
    GetWeightValue(observer, illuminant, &out);
    return out;
}

inline XyzArrays Cmf(int observer) {
    XyzArrays out{};
    GetCMF(observer, &out);
    return out;
}

// A spectrum as the host hands it to SetIlluminant.
struct Spectrum {
    int16_t first, last, step;
    std::vector<double> values;
    IlluminantRecord record(int16_t kind = 3) {
        return {kind, first, last, step, values.data()};
    }
};

// A spectrum of the given layout whose value at wavelength nm is f(nm).
template <class F>
Spectrum MakeSpectrum(int first, int last, int step, F f) {
    Spectrum s{static_cast<int16_t>(first), static_cast<int16_t>(last), static_cast<int16_t>(step), {}};
    for (int nm = first; nm <= last; nm += step) s.values.push_back(f(nm));
    return s;
}

// Items of the observer list or of the capability list as (id, text id).
using Items = std::vector<std::pair<int32_t, int32_t>>;

template <class Count, class Get>
Items ReadItems(Count count, Get get) {
    Items items;
    for (int32_t i = 0; i < count(); ++i) {
        ListItem item{};
        if (get(i, &item) != 1) break;
        items.emplace_back(item.id, item.text_id);
    }
    return items;
}

inline Items ObserverItems() { return ReadItems(GetObserverListCount, GetObserverItem); }
inline Items IlluminantItems() { return ReadItems(GetIlluminantListCount, GetIlluminantItem); }

}  // namespace tristim::host
