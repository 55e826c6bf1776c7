#include "line_pieces.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "parallel.h"
#include "tokens.h"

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

// The lines of piece [begin, end) and those of them not blank, as Lines
// and IsBlank tell them.
void CountLines(std::string_view text, LinePiece* piece, int* lines) {
    Lines l{text.substr(0, piece->end), piece->begin, 0};
    std::string_view line;
    size_t rows = 0;
    while (l.Next(&line)) rows += IsBlank(line) ? 0 : 1;
    piece->rows = rows;
    *lines = l.number;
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
    RunParts(threads, pieces.size(), [&](size_t i) { CountLines(text, &pieces[i], &ends[i]); });
    for (size_t i = 0; i < pieces.size(); ++i) pieces[i].line = i == 0 ? line : pieces[i - 1].line + ends[i - 1];
    return pieces;
}

}  // namespace tristim::cli
