// The capability list: the illuminants that have weight sets for both
// built-in observers at a pitch, in the order in which each illuminant first
// appears in the weight store.
#pragma once

#include <cstdint>

#include "store/list.h"

namespace tristim::store {

const List<ListItemNode>& IlluminantList();

// Rebuilds the list for pitch; 1 when it holds at least one item.
int MakeCapabilityList(int16_t pitch);

void ReleaseIlluminantList();

}  // namespace tristim::store
