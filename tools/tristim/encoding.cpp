#include "encoding.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "text.h"

namespace tristim::cli {
namespace {

// The first bytes in hex, as a message's evidence.
std::string FirstBytes(std::string_view bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size() && i < 8; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%s%02X", i == 0 ? "" : " ", static_cast<unsigned char>(bytes[i]));
        out += hex;
    }
    return out;
}

void AppendUtf8(uint32_t c, std::string* out) {
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | (c >> 6));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += static_cast<char>(0xE0 | (c >> 12));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (c >> 18));
        *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 after its byte-order mark to UTF-8; false, with the byte where it
// breaks, for an odd byte or a surrogate without its pair.
bool Utf16ToUtf8(std::string_view units, bool big_endian, std::string* out, size_t* broken_at) {
    const auto* b = reinterpret_cast<const unsigned char*>(units.data());
    const auto unit = [&](size_t i) -> uint32_t {
        return big_endian ? (uint32_t{b[i]} << 8) | b[i + 1] : b[i] | (uint32_t{b[i + 1]} << 8);
    };
    out->clear();
    out->reserve(units.size() / 2 * 3 / 2);  // ASCII takes half the bytes; the rest at most 3 for 2
    for (size_t i = 0; i < units.size(); i += 2) {
        *broken_at = i;
        if (i + 1 == units.size()) return false;
        uint32_t c = unit(i);
        if (c >= 0xDC00 && c <= 0xDFFF) return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 3 >= units.size()) return false;
            const uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        AppendUtf8(c, out);
    }
    return true;
}

// Which of every 4 bytes at the start are NUL (three times in four at
// least: a character beyond Latin-1 is not), bit i for byte i of 4, over the
// first 64 bytes (whole groups of 4, or of 2 in a shorter text). 0 where
// none is: text that has no NUL near its start is no UTF-16 or UTF-32 of the
// characters a measurement file starts with.
unsigned NulPattern(std::string_view bytes) {
    const size_t n = bytes.size() < 64 ? bytes.size() : 64;
    if (std::memchr(bytes.data(), '\0', n) == nullptr) return 0;
    const size_t group = n >= 4 ? 4 : 2;
    size_t nul[4] = {0, 0, 0, 0}, groups = 0;
    for (size_t i = 0; i + group <= n; i += group, ++groups)
        for (size_t k = 0; k < group; ++k) nul[k] += bytes[i + k] == '\0';
    unsigned pattern = 0;
    for (size_t k = 0; k < 4; ++k)
        if (groups > 0 && 4 * nul[k % group] >= 3 * groups) pattern |= 1u << k;
    return pattern;
}

}  // namespace

bool DecodeInput(std::string_view bytes, const std::string& shown_path, std::string* converted,
                 std::string_view* text, std::string* error) {
    *text = bytes;
    const auto starts = [&](std::string_view mark) { return bytes.compare(0, mark.size(), mark) == 0; };
    const auto refuse = [&](const std::string& what, const std::string& evidence) {
        *error = Shown(shown_path) + ": " + what + " (" + evidence + ": " + FirstBytes(bytes) +
                 "); save it as UTF-8, or as UTF-16 with its byte-order mark";
        return false;
    };
    using namespace std::string_view_literals;
    if (starts("\xFF\xFE\0\0"sv) || starts("\0\0\xFE\xFF"sv))
        return refuse("the text is UTF-32, which is not read", "its byte-order mark");
    const bool little = starts("\xFF\xFE"), big = starts("\xFE\xFF");
    if (little || big) {
        size_t broken_at = 0;
        if (!Utf16ToUtf8(bytes.substr(2), big, converted, &broken_at)) {
            *error = Shown(shown_path) + ": the text is UTF-16 (byte-order mark " + FirstBytes(bytes.substr(0, 2)) +
                     ") but does not decode at byte " + std::to_string(broken_at + 2) +
                     " (an odd byte at the end, or half of a surrogate pair)";
            return false;
        }
        *text = *converted;
        return true;
    }
    switch (NulPattern(bytes)) {
    case 0xE:  // bytes 1, 2, 3 of every 4
    case 0x7:  // bytes 0, 1, 2
        return refuse("the text is UTF-32, which is not read", "three bytes of every four are NUL");
    case 0xA:  // every odd byte
        return refuse("the text looks like UTF-16 (little-endian) without a byte-order mark",
                      "every second byte is NUL");
    case 0x5:  // every even byte
        return refuse("the text looks like UTF-16 (big-endian) without a byte-order mark", "every second byte is NUL");
    default:
        return true;
    }
}

}  // namespace tristim::cli
