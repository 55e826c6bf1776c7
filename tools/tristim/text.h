// Text helpers shared by the file readers and the program: numbers in the C
// locale's notation, wavelength labels, and bytes made safe to show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tristim::cli {

enum class NumberRead {
    kOk,         // a finite double
    kUnderflow,  // a number too small to represent: *value is 0
    kOverflow,   // a number too large for a double
    kInvalid,    // not a number, or inf / nan
};

// The out-of-line parts of ScanNumber and ParseNumber (text.cpp): the cells
// the one-pass loop leaves, and std::from_chars.
NumberRead ParseNumberRare(std::string_view text, double* value);
NumberRead FromChars(const char* number, const char* end, bool negative, int magnitude, double* value);

// Powers of ten that doubles hold exactly.
inline constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The digits at p added to *mantissa (wrapping past 19 digits: the caller
// counts them); returns the end of the digits. kTerminated: a character that
// continues no number (a separator) lies before end, so only the characters
// are tested, two a step (a digit is no separator: the next one can be read).
template <bool kTerminated>
inline const char* ReadDigits(const char* p, const char* end, uint64_t* mantissa) {
    uint64_t m = *mantissa;
    unsigned d = 0;
    if (kTerminated) {
        unsigned next = 0;
        while ((d = static_cast<unsigned char>(p[0]) - unsigned{'0'}) < 10 &&
               (next = static_cast<unsigned char>(p[1]) - unsigned{'0'}) < 10) {
            m = m * 100 + d * 10 + next;
            p += 2;
        }
        if (d < 10) {
            m = m * 10 + d;
            ++p;
        }
    } else {
        for (; p != end && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10; ++p) m = m * 10 + d;
    }
    *mantissa = m;
    return p;
}

// The number at p, read in one pass over its characters: an optional sign,
// digits, a point, an exponent; at most 19 digits (leading zeros counted:
// they add nothing to the integer) and 4 exponent digits. kTerminated: as
// for ReadDigits. Returns the end of the number's text, where the caller
// checks what follows, with *value; nullptr for any other text (no digits,
// longer numbers, a value out of range), which ParseNumberRare reads.
template <bool kTerminated = false>
inline const char* ScanNumber(const char* p, const char* end, double* value) {
    const auto more = [end](const char* q) { return kTerminated || q != end; };
    bool negative = false;
    if (more(p) && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* const number = negative ? p - 1 : p;  // from_chars takes '-' but not '+'
    const char* const first = p;
    uint64_t mantissa = 0;
    p = ReadDigits<kTerminated>(p, end, &mantissa);
    ptrdiff_t digits = p - first;
    int exponent = 0;
    if (more(p) && *p == '.') {
        const char* const fraction = ++p;
        p = ReadDigits<kTerminated>(p, end, &mantissa);
        exponent = -static_cast<int>(p - fraction);
        digits += p - fraction;
    }
    if (static_cast<size_t>(digits - 1) >= 19) return nullptr;  // no digit, or more than 64 bits hold
    if (more(p) && (*p | 0x20) == 'e') {
        ++p;
        bool exponent_negative = false;
        if (more(p) && (*p == '+' || *p == '-')) exponent_negative = *p++ == '-';
        const char* const exponent_digits = p;
        unsigned e = 0;  // wraps where longer than 4 digits, which are refused
        for (unsigned d = 0; more(p) && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10; ++p)
            e = e * 10 + d;
        if (p == exponent_digits || p - exponent_digits > 4) return nullptr;
        exponent += exponent_negative ? -static_cast<int>(e) : static_cast<int>(e);
    } else if (digits <= 15) {
        // Below 10^15 < 2^53 and a power of ten of at most 15: both exact, so
        // the one division rounds correctly (0 too, and -0 where negative).
        const double v = static_cast<double>(mantissa) / kExactPowers[-exponent];
        *value = negative ? -v : v;
        return p;
    }
    if (mantissa == 0) {
        *value = negative ? -0.0 : 0.0;
        return p;
    }
    // Both factors exact, so one division or multiplication rounds correctly.
    if (mantissa <= (uint64_t{1} << 53) && exponent >= -22 && exponent <= 22) {
        const double m = static_cast<double>(mantissa);
        const double v = exponent < 0 ? m / kExactPowers[-exponent] : m * kExactPowers[exponent];
        *value = negative ? -v : v;
        return p;
    }
    return FromChars(number, p, negative, 0, value) == NumberRead::kOk ? p : nullptr;
}

// A decimal number such as "-12", "+0.5", ".25", "1e-3", filling the whole of
// text. The C locale's notation whatever the process locale; inf, nan and
// hex are refused. The result is the correctly rounded double: one exact
// multiplication or division where the digits fit in 53 bits and the power
// of ten is within 10^22 (Clinger's exact case), std::from_chars otherwise.
inline NumberRead ParseNumber(std::string_view text, double* value) {
    const char* const end = text.data() + text.size();
    double v = 0;
    const char* const stop = ScanNumber(text.data(), end, &v);
    if (stop == nullptr) return ParseNumberRare(text, value);
    if (stop != end) return NumberRead::kInvalid;
    *value = v;
    return NumberRead::kOk;
}

// A spectral column label naming a wavelength in nm: "380", "380nm",
// "380 nm", "nm380", "R380", "SPEC_380", "SPECTRAL_380" (prefixes in any
// case, "_" or "-" after a prefix allowed, decimals allowed), from 100 to
// 3000 nm. Returns false for anything else.
bool ParseWavelengthLabel(std::string_view text, double* nm);

// s without the characters of `chars` at either end.
std::string_view Trim(std::string_view s, std::string_view chars = " \t");

// s with ASCII capitals made small (names and labels are ASCII).
std::string Lower(std::string_view s);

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
// results take (1e-4 to 2^53); std::to_chars for the rest.
constexpr int kFormatG17Room = 48;
int FormatG17(double v, char* out);

// A separator and FormatG17 of each of v[0..n) (",v0,v1" for ','), written
// to out, which must hold 25 * n + kFormatG17Room bytes. Returns the end.
char* FormatG17Cells(const double* v, size_t n, char separator, char* out);

}  // namespace tristim::cli
