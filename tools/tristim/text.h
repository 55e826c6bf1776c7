// Text helpers shared by the file readers and the program: numbers in the C
// locale's notation, wavelength labels, and bytes made safe to show.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tristim::cli {

enum class NumberRead {
    kOk,         // a finite double
    kUnderflow,  // a number too small to represent: *value is 0
    kOverflow,   // a number too large for a double
    kInvalid,    // not a number, or inf / nan
};

// A decimal number such as "-12", "+0.5", ".25", "1e-3", filling the whole of
// text. The C locale's notation whatever the process locale; the result is
// the correctly rounded double (short decimals take an exact fast path).
NumberRead ParseNumber(std::string_view text, double* value);

namespace detail {
// Powers of ten that doubles hold exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
}  // namespace detail

// ParseNumber for the cells of big files: the common case (digits and a point,
// at most 19 digits) here, everything else by ParseNumber. Same results.
inline NumberRead ParseCell(const char* p, const char* end, double* value) {
    const char* q = p;
    unsigned long long m = 0;
    while (q != end && static_cast<unsigned>(*q - '0') < 10) m = m * 10 + static_cast<unsigned>(*q++ - '0');
    const long whole = static_cast<long>(q - p);
    long fraction = 0;
    if (q != end && *q == '.') {
        const char* f = ++q;
        while (q != end && static_cast<unsigned>(*q - '0') < 10) m = m * 10 + static_cast<unsigned>(*q++ - '0');
        fraction = static_cast<long>(q - f);
    }
    // Both factors exact, so the division rounds correctly.
    if (q == end && whole + fraction > 0 && whole + fraction <= 19 && m <= (1ULL << 53)) {
        *value = static_cast<double>(m) / detail::kExactPowers[fraction];
        return NumberRead::kOk;
    }
    return ParseNumber(std::string_view(p, static_cast<size_t>(end - p)), value);
}

// A spectral column label naming a wavelength in nm: "380", "380nm",
// "380 nm", "nm380", "R380", "SPEC_380", "SPECTRAL_380" (prefixes in any
// case, "_" or "-" after a prefix allowed, decimals allowed), from 100 to
// 3000 nm. Returns false for anything else.
bool ParseWavelengthLabel(std::string_view text, double* nm);

// The text as it may appear in a message: printable UTF-8 as it is, every
// other byte (control characters, bytes that are not UTF-8) as \xHH.
std::string Shown(std::string_view text);

// The shortest decimal that reads back as v (std::to_chars), written to out.
// Returns the number of characters (at most 24).
int FormatShortest(double v, char* out);

// v as printf's "%.17g" writes it (every digit that tells doubles apart,
// correctly rounded, trailing zeros dropped), written to out, which must hold
// kFormatG17Room bytes (past the characters it leaves scratch). Returns the
// number of characters (at most 24). Exact 128-bit arithmetic for the values
// results take (1e-4 to 2^53); printf for the rest.
constexpr int kFormatG17Room = 48;
int FormatG17(double v, char* out);

// A separator and FormatG17 of each of v[0..n) (",v0,v1" for ','), written
// to out, which must hold 25 * n + kFormatG17Room bytes. Returns the end.
char* FormatG17Cells(const double* v, size_t n, char separator, char* out);

}  // namespace tristim::cli
