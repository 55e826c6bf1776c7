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
// text. The C locale's notation whatever the process locale; inf, nan and
// hex are refused. The result is the correctly rounded double: one exact
// multiplication or division where the digits fit in 53 bits and the power
// of ten is within 10^22 (Clinger's exact case), std::from_chars otherwise.
NumberRead ParseNumber(std::string_view text, double* value);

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
