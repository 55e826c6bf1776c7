// The one singly linked list every store and list of the library is made of:
// nodes appended at the tail, looked up from the head (first match wins),
// released all at once at unload. Only store/ touches the links.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tristim::store {

template <class Node>
struct List {
    Node* head = nullptr;
    Node* tail = nullptr;
    int32_t count = 0;
    // The nodes by position, so that NodeAt does not walk: count of capacity
    // slots from the heap. Plain pointers keep the list trivially
    // destructible, so no destructor can run before the teardown releases it.
    Node** at = nullptr;
    int32_t capacity = 0;
};

template <class Node>
void Append(List<Node>& list, Node* node) {
    if (list.count == list.capacity) {
        const int32_t capacity = std::max<int32_t>(16, 2 * list.capacity);
        void* at = std::realloc(list.at, static_cast<size_t>(capacity) * sizeof(Node*));
        if (at == nullptr) throw std::bad_alloc();
        list.at = static_cast<Node**>(at);
        list.capacity = capacity;
    }
    list.at[list.count] = node;
    node->next = nullptr;
    if (list.tail != nullptr) {
        list.tail->next = node;
    } else {
        list.head = node;
    }
    list.tail = node;
    ++list.count;
}

template <class Node, class Match>
Node* FindFirst(const List<Node>& list, Match match) {
    for (Node* n = list.head; n != nullptr; n = n->next) {
        if (match(*n)) return n;
    }
    return nullptr;
}

// Node at position index (0-based), or null outside the list.
template <class Node>
Node* NodeAt(const List<Node>& list, int32_t index) {
    if (index < 0 || index >= list.count) return nullptr;
    return list.at[index];
}

// Unlinks node from the list; the caller releases it.
template <class Node>
void Unlink(List<Node>& list, Node* node) {
    Node* previous = nullptr;
    for (Node* n = list.head; n != nullptr; previous = n, n = n->next) {
        if (n != node) continue;
        (previous != nullptr ? previous->next : list.head) = n->next;
        if (list.tail == n) list.tail = previous;
        Node** end = list.at + list.count;
        Node** at = std::find(list.at, end, node);
        std::copy(at + 1, end, at);
        --list.count;
        return;
    }
}

// Releases every node with everything it owns; the list is then empty.
template <class Node>
void ReleaseAll(List<Node>& list) {
    for (Node* n = list.head; n != nullptr;) {
        Node* next = n->next;
        delete n;
        n = next;
    }
    std::free(list.at);
    list = List<Node>{};
}

// The two id lists (observers, capability list) hold the same items.
struct ListItemNode {
    int32_t id;
    int32_t text_id;
    ListItemNode* next;
};

}  // namespace tristim::store
