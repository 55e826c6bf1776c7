#include "text.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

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
        const double v = exponent < 0 ? m / detail::kExactPowers[-exponent] : m * detail::kExactPowers[exponent];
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
    for (std::string_view prefix : {"spectral", "spec", "nm", "r"}) {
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

namespace {

__extension__ typedef unsigned __int128 U128;

// 10^k for k = 0..22, in 128 bits (10^22 < 2^74).
struct Powers128 {
    U128 p[23];
    constexpr Powers128() : p() {
        p[0] = 1;
        for (int k = 1; k < 23; ++k) p[k] = p[k - 1] * 10;
    }
};
constexpr Powers128 kPowers128Table;
constexpr const U128* kPowers128 = kPowers128Table.p;

// 17 decimal digits of |v| (10^16 <= digits < 10^17) with v = digits * 10^(d - 16),
// rounded half to even as printf rounds; false where 128 bits do not hold the product.
bool Digits17(double v, uint64_t* digits, int* d) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0 || biased == 0x7FF) return false;  // zero, subnormal, not finite
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int e2 = biased - 1075;  // |v| = m * 2^e2
    if (e2 >= 0) return false;
    // log10 of 2^(e2 + 52), rounded down (78913 / 2^18 is log10 2 within 1e-6);
    // |v| lies below 2^(e2 + 53), so the decimal exponent is this or one more.
    int dd = ((e2 + 52) * 78913) >> 18;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int k = 16 - dd;  // digits = |v| * 10^k
        if (k < 0 || k > 22 || -e2 > 127) return false;
        const U128 product = static_cast<U128>(m) * kPowers128[k];
        const int shift = -e2;
        U128 q = product >> shift;
        const U128 rest = product & ((static_cast<U128>(1) << shift) - 1);
        const U128 half = static_cast<U128>(1) << (shift - 1);
        if (rest > half || (rest == half && (q & 1) != 0)) ++q;
        if (q >= 100000000000000000ULL) {
            ++dd;
            continue;
        }
        if (q < 10000000000000000ULL) {
            --dd;
            continue;
        }
        *digits = static_cast<uint64_t>(q);
        *d = dd;
        return true;
    }
    return false;
}

}  // namespace

int FormatG17(double v, char* out) {
    uint64_t digits = 0;
    int d = 0;
    if (!Digits17(v, &digits, &d) || d < -4 || d >= 17) return std::snprintf(out, 32, "%.17g", v);
    // Trailing zeros go; most numbers have none.
    int last = 16;  // the last digit kept
    for (uint64_t rest = digits; last > 0 && rest % 10 == 0; rest /= 10) --last;
    // Each digit is stored once, straight to its place: after the point when
    // d >= 0, after "0." and -d - 1 zeros when d < 0. (Digits gathered in a
    // buffer and copied on cost more: the wide reads of narrow stores stall.)
    char* p = out;
    *p = '-';
    p += std::signbit(v) ? 1 : 0;
    if (d < 0) std::memcpy(p, "0.000", 5);  // d is -1 to -4
    char* const base = d >= 0 ? p : p + 1 - d;
    const int point = d >= 0 ? d : 17;  // digits past this index move one place right
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    auto put = [&](int i, char c) { base[i + (i > point ? 1 : 0)] = c; };
    // Two halves in 32 bits: 9 digits, then 8.
    uint32_t high = static_cast<uint32_t>(digits / 100000000), low = static_cast<uint32_t>(digits % 100000000);
    for (int i = 15; i >= 9; i -= 2) {
        const uint32_t pair = low % 100;
        low /= 100;
        put(i, kPairs[2 * pair]);
        put(i + 1, kPairs[2 * pair + 1]);
    }
    for (int i = 7; i >= 1; i -= 2) {
        const uint32_t pair = high % 100;
        high /= 100;
        put(i, kPairs[2 * pair]);
        put(i + 1, kPairs[2 * pair + 1]);
    }
    put(0, static_cast<char>('0' + high));
    if (d >= 0) {
        base[d + 1] = '.';
        p += last > d ? last + 2 : d + 1;
    } else {
        p += 1 - d + last + 1;
    }
    return static_cast<int>(p - out);
}

int FormatShortest(double v, char* out) {
    const std::to_chars_result r = std::to_chars(out, out + 32, v);
    return static_cast<int>(r.ptr - out);
}

}  // namespace tristim::cli
