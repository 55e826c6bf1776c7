#include "store/arena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tristim::store {
namespace {

// Arrays are carved from 1 MiB blocks in steps of 64 doubles (512 bytes).
// Blocks this large come from the system as fresh zero pages that calloc does
// not clear, so only the pages values are written to are ever touched.
// Arrays of more than 16,384 doubles (128 KiB) are calloc blocks of their own,
// fresh pages likewise.
constexpr size_t kStep = 64;
constexpr size_t kLarge = size_t{1} << 14;
constexpr size_t kBlockDoubles = size_t{1} << 17;

// An array given back waits in the list of its size for the next take of
// that size, which clears it: memory held follows the most arrays of each
// size stored at once (one waiting array of every one of the 256 sizes is
// 16 MiB in all). The link lives in the array itself.
struct FreeArray {
    FreeArray* next;
};

// Each block's first double holds the address of the block before it. Plain
// values: no destructor may run before the stores give their arrays back.
struct Arena {
    double* last_block;
    double* next;
    size_t left;   // doubles free at next
    size_t taken;  // arrays handed out and not given back
    FreeArray* given_back[kLarge / kStep + 1];
};
Arena g_arena{};

size_t SizeClass(size_t n) { return (n + kStep - 1) / kStep; }

double* Carve(size_t n) {
    if (n > g_arena.left) {
        auto* block = static_cast<double*>(std::calloc(kBlockDoubles, sizeof(double)));
        if (block == nullptr) throw std::bad_alloc();
        *reinterpret_cast<double**>(block) = g_arena.last_block;
        g_arena.last_block = block;
        g_arena.next = block + 1;
        g_arena.left = kBlockDoubles - 1;
    }
    double* values = g_arena.next;
    g_arena.next += n;
    g_arena.left -= n;
    return values;
}

double* TakeSmall(size_t n) {
    const size_t c = SizeClass(n);
    if (FreeArray* reused = g_arena.given_back[c]) {
        g_arena.given_back[c] = reused->next;
        auto* values = reinterpret_cast<double*>(reused);
        std::fill_n(values, c * kStep, 0.0);
        return values;
    }
    return Carve(c * kStep);
}

}  // namespace

double* TakeZeroedDoubles(size_t n) {
    double* values = nullptr;
    if (n > kLarge) {
        values = static_cast<double*>(std::calloc(n, sizeof(double)));
        if (values == nullptr) throw std::bad_alloc();
    } else {
        values = TakeSmall(n);
    }
    ++g_arena.taken;
    return values;
}

void GiveBackDoubles(double* values, size_t n) {
    if (n > kLarge) {
        std::free(values);
    } else {
        auto* given = reinterpret_cast<FreeArray*>(values);
        given->next = g_arena.given_back[SizeClass(n)];
        g_arena.given_back[SizeClass(n)] = given;
    }
    if (--g_arena.taken > 0) return;
    // The last array back (at unload): every block goes back to the system.
    while (g_arena.last_block != nullptr) {
        double* before = *reinterpret_cast<double**>(g_arena.last_block);
        std::free(g_arena.last_block);
        g_arena.last_block = before;
    }
    g_arena = Arena{};
}

void WriteValues(double* dst, const double* src, size_t n) {
    if (n == 0 || dst == src) return;
    std::memmove(dst, src, n * sizeof(double));
}

}  // namespace tristim::store
