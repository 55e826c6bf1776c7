// CSV and tab-separated spectra, in either orientation:
// - a wavelength per row: a header naming the columns (the wavelength column,
//   then one name per sample), then rows of wavelength and one value per sample;
// - a sample per row: a header whose spectral columns name wavelengths
//   ("380", "380nm", "nm380", "R380", "SPEC_380", ...), optional id and name
//   columns, then one row per sample.
// Cells are separated by commas (tabs when the header has no comma); spaces
// around a cell, a UTF-8 byte-order mark and blank lines are ignored, lines
// end in LF, CRLF or CR (tokens.h), and a cell may be quoted ("" for a quote
// inside).
#include "delimited_reader.h"

#include <algorithm>

#include "line_pieces.h"
#include "parallel.h"

namespace tristim::cli {

namespace {

// The loop of ReadBareRow and ReadBareCells, each a function of its own, so
// that it keeps its few variables in registers; to_end: the cells close rest.
template <bool kToEnd>
inline bool BareCells(std::string_view rest, char separator, size_t count, double* out,
                      double* largest, const char** stop) {
    if (count == 0) return false;
    const char* p = rest.data();
    const char* const end = p + rest.size();
    double most = -HUGE_VAL;
    for (double* const out_end = out + count;; ++p) {
        p = ScanNumber<true>(p, end, separator, out);
        if (p == nullptr) return false;
        most = *out > most ? *out : most;
        if (++out == out_end) break;
        if (p == end) return false;  // fewer cells than count
    }
    if (kToEnd && p != end) return false;  // more cells than count
    *largest = most;
    if (!kToEnd) *stop = p;
    return true;
}

}  // namespace

[[gnu::noinline]] bool ReadBareRow(std::string_view rest, char separator, size_t count, double* out,
                                   double* largest) {
    return BareCells<true>(rest, separator, count, out, largest, nullptr);
}

[[gnu::noinline]] bool ReadBareCells(std::string_view rest, char separator, size_t count, double* out,
                                     double* largest, const char** stop) {
    return BareCells<false>(rest, separator, count, out, largest, stop);
}

bool DelimitedReader::ReadWavelengthRows() {
    {
        Cells h(header_, separator_);
        std::string_view cell;
        h.Next(&cell);
        double number = 0;
        if (ParseNumber(cell, &number) != NumberRead::kInvalid)
            return Fail("the first row must name the columns (it starts with the number " + ShownCell(cell) +
                        "); add a header such as nm,sample1,sample2");
        if (columns_ < 2) return Fail("no sample columns: the header names only the wavelength column");
    }
    const bool rows = RowsFollow();
    const size_t unnamed = HeaderNames(rows);
    if (unnamed != 0) return Fail("column " + std::to_string(unnamed + 1) + " of the header has no name");
    if (!rows) return NoRows();
    out_->layout = Layout::kWavelengthRows;
    out_->samples = columns_ - 1;
    out_->scale = options_.percent ? 100 : 1;
    if (!WavelengthColumn()) return CheckWavelengthRows();
    if (options_.wavelengths_known) options_.wavelengths_known(*out_);
    if (!WavelengthBlocks()) return CheckWavelengthRows();
    Finish();
    return true;
}

size_t DelimitedReader::HeaderNames(bool keep) {
    const size_t n = columns_ - 1;
    std::vector<std::string>& names = out_->names;
    std::vector<int>& columns = out_->cell_columns;
    if (keep) {
        names.reserve(n);
        columns.reserve(n);
    }
    // Pieces of the header, each of whole cells (cut after a separator): a
    // header without quotes is cut anywhere, on the threads where it is long.
    // Its cells are short, so a piece for each thread already pays.
    const std::string_view h = header_;
    const size_t piece = std::min(PieceBytes(h.size(), options_.threads),
                                  std::max<size_t>(size_t{16} << 10, h.size() / std::max(1, options_.threads) + 1));
    const size_t parts =
        options_.threads > 1 && h.find('"') == std::string_view::npos ? h.size() / piece + 1 : 1;
    std::vector<size_t> starts = {0};
    for (size_t k = 1; k < parts; ++k) {
        const size_t at = h.find(separator_, std::max(starts.back(), k * h.size() / parts));
        if (at == std::string_view::npos) break;
        starts.push_back(at + 1);
    }
    starts.push_back(h.size() + 1);
    std::vector<size_t> firsts(starts.size(), 0);  // each piece's first cell
    RunParts(options_.threads, starts.size() - 1, [&](size_t k) {
        const std::string_view piece = h.substr(starts[k], starts[k + 1] - 1 - starts[k]);
        firsts[k + 1] = 1 + static_cast<size_t>(std::count(piece.begin(), piece.end(), separator_));
    });
    for (size_t k = 1; k < firsts.size(); ++k) firsts[k] += firsts[k - 1];
    if (firsts.back() != columns_) {  // the pieces and the header's cells disagree: one piece
        starts = {0, h.size() + 1};
        firsts = {0, columns_};
    }
    const bool placed = keep && firsts.size() > 2;
    if (placed) {  // the names sized, their pages taken on the threads
        PrefaultOnThreads(names.data(), n * sizeof(std::string), options_.threads);
        names.resize(n);
        columns.resize(n);
    }
    std::vector<size_t> unnamed(starts.size() - 1, 0);  // each piece's first cell with no name
    RunParts(options_.threads, starts.size() - 1, [&](size_t k) {
        Cells c(h.substr(starts[k], starts[k + 1] - 1 - starts[k]), separator_);
        std::string_view cell;
        for (size_t i = firsts[k]; c.Next(&cell); ++i) {
            if (i == 0) continue;  // the wavelength column
            if (cell.empty() && unnamed[k] == 0) unnamed[k] = i;
            if (placed) {
                names[i - 1].assign(cell);
                columns[i - 1] = static_cast<int>(i + 1);
            } else if (keep) {
                names.emplace_back(cell);
                columns.push_back(static_cast<int>(i + 1));
            }
        }
    });
    for (const size_t u : unnamed)
        if (u != 0) return u;
    return 0;
}

bool DelimitedReader::CheckWavelengthRows() {
    const size_t columns = columns_;
    const std::string what = "the wavelength and " + std::to_string(columns - 1) + " samples";
    std::vector<double> row(columns - 1);
    std::string_view line;
    double last_nm = 0;
    size_t rows = 0;
    lines_ = rows_;
    while (lines_.Next(&line)) {
        if (IsBlank(line)) continue;
        Cells c(line, separator_);
        std::string_view cell;
        c.Next(&cell);
        if (c.bad_quote) return Fail("column 1: a quote is not closed");
        double nm = 0;
        if (ParseNumber(cell, &nm) != NumberRead::kOk)
            return Fail("column 1: wavelength '" + ShownCell(cell) + "' is not a number");
        if (!InWavelengthRange(nm))
            return Fail("column 1: wavelength '" + ShownCell(cell) + "' is out of range (" + kWavelengthRange +
                        ")");
        if (rows > 0 && nm <= last_nm)
            return Fail("wavelength " + ShownCell(cell) + " nm does not increase (previous row " +
                        ShortestText(last_nm) + " nm)");
        last_nm = nm;
        ++rows;
        double largest = 0;
        if (!c.done && FastRow(line.substr(c.pos), columns - 1, row.data(), &largest)) {
            if (KeepsTooMany(rows * (columns - 1))) return false;
            continue;
        }
        size_t n = 1;
        for (; c.Next(&cell); ++n) {
            if (n == columns)
                return Fail("more than " + std::to_string(columns) + " cells, expected " +
                            std::to_string(columns) + " (" + what + ")");
            double v = 0;
            if (!Value(cell, n + 1, &v)) return false;
        }
        if (c.bad_quote) return Fail("column " + std::to_string(n + 1) + ": a quote is not closed");
        if (n != columns) return TooFew(n, columns, what);
        if (KeepsTooMany(rows * (columns - 1))) return false;
    }
    ++lines_.number;  // the problem is at the end of the file
    if (rows == 0) return Fail("no data rows below the header");
    if (rows == 1) return Fail("only one data row; at least two are needed to know the spacing");
    return Fail("the rows could not be read in blocks of columns");  // the blocks and this reading disagree
}

bool ReadDelimited(std::string_view text, const ReadOptions& options, Spectra* out, std::string* error) {
    return DelimitedReader(text, options, out, error).Read();
}

}  // namespace tristim::cli
