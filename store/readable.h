// How much a host may read behind every address the stores hand out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "store/arena.h"

namespace tristim::store {

// The 1 nm values from 360 to 780 nm, the most any pitch implies: every
// handed-out array is readable for at least this many values, whatever the
// current pitch is when the host reads it.
constexpr int kSlots = 421;
constexpr size_t kReadable = kSlots;

// A result buffer of a user observer or illuminant: x in 0..420, y in
// 421..841, z in 842..1262.
constexpr int kBufferDoubles = 3 * kSlots;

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
