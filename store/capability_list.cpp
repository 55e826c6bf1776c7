#include "store/capability_list.h"

#include <algorithm>
#include <iterator>

#include "store/ids.h"
#include "store/weight_store.h"

namespace tristim::store {
namespace {

List<ListItemNode> g_list;

}  // namespace

const List<ListItemNode>& IlluminantList() { return g_list; }

int MakeCapabilityList(int16_t pitch) {
    // Distinct illuminant ids of the store in order of first appearance. The
    // store holds only ids 1..28 and 40..42, so 31 entries would do; 256 keep
    // room for any id should a future path store others.
    int16_t ids[256] = {};
    size_t distinct = 0;
    for (const WeightSet* s = WeightStore().head; s != nullptr; s = s->next) {
        if (std::find(ids, ids + distinct, s->illuminant) == ids + distinct &&
            distinct < std::size(ids)) {
            ids[distinct++] = s->illuminant;
        }
    }
    ReleaseAll(g_list);
    for (size_t i = 0; i < distinct; ++i) {
        if (FindWeightSet(1, ids[i], pitch) != nullptr && FindWeightSet(2, ids[i], pitch) != nullptr) {
            Append(g_list, new ListItemNode{ids[i], IlluminantTextId(ids[i]), nullptr});
        }
    }
    return g_list.count > 0 ? 1 : 0;
}

void ReleaseIlluminantList() { ReleaseAll(g_list); }

}  // namespace tristim::store
