#include "store/capability_list.h"

#include <algorithm>

#include "store/ids.h"
#include "store/weight_store.h"

namespace tristim::store {
namespace {

List<ListItemNode> g_list;

// What the list was last built from: its pitch and the weight store's keys
// then. The list depends on nothing else, so with both unchanged a rebuild
// would come out as it is.
int16_t g_built_pitch = 0;
uint64_t g_built_keys = 0;
bool g_built = false;

}  // namespace

const List<ListItemNode>& IlluminantList() { return g_list; }

int MakeCapabilityList(int16_t pitch) {
    if (g_built && pitch == g_built_pitch && WeightStoreKeyChanges() == g_built_keys)
        return g_list.count > 0 ? 1 : 0;
    const int16_t* ids = nullptr;
    const size_t distinct = IlluminantsInStoreOrder(&ids);
    int16_t items[256];
    size_t count = 0;
    for (size_t i = 0; i < distinct; ++i) {
        if (FindWeightSet(1, ids[i], pitch) != nullptr && FindWeightSet(2, ids[i], pitch) != nullptr) {
            items[count++] = ids[i];
        }
    }
    // A list that comes out as it was keeps its nodes (nothing hands out
    // their addresses); most rebuilds after SetIlluminant are of this kind.
    const bool unchanged = static_cast<int32_t>(count) == g_list.count &&
                           std::equal(items, items + count, g_list.at,
                                      [](int16_t id, const ListItemNode* n) { return n->id == id; });
    if (!unchanged) {
        ReleaseAll(g_list);
        for (size_t i = 0; i < count; ++i)
            Append(g_list, new ListItemNode{items[i], IlluminantTextId(items[i]), nullptr});
    }
    g_built = true;
    g_built_pitch = pitch;
    g_built_keys = WeightStoreKeyChanges();
    return g_list.count > 0 ? 1 : 0;
}

void ReleaseIlluminantList() {
    ReleaseAll(g_list);
    g_built = false;
}

}  // namespace tristim::store
