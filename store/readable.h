// How much a host may read behind every address the stores hand out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "block/shared_block.h"
#include "store/arena.h"

namespace tristim::store {

// The most values any pitch implies (421 at 1 nm from 360 to 780 nm): every
// handed-out array is readable for at least this many values, whatever the
// current pitch is when the host reads it.
constexpr size_t kReadable = block::kSlots;

// Moves channel to a new array when count values do not fit, or when it is
// smaller than room. Growth doubles at least, so that ever longer stores cost
// memory in proportion to the longest. The old array is kept in retired when
// its address was handed out (hosts may hold it), else freed. Every channel
// gets room values when its set is made, so a new array is only ever needed
// for more values than the old one held: the caller writes all of them, and
// nothing of the old array is carried over. New arrays start zero (from the
// arena), so values past a count read as 0.
inline void MakeRoom(Values& channel, size_t count, size_t room, bool handed_out,
                     std::vector<Values>& retired) {
    if (count <= channel.size() && room <= channel.size()) return;
    Values larger(std::max({count, room, 2 * channel.size()}));
    if (handed_out && !channel.empty()) retired.push_back(std::move(channel));
    channel = std::move(larger);
}

}  // namespace tristim::store
