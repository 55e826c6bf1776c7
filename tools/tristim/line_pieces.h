// A text cut at line ends into pieces that threads read at once, each with
// the number of the lines before it, so that a piece's messages name the
// file's lines. A line ends where Lines (tokens.h) ends one: at LF, CRLF or
// a CR alone. A quoted cell never holds a line end (Cells reads the cells of
// a line Lines has ended), so a cut needs no look at quotes.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tristim::cli {

struct LinePiece {
    size_t begin = 0, end = 0;  // [begin, end) of the text, whole lines
    int line = 0;               // Lines::number before its first line
    size_t rows = 0;            // its lines that are not blank (IsBlank)
};

// The size of a piece of rest bytes of text cut for threads: a few pieces
// a thread, at least 256 KB, or the environment's TRISTIM_PIECE_BYTES.
size_t PieceBytes(size_t rest, int threads);

// [from, text.size()) in pieces (one for threads 1, or a text too short to
// cut), line: Lines::number at from. With several threads the pieces' lines
// and rows are counted on them (one thread's piece: neither). A piece is
// PieceBytes long (the hook cuts small files into many pieces).
// count false: neither counted (the pieces' lines and rows left 0), where
// no message names a line.
std::vector<LinePiece> CutLines(std::string_view text, size_t from, int line, int threads, bool count = true);

// The lines of [from, text.size()) as Lines ends them, [begin, end) each
// without its line end: the line ends looked for on the threads, a stretch
// of the text each, for a text of few lines that are long.
struct LineSpan {
    size_t begin = 0, end = 0;
};
std::vector<LineSpan> SplitLines(std::string_view text, size_t from, int threads);

}  // namespace tristim::cli
