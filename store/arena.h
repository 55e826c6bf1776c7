// Zeroed memory for the stores' value arrays. Each array is a calloc block of
// its own, freed when it is given back (a spectrum removed or outgrown, an
// array outgrown that no host was handed, everything at unload), so the
// memory held follows what is stored.
//
// A start-up image can stand in for the first arrays: the arrays a fresh
// start-up takes, in the order it takes them, holding the values it leaves in
// them, built into the library. While the image is in use, takes that follow
// its sequence come from it and writes into its arrays are skipped (they hold
// those values already), so start-up touches none of their pages; a host
// that reads them maps the library's pages. The first take that leaves the
// sequence ends the image for good. The image's arrays are never freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace tristim::store {

// n zeroed doubles, or throws std::bad_alloc. While an image is in use, the
// next array of its sequence when that has n doubles: it then holds the
// values start-up writes, then zeros.
double* TakeZeroedDoubles(size_t n);
// Gives an array back: freed, unless it belongs to the image.
void GiveBackDoubles(double* values, size_t n);

// Writes src[0, n) to the arena array dst (src may overlap it). Skipped
// where dst is src, an array of the image in use, or an array of the image
// that holds these values already.
void WriteValues(double* dst, const double* src, size_t n);

// values: the arrays' memory, one after the other (writable: later stores
// replace values in place); sizes: the doubles of each take, in order.
struct ArenaImage {
    double* values;
    const uint32_t* sizes;
    size_t takes;
};

// Starts using the image for the takes that follow; false, and nothing
// changes, once an image was used in this process or while arrays are out.
bool UseArenaImage(const ArenaImage& image);
// Where the k-th take from now will land in the image, or null past its end.
const double* ImageArrayAhead(size_t k);
// Ends the image's use: later takes come from the blocks, later writes land.
void EndArenaImage();

// Every array taken from here on is appended to *takes (null: none), as the
// start-up image's generator needs.
struct Take {
    const double* values;
    size_t n;
};
void RecordTakes(std::vector<Take>* takes);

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
