#include "store/arena.h"

#include <algorithm>
#include <cstdlib>

namespace tristim::store {
namespace {

// 1 MiB: start-up's sets fit in one block. Blocks this large come from the
// system as fresh zero pages, so calloc clears nothing.
constexpr size_t kBlockDoubles = size_t{1} << 17;

// Each block's first double holds the address of the block before it. Plain
// values: no destructor may run before the stores give their arrays back.
struct Arena {
    double* last_block;
    double* next;
    size_t left;   // doubles free at next
    size_t taken;  // arrays handed out and not given back
};
Arena g_arena{nullptr, nullptr, 0, 0};

}  // namespace

double* TakeZeroedDoubles(size_t n) {
    if (n > g_arena.left) {
        const size_t size = std::max(n + 1, kBlockDoubles);
        auto* block = static_cast<double*>(std::calloc(size, sizeof(double)));
        if (block == nullptr) throw std::bad_alloc();
        *reinterpret_cast<double**>(block) = g_arena.last_block;
        g_arena.last_block = block;
        g_arena.next = block + 1;
        g_arena.left = size - 1;
    }
    double* values = g_arena.next;
    g_arena.next += n;
    g_arena.left -= n;
    ++g_arena.taken;
    return values;
}

void GiveBackDoubles(double* values, size_t n) {
    (void)values;
    (void)n;
    if (--g_arena.taken > 0) return;
    while (g_arena.last_block != nullptr) {
        double* before = *reinterpret_cast<double**>(g_arena.last_block);
        std::free(g_arena.last_block);
        g_arena.last_block = before;
    }
    g_arena = Arena{nullptr, nullptr, 0, 0};
}

}  // namespace tristim::store
