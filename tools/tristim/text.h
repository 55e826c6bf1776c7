// Text helpers shared by the file readers and the program: numbers in the C
// locale's notation, wavelength labels, and bytes made safe to show.
#pragma once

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

// A spectral column label naming a wavelength in nm: "380", "380nm",
// "380 nm", "nm380", "R380", "SPEC_380", "SPECTRAL_380", "S380", "W380"
// (prefixes in any case, "_" or "-" after a prefix allowed, decimals
// allowed). Returns false for anything else.
bool ParseWavelengthLabel(std::string_view text, double* nm);

// The text as it may appear in a message: printable UTF-8 as it is, every
// other byte (control characters, bytes that are not UTF-8) as \xHH.
std::string Shown(std::string_view text);

// The shortest decimal that reads back as v (std::to_chars), written to out.
// Returns the number of characters (at most 24).
int FormatShortest(double v, char* out);

}  // namespace tristim::cli
