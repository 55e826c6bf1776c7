// The weight store: every weight set of the process, keyed (observer,
// illuminant, pitch), in insertion order.
#pragma once

#include <cstdint>
#include <vector>

#include "include/tristim.h"
#include "store/list.h"
#include "store/readable.h"

namespace tristim::store {

struct WeightSet {
    int16_t observer;
    int16_t illuminant;
    int16_t pitch;
    int16_t count;  // values per channel stored, the largest count of any store
    bool handed_out;  // whether a host was given the channels' addresses
    XyzTriple white_point;
    // x, y, z: count values, then zeros up to at least kReadable, so that a
    // host reading the values of any pitch never reads past an array.
    Values channels[3];
    // Arrays the set outgrew after their addresses were handed out. Hosts
    // may still hold them, so they live, with the values they had, until unload.
    std::vector<Values> retired;
    WeightSet* next;
};

const List<WeightSet>& WeightStore();

// The distinct illuminant ids of the store in order of first appearance:
// writes their address to *ids and returns how many there are.
size_t IlluminantsInStoreOrder(const int16_t** ids);

// A count that changes whenever the store's keys do (a set is added, or the
// store released); replacing a set's values leaves it.
uint64_t WeightStoreKeyChanges();

WeightSet* FindWeightSet(int16_t observer, int16_t illuminant, int16_t pitch);

// Adds the set, or overwrites the values of the existing set of the key. A
// replacement writes in place while the arrays have room (earlier addresses
// show it; values past a shorter count keep what they held); a longer one
// moves the set to new arrays of at least twice the room, and the old ones
// keep their values if they were handed out, else are freed. Tests no id.
// Returns 0 only for a negative count.
int StoreWeightSet(int16_t observer, int16_t illuminant, int16_t pitch, const XyzTriple& white,
                   int16_t count, const XyzArrays& arrays);

// The arrays of the set of (observer, illuminant, current pitch): addresses
// into the store for illuminants 1..28, a copy in this process's buffer of
// the illuminant for 40..42; three nulls when refused or not found.
XyzArrays WeightsAtCurrentPitch(int16_t observer, int16_t illuminant);

// The white point of the set at the current pitch; for illuminant 0 the first
// registered white point, copied into this process's buffer; else null.
const XyzTriple* WhitePointAtCurrentPitch(int16_t observer, int16_t illuminant);

// This process's result buffer of user illuminant 40..42 (3 x 421 doubles),
// null for any other id.
double* ResultBufferOfIlluminant(int16_t illuminant);

void ReleaseWeightStore();

}  // namespace tristim::store
