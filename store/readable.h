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
// New arrays start zero (from the arena), so values past a count read as 0.
inline void MakeRoom(Values& channel, size_t count, size_t room, std::vector<Values>& retired) {
    if (count <= channel.size() && room <= channel.size()) return;
    Values grown(std::max(count, room));
    std::copy(channel.begin(), channel.end(), grown.begin());
    if (!channel.empty()) retired.push_back(std::move(channel));
    channel = std::move(grown);
}

}  // namespace tristim::store
