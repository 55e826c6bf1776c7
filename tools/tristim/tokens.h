// The tokeniser of CSV, tab-separated and CGATS text: lines without their
// line ends, the cells of a line, quoted or bare, one at a time, and a CGATS
// line's words.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "text.h"

namespace tristim::cli {

// One line of the file at a time, without copying. A line ends at LF, CRLF
// or a CR alone (some instruments' exports end lines so, and a file may mix
// them). The searches for LF and for CR each go ahead of the line and are
// kept from call to call: a file of CR line ends is not searched to its end
// for an LF at every line, nor one of LF line ends for a CR at the first.
struct Lines {
    std::string_view text;
    size_t pos = 0;
    int number = 0;
    size_t lf_end = 0;    // 1 + the position of the first LF at or after pos; 0: not looked for
    size_t cr_clear = 0;  // where at or after pos: [pos, cr_clear) holds no CR

    bool Next(std::string_view* line) {
        if (pos >= text.size()) return false;
        const char* const start = text.data() + pos;
        if (lf_end <= pos) {
            const void* lf = std::memchr(start, '\n', text.size() - pos);
            lf_end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text.data()) + 1 : text.size() + 1;
        }
        const size_t end = lf_end - 1;  // the LF, or the end of the text
        if (cr_clear < pos) cr_clear = pos;
        while (cr_clear < end && text[cr_clear] != '\r') {
            constexpr size_t kAhead = 64 * 1024;  // a CR search's stretch beyond the line, at most
            const size_t stop = std::min(text.size(), std::max(end, cr_clear + kAhead));
            const void* cr = std::memchr(text.data() + cr_clear, '\r', stop - cr_clear);
            cr_clear = cr ? static_cast<size_t>(static_cast<const char*>(cr) - text.data()) : stop;
        }
        size_t len = end - pos;
        size_t skip = 1;  // the line end's bytes
        if (cr_clear < end) {  // a CR ends the line, with the LF after it a CRLF
            len = cr_clear - pos;
            skip = cr_clear + 1 < text.size() && text[cr_clear + 1] == '\n' ? 2 : 1;
        }
        pos += len + skip;
        ++number;
        *line = std::string_view(start, len);
        return true;
    }
};

// The cells of one line, one at a time, so that a line with more cells than
// the header is refused at the first cell too many.
struct Cells {
    Cells(std::string_view l, char sep) : line(l), separator(sep) {}
    std::string_view line;
    char separator;
    size_t pos = 0;
    bool done = false;
    std::string unquoted;  // a quoted cell with "" inside, undoubled
    bool bad_quote = false;

    bool Next(std::string_view* cell) {
        if (done) return false;
        // The common case: a bare cell, no spaces or quotes around it.
        const char* const begin = line.data() + pos;
        const char* const line_end = line.data() + line.size();
        if (begin != line_end && *begin != ' ' && *begin != '"' && *begin != '\t') {
            const char* q = begin;
            while (q != line_end && *q != separator) ++q;
            if (q == begin || (q[-1] != ' ' && q[-1] != '\t')) {
                *cell = std::string_view(begin, static_cast<size_t>(q - begin));
                done = q == line_end;
                pos = static_cast<size_t>(q - line.data()) + 1;
                return true;
            }
        }
        size_t p = pos;
        while (p < line.size() && line[p] == ' ') ++p;
        if (p < line.size() && line[p] == '"') {
            // Quoted: up to the closing quote, then spaces, then the separator.
            unquoted.clear();
            size_t q = p + 1;
            bool doubled = false;
            for (;; ++q) {
                if (q >= line.size()) {
                    bad_quote = true;
                    return false;
                }
                if (line[q] != '"') continue;
                if (q + 1 < line.size() && line[q + 1] == '"') {
                    doubled = true;
                    ++q;
                    continue;
                }
                break;
            }
            std::string_view inner = line.substr(p + 1, q - p - 1);
            if (doubled) {
                for (size_t i = 0; i < inner.size(); ++i) {
                    unquoted += inner[i];
                    if (inner[i] == '"') ++i;
                }
                inner = unquoted;
            }
            size_t r = q + 1;
            while (r < line.size() && (line[r] == ' ' || (line[r] == '\t' && separator != '\t'))) ++r;
            if (r < line.size() && line[r] != separator) {
                bad_quote = true;
                return false;
            }
            done = r >= line.size();
            pos = r + 1;
            *cell = inner;
            return true;
        }
        const void* sep = std::memchr(line.data() + pos, separator, line.size() - pos);
        const size_t end = sep ? static_cast<size_t>(static_cast<const char*>(sep) - line.data()) : line.size();
        *cell = Trim(line.substr(pos, end - pos));
        done = sep == nullptr;
        pos = end + 1;
        return true;
    }
};

// The words of a CGATS line, one at a time: bare ones end at a space or tab,
// quoted ones ("...", no quote inside) at their quote; a '#' outside quotes
// starts a comment that ends the line. A quote left open sets bad_quote.
struct Words {
    explicit Words(std::string_view l) : line(l) {}
    std::string_view line;
    size_t pos = 0;
    bool bad_quote = false;

    // The word, and whether it was quoted.
    bool Next(std::string_view* word, bool* quoted = nullptr) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        if (pos >= line.size() || line[pos] == '#') return false;
        const bool q = line[pos] == '"';
        if (quoted != nullptr) *quoted = q;
        if (q) {
            const size_t close = line.find('"', pos + 1);
            if (close == std::string_view::npos) {
                bad_quote = true;
                return false;
            }
            *word = line.substr(pos + 1, close - pos - 1);
            pos = close + 1;
            return true;
        }
        const size_t start = pos;
        while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
        *word = line.substr(start, pos - start);
        return true;
    }
    // What is left of the line after the words read.
    std::string_view Rest() const { return line.substr(pos); }
};

// The values of a row of bare numbers (no spaces or quotes around them), one
// separator between them, count of them and nothing else, into out, and the
// largest of them (the first of equals) into *largest. False for any other
// row, which the general path then reads (or refuses where it goes wrong).
// The byte after the row must continue no number (a line's '\r' or '\n', or
// the text's closing NUL): a cell is read to its separator or the row's end
// with no test of end. (delimited.cpp)
bool ReadBareRow(std::string_view rest, char separator, size_t count, double* out, double* largest);

inline bool IsBlank(std::string_view line) {
    for (const char c : line)
        if (c != ' ' && c != '\t') return false;
    return true;
}

}  // namespace tristim::cli
