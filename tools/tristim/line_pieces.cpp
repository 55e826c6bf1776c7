#include "line_pieces.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "parallel.h"

namespace tristim::cli {
namespace {

size_t PieceBytes(size_t rest, int threads) {
    if (const char* given = std::getenv("TRISTIM_PIECE_BYTES")) {
        const long long n = std::atoll(given);
        if (n > 0) return static_cast<size_t>(n);
    }
    return std::max<size_t>(size_t{256} << 10, rest / (4 * static_cast<size_t>(threads)) + 1);
}

// The position after the line end at or after at (text.size() where none).
size_t AfterLineEnd(std::string_view text, size_t at) {
    for (; at < text.size(); ++at) {
        if (text[at] == '\n') return at + 1;
        if (text[at] == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
    }
    return text.size();
}

// The line ends of [begin, end), as Lines counts them: an LF, or a CR not
// followed by one.
int LineEnds(std::string_view text, size_t begin, size_t end) {
    int n = 0;
    const char* p = text.data() + begin;
    const char* const stop = text.data() + end;
    for (; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(stop - p)))) != nullptr; ++p) ++n;
    for (p = text.data() + begin; (p = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(stop - p)))) != nullptr; ++p)
        if (p + 1 == text.data() + text.size() || p[1] != '\n') ++n;
    return n;
}

}  // namespace

std::vector<LinePiece> CutLines(std::string_view text, size_t from, int line, int threads) {
    std::vector<LinePiece> pieces;
    from = std::min(from, text.size());
    if (threads <= 1) return {{from, text.size(), line}};
    const size_t bytes = PieceBytes(text.size() - from, threads);
    for (size_t begin = from; begin < text.size() || pieces.empty();) {
        const size_t end = text.size() - begin <= bytes ? text.size() : AfterLineEnd(text, begin + bytes - 1);
        pieces.push_back({begin, end, 0});
        begin = end;
    }
    std::vector<int> ends(pieces.size());
    RunParts(threads, pieces.size() - 1, [&](size_t i) { ends[i] = LineEnds(text, pieces[i].begin, pieces[i].end); });
    for (size_t i = 0; i < pieces.size(); ++i) pieces[i].line = i == 0 ? line : pieces[i - 1].line + ends[i - 1];
    return pieces;
}

}  // namespace tristim::cli
