// The readers' and the program's number text: "%.17g" written word-wide
// against the C library's printf, on the values results take, the edges of
// the decimal exponents where the digit count turns, and values printf
// writes itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "text.h"

namespace tristim::cli {
namespace {

std::string G17(double v) {
    char buf[kFormatG17Room];
    return std::string(buf, static_cast<size_t>(FormatG17(v, buf)));
}

std::string Printf(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// A small deterministic generator (SplitMix64): the same values every run.
uint64_t Next(uint64_t* state) {
    uint64_t z = (*state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

TEST(FormatG17, WritesWhatPrintfWritesAtTheEdges) {
    const double cases[] = {0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 95.047, 100.0, 108.883, 1e-4, 1e-5, 9.9999999999999991e-5,
                            0.31272661468101204, 1e15, 1e16, 1e17, 123456789012345.67, 9007199254740992.0,
                            4.9406564584124654e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                            INFINITY, -INFINITY, NAN};
    for (const double v : cases) EXPECT_EQ(G17(v), Printf(v)) << Printf(v);
    // Both sides of every power of ten the fast path meets: the digit count
    // and the place of the point turn there.
    for (int k = -6; k <= 18; ++k) {
        double v = std::pow(10.0, k);
        for (int step = 0; step < 4; ++step) v = std::nextafter(v, 0.0);
        for (int step = 0; step < 8; ++step, v = std::nextafter(v, INFINITY)) {
            EXPECT_EQ(G17(v), Printf(v)) << Printf(v);
            EXPECT_EQ(G17(-v), Printf(-v)) << Printf(-v);
        }
    }
}

TEST(FormatG17, WritesWhatPrintfWritesForManyValues) {
    uint64_t state = 2026;
    int differ = 0;
    for (int i = 0; i < 300000 && differ < 10; ++i) {
        const uint64_t r = Next(&state);
        double any = 0;  // any bit pattern
        std::memcpy(&any, &r, sizeof any);
        // Results' range: 10^-5 to 10^17, both signs; and 4-decimal values.
        const double scaled = std::ldexp(static_cast<double>(r >> 11), -53) * std::pow(10.0, static_cast<int>(r % 23) - 5);
        const double decimals = static_cast<double>(r % 100000000) / 10000 * ((r >> 40) % 2 ? 1 : -1);
        for (const double v : {any, scaled, decimals, -scaled}) {
            if (G17(v) == Printf(v)) continue;
            ADD_FAILURE() << G17(v) << " but printf writes " << Printf(v);
            ++differ;
        }
    }
}

}  // namespace
}  // namespace tristim::cli
