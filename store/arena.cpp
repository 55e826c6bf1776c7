#include "store/arena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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

// The start-up image: in use between UseArenaImage and EndArenaImage while
// the takes follow its sequence; used at most once per process.
struct ImageState {
    ArenaImage image;
    double* next;        // where the next take of the sequence lands
    size_t next_take;    // its index in image.sizes
    bool in_use;         // until EndArenaImage or a take off the sequence
    bool used;
};
ImageState g_image{{nullptr, nullptr, 0}, nullptr, 0, false, false};

std::vector<Take>* g_record = nullptr;

// Whether p lies in an array handed out from the image.
bool InImage(const double* p) {
    return g_image.used && p >= g_image.image.values && p < g_image.next;
}

double* TakeFromBlocks(size_t n) {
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
    return values;
}

}  // namespace

double* TakeZeroedDoubles(size_t n) {
    double* values = nullptr;
    if (g_image.in_use && g_image.next_take < g_image.image.takes && g_image.image.sizes[g_image.next_take] == n) {
        values = g_image.next;
        g_image.next += n;
        ++g_image.next_take;
    } else {
        // Off the sequence: start-up goes another way than the image's, so
        // none of its arrays is handed out any more and every write lands.
        g_image.in_use = false;
        values = TakeFromBlocks(n);
    }
    ++g_arena.taken;
    if (g_record != nullptr) g_record->push_back({values, n});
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

void WriteValues(double* dst, const double* src, size_t n) {
    if (n == 0 || dst == src || (g_image.in_use && InImage(dst))) return;
    // The image's pages are the library's own until written: a store of the
    // values they hold (a second Initialize) leaves them so.
    if (InImage(dst) && std::memcmp(dst, src, n * sizeof(double)) == 0) return;
    std::memmove(dst, src, n * sizeof(double));
}

bool UseArenaImage(const ArenaImage& image) {
    if (g_image.used || g_arena.taken > 0 || image.takes == 0) return false;
    g_image = ImageState{image, image.values, 0, true, true};
    return true;
}

const double* ImageArrayAhead(size_t k) {
    if (!g_image.in_use) return nullptr;
    const double* p = g_image.next;
    for (size_t t = g_image.next_take; t < g_image.image.takes; ++t, --k) {
        if (k == 0) return p;
        p += g_image.image.sizes[t];
    }
    return nullptr;
}

void EndArenaImage() { g_image.in_use = false; }

void RecordTakes(std::vector<Take>* takes) { g_record = takes; }

}  // namespace tristim::store
