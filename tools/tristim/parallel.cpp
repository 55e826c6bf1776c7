#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace tristim::cli {
void RunParts(int threads, size_t parts, const std::function<void(size_t)>& part) {
    const size_t n = threads < 1 ? 1 : std::min(static_cast<size_t>(threads), parts);
    if (n <= 1) {
        for (size_t i = 0; i < parts; ++i) part(i);
        return;
    }
    std::atomic<size_t> next{0};
    const auto work = [&]() {
        for (size_t i; (i = next.fetch_add(1)) < parts;) part(i);
    };
    std::vector<std::thread> pool;
    pool.reserve(n - 1);
    for (size_t t = 1; t < n; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
}

size_t SamplesPerPart(size_t usual) {
    const char* given = std::getenv("TRISTIM_PART_SAMPLES");
    const long long n = given != nullptr ? std::atoll(given) : 0;
    return n > 0 ? static_cast<size_t>(n) : usual;
}

}  // namespace tristim::cli
