// The block of state that every process of the same user with the library
// loaded sees in common: the current pitch and the buffers through which user
// observers, user illuminants and the registered white point are handed out.
// Every layer may include this header; it depends on nothing but the records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/tristim.h"

namespace tristim::api {

constexpr int kSlots = 421;                // 1 nm values from 360 to 780 nm
constexpr int kBufferDoubles = 3 * kSlots; // x in 0..420, y in 421..841, z in 842..1262

// The block holds no pointers (addresses differ per process). The pitch is kept
// as its difference from 10, so that the all-zero bytes of a newly created
// object already read as pitch 10 with every buffer zero.
struct SharedBlock {
    int16_t pitch_from_10;
    int16_t reserved[3];
    XyzTriple white_point;
    double cmf_buffers[3][kBufferDoubles];    // observers 11, 10, 12
    double weight_buffers[3][kBufferDoubles]; // illuminants 42, 41, 40
};
static_assert(offsetof(SharedBlock, pitch_from_10) == 0);
static_assert(offsetof(SharedBlock, white_point) == 8);
static_assert(offsetof(SharedBlock, cmf_buffers) == 32);
static_assert(sizeof(SharedBlock) == 8 + 24 + 6 * kBufferDoubles * 8);

// Bump whenever the layout above changes: it is part of the shared object's
// name, so builds with different layouts never map the same block.
constexpr int kSharedBlockVersion = 1;

// The block mapped for this process: the shared one, or a private zeroed block
// when the shared one cannot be had. Never null while the library is loaded.
SharedBlock& Shared();

int16_t CurrentPitch();
void SetCurrentPitch(int16_t pitch);

// Buffers of observers 10..12 and illuminants 40..42; null for any other id.
double* CmfBuffer(int16_t observer);
double* WeightBuffer(int16_t illuminant);

// Platform mechanism, one implementation per platform. MapSharedBlock returns
// null when no shared block can be created or opened safely.
SharedBlock* MapSharedBlock();
void UnmapSharedBlock(SharedBlock* block);

}  // namespace tristim::api
