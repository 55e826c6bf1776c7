// The readers behind ReadSpectra, one per family of layouts.
#pragma once

#include <string>
#include <string_view>

#include "spectra.h"

namespace tristim::cli {

// CSV or tab-separated text, either orientation. text.data()[text.size()]
// must be a NUL (see ReadSpectra).
bool ReadDelimited(std::string_view text, const ReadOptions& options, Spectra* out, std::string* error);

// Whether text looks like CGATS: a first line of one identifier and a
// BEGIN_DATA_FORMAT line.
bool LooksLikeCgats(std::string_view text);

// CGATS text through Little CMS's IT8 parser.
bool ReadCgats(std::string_view text, const ReadOptions& options, Spectra* out, std::string* error);

}  // namespace tristim::cli
