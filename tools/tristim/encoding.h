// The character encoding of an input: the readers take UTF-8 (or ASCII);
// UTF-16 with a byte-order mark, as a spreadsheet's "Unicode text" export
// writes it, is converted first. Other input is taken as it is, at the cost
// of a look at its first bytes.
#pragma once

#include <string>
#include <string_view>

namespace tristim::cli {

// The text the readers take of bytes: UTF-16 (either byte order) with its
// byte-order mark converted to UTF-8 in *converted, which *text then views
// (its NUL after the last byte included); other bytes as they are. UTF-16
// without a byte-order mark and UTF-32 are refused, as is UTF-16 that does
// not decode: *error then starts with shown_path (as Shown gives it) and says
// which, with the first bytes as evidence.
bool DecodeInput(std::string_view bytes, const std::string& shown_path, std::string* converted,
                 std::string_view* text, std::string* error);

}  // namespace tristim::cli
