#include "store/arena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tristim::store {
namespace {

// Arrays handed out and not given back.
size_t g_taken = 0;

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

// Large arrays come from the system as fresh zero pages, which calloc does
// not clear; small ones share pages with what the heap holds besides.
double* TakeFromHeap(size_t n) {
    auto* values = static_cast<double*>(std::calloc(n, sizeof(double)));
    if (values == nullptr) throw std::bad_alloc();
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
        values = TakeFromHeap(n);
    }
    ++g_taken;
    if (g_record != nullptr) g_record->push_back({values, n});
    return values;
}

void GiveBackDoubles(double* values, size_t n) {
    (void)n;
    --g_taken;
    // The image's arrays are the library's own memory.
    if (!InImage(values)) std::free(values);
}

void WriteValues(double* dst, const double* src, size_t n) {
    if (n == 0 || dst == src || (g_image.in_use && InImage(dst))) return;
    // The image's pages are the library's own until written: a store of the
    // values they hold (a second Initialize) leaves them so.
    if (InImage(dst) && std::memcmp(dst, src, n * sizeof(double)) == 0) return;
    std::memmove(dst, src, n * sizeof(double));
}

bool UseArenaImage(const ArenaImage& image) {
    if (g_image.used || g_taken > 0 || image.takes == 0) return false;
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
