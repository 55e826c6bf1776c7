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

// Moves channel to new arrays of at least room values when count values do not
// fit, keeping the old arrays in retired (hosts may hold their addresses).
// Every channel gets room values when its set is made, so new arrays are only
// ever needed for more values than the old ones held: the caller writes all of
// them, and nothing of the old arrays is carried over. New arrays start zero
// (from the arena), so values past a count read as 0.
inline void MakeRoom(Values& channel, size_t count, size_t room, std::vector<Values>& retired) {
    if (count <= channel.size() && room <= channel.size()) return;
    if (!channel.empty()) retired.push_back(std::move(channel));
    channel = Values(std::max(count, room));
}

}  // namespace tristim::store
