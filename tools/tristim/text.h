// Text helpers shared by the file readers and the program: wavelength labels,
// trimming and case, and bytes made safe to show.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tristim::cli {

// A spectral column label naming a wavelength in nm: "380", "380nm",
// "380 nm", "nm380", "R380", "SPEC_380", "SPECTRAL_380" (prefixes in any
// case, "_" or "-" after a prefix allowed, decimals allowed), from 100 to
// 3000 nm. Returns false for anything else.
bool ParseWavelengthLabel(std::string_view text, double* nm);

// A wavelength in nm as data may give it (a row's, a CGATS field's): above 0
// and below 100,000 nm. Beyond, it serves no colorimetry, and its intervals
// would overflow the interpolation.
inline bool InWavelengthRange(double nm) { return nm > 0 && nm < 100000; }
constexpr const char* kWavelengthRange = "above 0 and below 100000 nm";

// s without the characters of `chars` at either end.
std::string_view Trim(std::string_view s, std::string_view chars = " \t");

// s with ASCII capitals made small (names and labels are ASCII).
std::string Lower(std::string_view s);

// The text as it may appear in a message: printable UTF-8 as it is, every
// other byte (control characters, bytes that are not UTF-8) as \xHH.
std::string Shown(std::string_view text);

// A cell of a file as a message quotes it: Shown of its first kQuotedBytes
// bytes (never half a UTF-8 sequence), followed by "…" where cut, so that a
// huge cell gives a short message.
constexpr size_t kQuotedBytes = 80;
std::string ShownCell(std::string_view cell);

}  // namespace tristim::cli
