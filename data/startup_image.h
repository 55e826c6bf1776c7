// The start-up image: what a fresh Initialize leaves in the stores' value
// arrays, built into the library so that a process's first Initialize need
// neither compute nor write it (see store/arena.h). Generated at build time
// by tools/startup_image from the library's own start-up; a build without it
// (startup_image_none.cpp) computes everything, with the same results.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/tristim.h"

namespace tristim::data {

// A weight set the derivation pass of a fresh start-up stores, in its order.
struct DerivedStartupSet {
    int16_t observer;
    int16_t illuminant;
    int16_t pitch;
    int16_t count;
    XyzTriple white_point;
};

struct StartupImage {
    double* values;          // the arrays, one after the other (written by later replacements)
    const uint32_t* sizes;   // doubles of each array, in the order start-up takes them
    size_t arrays;
    const DerivedStartupSet* derived;
    size_t derived_count;
};

extern const StartupImage kStartupImage;

}  // namespace tristim::data
