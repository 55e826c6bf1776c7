// An index beside a store's list, from a key to its node, so that look-ups do
// not walk. A key has one node (a store under a present key replaces in
// place), so the index finds the node the walk from the head would find
// first; the list keeps the store's order. Open addressing over a
// power-of-two table at most half full, from the heap (plain pointers: no
// destructor may run before the teardown).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tristim::store {

// Keys are never 0, which marks a free slot.
template <class Node>
struct KeyIndex {
    struct Slot {
        uint64_t key;
        Node* node;
    };
    Slot* slots = nullptr;
    size_t size = 0;  // a power of two, or 0
    size_t used = 0;
};

template <class Node>
typename KeyIndex<Node>::Slot& SlotOf(const KeyIndex<Node>& index, uint64_t key) {
    const size_t mask = index.size - 1;
    size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 40) & mask;
    while (index.slots[i].key != 0 && index.slots[i].key != key) i = (i + 1) & mask;
    return index.slots[i];
}

template <class Node>
Node* Find(const KeyIndex<Node>& index, uint64_t key) {
    return index.size == 0 ? nullptr : SlotOf(index, key).node;
}

// Adds a key that the index does not hold yet.
template <class Node>
void Insert(KeyIndex<Node>& index, uint64_t key, Node* node) {
    if (2 * (index.used + 1) > index.size) {
        KeyIndex<Node> larger;
        larger.size = index.size == 0 ? 256 : 2 * index.size;
        larger.slots = static_cast<typename KeyIndex<Node>::Slot*>(
            std::calloc(larger.size, sizeof(typename KeyIndex<Node>::Slot)));
        if (larger.slots == nullptr) throw std::bad_alloc();
        for (size_t i = 0; i < index.size; ++i) {
            if (index.slots[i].key != 0) SlotOf(larger, index.slots[i].key) = index.slots[i];
        }
        larger.used = index.used;
        std::free(index.slots);
        index = larger;
    }
    SlotOf(index, key) = {key, node};
    ++index.used;
}

template <class Node>
void Release(KeyIndex<Node>& index) {
    std::free(index.slots);
    index = KeyIndex<Node>{};
}

}  // namespace tristim::store
