// What the program asks the tristim library, through its public header only:
// display names of observer and illuminant ids, and weight sets copied out of
// the library at a pitch.
#pragma once

#include <cstdint>
#include <string>

#include "colorimetry.h"

namespace tristim::cli {

// Names as a colour scientist writes them ("CIE 1931 2°", "D65"). Illuminant
// 11 holds the tables of a three-band lamp at pitch 10 and sets derived from
// the CIE F12 spectrum at pitch 1, so its name depends on the pitch.
std::string ObserverName(int id);
std::string IlluminantName(int id, int pitch);

// The name with its id, for headers and messages: "D65 (id 4)", and the name
// alone where it carries the id already ("three-band lamp (id 11)").
std::string ObserverLabel(int id);
std::string IlluminantLabel(int id, int pitch);

// "1931" or "2deg" -> 1, "1964" or "10deg" -> 2 (case-insensitive; "°" may
// replace "deg"). Returns 0 for anything else.
int ParseObserverName(const std::string& text);

// An illuminant name of the built-in range (A, D65, F12, LED-B1, ...; case
// insensitive) -> its id. Returns 0 for anything else.
int ParseIlluminantName(const std::string& text);

// The number of values per channel of the library's weight sets at pitch:
// 43 at 10 nm, 421 at 1 nm (both from 360 to 780 nm); 0 at any other pitch.
int WeightCount(int pitch);

enum class FetchResult { kOk, kMissing, kUnstable };

// Copies the weight set and white point of (observer, illuminant, pitch) into
// *out. kMissing when the library has none; kUnstable when the shared current
// pitch kept changing under the queries (another process moving it).
FetchResult FetchWeightSet(int observer, int illuminant, int pitch, WeightSet* out);

// The white point of (observer, illuminant) at pitch (10 or 1), or false.
bool FetchWhitePoint(int observer, int illuminant, int pitch, Xyz* out);

// Initialize, then the "C" locale again (Initialize leaves the environment's
// locale in force, whose decimal comma would change every number printed).
// Returns the result of Initialize.
bool StartLibrary();

// The current pitch is one value for every process of this user that has the
// library loaded, and Initialize sets it to 10 for all of them. StartLibrary
// remembers what was there before; this puts it back, unless another process
// has set a pitch of its own since this program last set one.
void RestoreSharedPitch();

}  // namespace tristim::cli
