#include "text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tristim::cli {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != prefix[i]) return false;
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Powers of ten that doubles hold exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

NumberRead ParseNumber(std::string_view text, double* value) {
    const char* p = text.data();
    const char* const end = p + text.size();
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* const number = negative ? p - 1 : p;  // from_chars takes '-' but not '+'

    // Syntax, and the leading digits as an integer: value = mantissa * 10^exponent.
    uint64_t mantissa = 0;
    int digits = 0;     // significant digits in mantissa
    int exponent = 0;
    bool any = false, truncated = false;
    for (; p != end && IsDigit(*p); ++p) {
        any = true;
        if (mantissa == 0 && *p == '0') continue;
        if (digits < 19) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            ++digits;
        } else {
            ++exponent;
            truncated |= *p != '0';
        }
    }
    if (p != end && *p == '.') {
        for (++p; p != end && IsDigit(*p); ++p) {
            any = true;
            if (mantissa == 0 && *p == '0') {
                --exponent;
            } else if (digits < 19) {
                mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
                ++digits;
                --exponent;
            } else {
                truncated |= *p != '0';
            }
        }
    }
    if (!any) return NumberRead::kInvalid;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool exponent_negative = false;
        if (p != end && (*p == '+' || *p == '-')) exponent_negative = *p++ == '-';
        if (p == end || !IsDigit(*p)) return NumberRead::kInvalid;
        int e = 0;
        for (; p != end && IsDigit(*p); ++p) e = e < 100000 ? e * 10 + (*p - '0') : e;
        exponent += exponent_negative ? -e : e;
    }
    if (p != end) return NumberRead::kInvalid;

    if (mantissa == 0) {
        *value = negative ? -0.0 : 0.0;
        return NumberRead::kOk;
    }
    // Both factors exact, so one division or multiplication rounds correctly.
    if (!truncated && mantissa <= (uint64_t{1} << 53) && exponent >= -22 && exponent <= 22) {
        const double m = static_cast<double>(mantissa);
        const double v = exponent < 0 ? m / kExactPowers[-exponent] : m * kExactPowers[exponent];
        *value = negative ? -v : v;
        return NumberRead::kOk;
    }
    double v = 0;
    const std::from_chars_result r = std::from_chars(number, end, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        if (exponent + digits <= 0) {  // below 1: too small, not too large
            *value = negative ? -0.0 : 0.0;
            return NumberRead::kUnderflow;
        }
        return NumberRead::kOverflow;
    }
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return NumberRead::kInvalid;
    *value = v;
    return NumberRead::kOk;
}

bool ParseWavelengthLabel(std::string_view text, double* nm) {
    std::string_view t = Trim(text);
    for (std::string_view prefix : {"spectral", "spec", "nm", "r", "s", "w"}) {
        if (!StartsWithNoCase(t, prefix)) continue;
        t.remove_prefix(prefix.size());
        if (!t.empty() && (t.front() == '_' || t.front() == '-')) t.remove_prefix(1);
        break;
    }
    if (t.empty() || !IsDigit(t.front())) return false;
    size_t n = 0;
    while (n < t.size() && (IsDigit(t[n]) || t[n] == '.')) ++n;
    std::string_view rest = Trim(t.substr(n));
    if (!rest.empty() && !(rest.size() == 2 && StartsWithNoCase(rest, "nm"))) return false;
    double v = 0;
    if (ParseNumber(t.substr(0, n), &v) != NumberRead::kOk) return false;
    // Sample names such as "R1" or "S2" are not wavelengths: spectral columns
    // of reflectance data lie between the ultraviolet and the near infrared.
    if (v < 100 || v > 3000) return false;
    *nm = v;
    return true;
}

std::string Shown(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned char c) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        out += buf;
    };
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A well-formed UTF-8 sequence of a printable character (no C1 controls,
        // no surrogates, no overlong forms) is kept as it is.
        size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        bool ok = len != 0 && i + len <= n;
        uint32_t cp = len == 2 ? c & 0x1Fu : len == 3 ? c & 0x0Fu : c & 0x07u;
        for (size_t k = 1; ok && k < len; ++k) {
            ok = (s[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (s[i + k] & 0x3Fu);
        }
        ok = ok && cp >= 0xA0 && !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF &&
             !(len == 3 && cp < 0x800) && !(len == 4 && cp < 0x10000);
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            escape(c);
            ++i;
        }
    }
    return out;
}

int FormatShortest(double v, char* out) {
    const std::to_chars_result r = std::to_chars(out, out + 32, v);
    return static_cast<int>(r.ptr - out);
}

}  // namespace tristim::cli
