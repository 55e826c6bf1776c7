// The weight store: every weight set of the process, keyed (observer,
// illuminant, pitch), in insertion order.
#pragma once

#include <cstdint>
#include <vector>

#include "include/tristim.h"
#include "store/list.h"

namespace tristim::store {

struct WeightSet {
    int16_t observer;
    int16_t illuminant;
    int16_t pitch;
    int16_t count;  // values per channel the set was created with
    XyzTriple white_point;
    std::vector<double> channels[3];  // x, y, z; never resized after creation
    WeightSet* next;
};

const List<WeightSet>& WeightStore();

WeightSet* FindWeightSet(int16_t observer, int16_t illuminant, int16_t pitch);

// Adds the set, or overwrites the values of the existing set of the key in
// place (its arrays keep their addresses; values beyond the count of its
// creation are dropped). Tests no id. Returns 0 only for a negative count.
int StoreWeightSet(int16_t observer, int16_t illuminant, int16_t pitch, const XyzTriple& white,
                   int16_t count, const XyzArrays& arrays);

// The arrays of the set of (observer, illuminant, current pitch): addresses
// into the store for illuminants 1..28, a copy in the shared buffer for
// 40..42; three nulls when refused or not found.
XyzArrays WeightsAtCurrentPitch(int16_t observer, int16_t illuminant);

// The white point of the set at the current pitch; for illuminant 0 the first
// registered white point, copied into the shared buffer; else null.
const XyzTriple* WhitePointAtCurrentPitch(int16_t observer, int16_t illuminant);

void ReleaseWeightStore();

}  // namespace tristim::store
