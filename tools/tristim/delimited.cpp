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
        for (size_t n = 1; h.Next(&cell); ++n)
            if (cell.empty()) return Fail("column " + std::to_string(n + 1) + " of the header has no name");
    }
    if (!RowsFollow()) return NoRows();
    out_->layout = Layout::kWavelengthRows;
    out_->samples = columns_ - 1;
    out_->scale = options_.percent ? 100 : 1;
    // The names are the header's cells after the first.
    out_->names.reserve(columns_ - 1);
    out_->cell_columns.reserve(columns_ - 1);
    Cells h(header_, separator_);
    std::string_view cell;
    h.Next(&cell);
    while (h.Next(&cell)) {
        out_->names.emplace_back(cell);
        out_->cell_columns.push_back(static_cast<int>(out_->names.size() + 1));
    }
    if (!WavelengthColumn()) return CheckWavelengthRows();
    if (options_.wavelengths_known) options_.wavelengths_known(*out_);
    if (!WavelengthBlocks()) return CheckWavelengthRows();
    Finish();
    return true;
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
