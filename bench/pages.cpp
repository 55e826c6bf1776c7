// bench_pages: the 4 KiB pages that hold the stores' values after a first
// Initialize, against the pages it first-touched: "first_touched holding_values".
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <set>

#include "include/tristim.h"
#include "store/ids.h"
#include "store/illuminant_store.h"
#include "store/observer_store.h"
#include "store/weight_store.h"

namespace {

using namespace tristim;

// The count is cumulative for the whole process, so only the difference between two readings is
// meaningful.
long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The pages of values [0, n) of an array.
void AddPages(std::set<uintptr_t>& pages, const double* values, size_t n) {
    // Without this, n - 1 would wrap around for an empty array.
    if (n == 0) return;
    // Dividing an address by 4096 gives its page number: 43 doubles starting at address 4000 end
    // with the one at 4336, so pages 0 and 1 are added. The set counts a page shared by several
    // arrays once.
    const auto first = reinterpret_cast<uintptr_t>(values) / 4096;
    const auto last = reinterpret_cast<uintptr_t>(values + n - 1) / 4096;
    for (uintptr_t p = first; p <= last; ++p) pages.insert(p);
}

}  // namespace

int main() {
    const long before = MinorFaults();
    if (Initialize("") != 1) return 1;
    // Read before the set is built, whose own allocations could fault too. The difference covers
    // all minor faults during Initialize, not just those on stored values.
    const long touched = MinorFaults() - before;
    std::set<uintptr_t> pages;
    for (const store::WeightSet* s = store::WeightStore().head; s != nullptr; s = s->next)
        for (const auto& c : s->channels) AddPages(pages, c.data(), static_cast<size_t>(s->count));
    for (const store::CmfSet* s = store::ObserverStore().head; s != nullptr; s = s->next)
        for (const auto& c : s->channels) AddPages(pages, c.data(), static_cast<size_t>(s->count));
    for (const store::IlluminantSpd* s = store::IlluminantStore().head; s != nullptr; s = s->next)
        AddPages(pages, s->values.data(),
                 static_cast<size_t>(store::ValueCount(s->first_wavelength, s->last_wavelength, s->step)));
    std::printf("%ld %zu\n", touched, pages.size());
    return 0;
}
