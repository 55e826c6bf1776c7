#include "line_pieces.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "parallel.h"
#include "tokens.h"

namespace tristim::cli {

size_t PieceBytes(size_t rest, int threads) {
    if (const char* given = std::getenv("TRISTIM_PIECE_BYTES")) {
        const long long n = std::atoll(given);
        if (n > 0) return static_cast<size_t>(n);
    }
    return std::max<size_t>(size_t{256} << 10, rest / (4 * static_cast<size_t>(threads)) + 1);
}

namespace {

// The position after the line end at or after at (text.size() where none).
size_t AfterLineEnd(std::string_view text, size_t at) {
    for (; at < text.size(); ++at) {
        if (text[at] == '\n') return at + 1;
        if (text[at] == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
    }
    return text.size();
}

// The LFs of [p, p + n), and whether one is followed by what may begin a
// blank line (an LF, a space or a tab): a loop the compiler makes wide.
size_t LineFeeds(const unsigned char* p, size_t n, bool* blank_after) {
    size_t feeds = n > 0 && p[n - 1] == '\n' ? 1 : 0;
    unsigned char suspect = 0;
    for (size_t from = 0; from + 1 < n;) {  // in runs short enough for a byte's count
        const size_t to = std::min(n - 1, from + 255);
        unsigned char run = 0;
        for (size_t i = from; i < to; ++i) {
            const unsigned char lf = p[i] == '\n', next = p[i + 1];
            run = static_cast<unsigned char>(run + lf);
            suspect |= lf & ((next == '\n') | (next == ' ') | (next == '\t'));
        }
        feeds += run;
        from = to;
    }
    *blank_after = suspect != 0;
    return feeds;
}

// The lines of piece [begin, end) and those of them not blank, as Lines
// and IsBlank tell them: counted wide where the piece holds no CR and no
// line that may be blank, else line by line.
void CountLines(std::string_view text, LinePiece* piece, int* lines) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data() + piece->begin);
    const size_t n = piece->end - piece->begin;
    bool blank_after = true;
    if (n > 0 && std::memchr(p, '\r', n) == nullptr && p[0] != ' ' && p[0] != '\t' && p[0] != '\n') {
        const size_t feeds = LineFeeds(p, n, &blank_after);
        size_t after = n;  // the last line without its LF, if any: where it starts
        while (after > 0 && p[after - 1] != '\n') --after;
        const bool blank_last = after < n && IsBlank(std::string_view(reinterpret_cast<const char*>(p) + after, n - after));
        if (!blank_after && !blank_last) {
            const size_t last = p[n - 1] == '\n' ? 0 : 1;  // a last line without its LF
            piece->rows = feeds + last;
            *lines = static_cast<int>(feeds + last);
            return;
        }
    }
    Lines l{text.substr(0, piece->end), piece->begin, 0};
    std::string_view line;
    size_t rows = 0;
    while (l.Next(&line)) rows += IsBlank(line) ? 0 : 1;
    piece->rows = rows;
    *lines = l.number;
}

}  // namespace

std::vector<LinePiece> CutLines(std::string_view text, size_t from, int line, int threads, bool count) {
    std::vector<LinePiece> pieces;
    from = std::min(from, text.size());
    if (threads <= 1) return {{from, text.size(), line}};
    const size_t bytes = PieceBytes(text.size() - from, threads);
    for (size_t begin = from; begin < text.size() || pieces.empty();) {
        const size_t end = text.size() - begin <= bytes ? text.size() : AfterLineEnd(text, begin + bytes - 1);
        pieces.push_back({begin, end, 0});
        begin = end;
    }
    if (!count) return pieces;
    std::vector<int> ends(pieces.size());
    RunParts(threads, pieces.size(), [&](size_t i) { CountLines(text, &pieces[i], &ends[i]); });
    for (size_t i = 0; i < pieces.size(); ++i) pieces[i].line = i == 0 ? line : pieces[i - 1].line + ends[i - 1];
    return pieces;
}

std::vector<LineSpan> SplitLines(std::string_view text, size_t from, int threads) {
    from = std::min(from, text.size());
    const size_t rest = text.size() - from;
    const size_t stretch = std::max<size_t>(size_t{1} << 20, rest / (4 * static_cast<size_t>(threads)) + 1);
    const size_t parts = (rest + stretch - 1) / stretch;
    std::vector<std::vector<size_t>> ends(parts);  // each stretch's LFs and CRs, in order
    RunParts(threads, parts, [&](size_t i) {
        const char* const begin = text.data() + from + i * stretch;
        const char* const stop = text.data() + std::min(text.size(), from + (i + 1) * stretch);
        std::vector<size_t> lf, cr;
        for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(stop - p)))); ++p)
            lf.push_back(static_cast<size_t>(p - text.data()));
        for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(stop - p)))); ++p)
            cr.push_back(static_cast<size_t>(p - text.data()));
        ends[i].resize(lf.size() + cr.size());
        std::merge(lf.begin(), lf.end(), cr.begin(), cr.end(), ends[i].begin());
    });
    std::vector<LineSpan> lines;
    size_t pos = from;
    for (const std::vector<size_t>& stretch_ends : ends)
        for (const size_t end : stretch_ends) {
            if (end < pos) continue;  // the LF of a CRLF
            lines.push_back({pos, end});
            pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        }
    if (pos < text.size()) lines.push_back({pos, text.size()});
    return lines;
}

}  // namespace tristim::cli
