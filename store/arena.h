// Zeroed memory for the stores' value arrays, carved from large blocks of
// fresh zero pages, so that writing a set's values touches only the pages the
// values land on: the zeros that pad every array to kReadable values cost
// nothing until a host reads them, and nothing clears them. An array given
// back (a spectrum removed or outgrown, an array outgrown that no host was
// handed) is cleared and used again for the next array of its size, so the
// memory held follows what is stored; the blocks go back to the system once
// every array has been given back (at unload).
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace tristim::store {

// n zeroed doubles, or throws std::bad_alloc.
double* TakeZeroedDoubles(size_t n);
// Gives back an array of n doubles taken from here; the last one returned
// releases every block.
void GiveBackDoubles(double* values, size_t n);

// Writes src[0, n) to the arena array dst (src may overlap it; nothing to do
// where it is dst).
void WriteValues(double* dst, const double* src, size_t n);

// A std::vector allocator over the arena. Elements are default-initialised,
// which for double writes nothing: a new vector reads zero from the arena
// without its pages being touched.
template <class T>
struct ZeroedAllocator {
    static_assert(std::is_same_v<T, double>, "the arena holds doubles");
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U>
    explicit ZeroedAllocator(const ZeroedAllocator<U>&) {}
    T* allocate(size_t n) { return TakeZeroedDoubles(n); }
    void deallocate(T* p, size_t n) { GiveBackDoubles(p, n); }
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
    friend bool operator!=(const ZeroedAllocator&, const ZeroedAllocator&) { return false; }
};

// A channel of a stored set: its values, then zeros.
using Values = std::vector<double, ZeroedAllocator<double>>;

}  // namespace tristim::store
