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

// ReadBareRow (tokens.h): a function of its own, so that its loop keeps its
// few variables in registers.
[[gnu::noinline]] bool ReadBareRow(std::string_view rest, char separator, size_t count, double* out,
                                   double* largest) {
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
    if (p != end) return false;  // more cells than count
    *largest = most;
    return true;
}

// Wavelength rows: the row (values, at nm) added for every grid
// wavelength it serves, in the grid's order: those below the data (first
// row) and the one it matches; a grid wavelength it passes unmatched
// needs interpolation, and the file is read again whole.
void DelimitedReader::SumWavelengthRow(double nm) {
    RowRead();
    if (gave_up_) return;
    const size_t row = out_->nm.size();
    if (row == 0) {
        const size_t room = 3 * out_->samples;
        out_->sums.reserve(room);
        PrefaultForWriting(out_->sums.data(), room * sizeof(double));
        out_->sums.assign(room, 0.0);
        served_.assign(GridCount(), 0);
    }
    for (; next_grid_ < served_.size(); ++next_grid_) {
        const double v = GridNm(next_grid_);
        if ((row == 0 && v < nm - kSameNm) || std::fabs(nm - v) <= kSameNm) {
            AddRow(next_grid_, row);
        } else if (v < nm) {
            gave_up_ = true;
            return;
        } else {
            break;
        }
    }
}

// The row's values added to every sample's sums at one grid wavelength.
void DelimitedReader::AddRow(size_t grid, size_t row) {
    AddTristimulus({out_->values.data(), 1, 0, nullptr}, out_->samples, weights_->x + grid, weights_->y + grid,
                   weights_->z + grid, 1, out_->sums.data());
    served_[grid] = row;
}

// After the last row: the grid wavelengths above the data take it, and
// the rows that served must be those the program's own plan picks
// (DirectBands), else the file is read again whole.
void DelimitedReader::FinishWavelengthSums() {
    if (gave_up_) return;
    for (; next_grid_ < served_.size(); ++next_grid_) AddRow(next_grid_, out_->nm.size() - 1);
    const GridPlan plan =
        PlanGrid(out_->nm, Interpolation::kAuto, weights_->first_nm, weights_->step_nm, weights_->last_nm);
    gave_up_ = plan.interpolates ||
               DirectBands(out_->nm, weights_->first_nm, weights_->step_nm, weights_->last_nm) != served_;
    out_->summed = !gave_up_;
}

// Wavelength rows off the weights' wavelengths, with sum_sample: the rows
// read again for a block of sample columns at a time, values of half the
// file's size, and each sample of the block handed to sum_sample, so
// that the values kept stay below the file (at most 8 readings of it,
// since a value takes 2 bytes of it at least; 2 or 3 for cells such as
// 0.1234). The first reading checked every cell: these read them as it
// did.
void DelimitedReader::SumColumnBlocks() {
    const size_t bands = out_->nm.size(), samples = out_->samples;
    const size_t block =
        std::max<size_t>(1, std::min(samples, lines_.text.size() / 2 / (sizeof(double) * bands)));
    out_->sums.assign(3 * samples, 0.0);
    std::vector<double> values(bands * block), y(bands);
    for (size_t first = 0; first < samples; first += block) {
        const size_t count = std::min(block, samples - first);
        Lines rows = rows_;
        std::string_view line, cell;
        for (size_t row = 0; rows.Next(&line);) {
            if (IsBlank(line)) continue;
            Cells c(line, separator_);
            c.Next(&cell);
            for (size_t n = 0; n < first + count && c.Next(&cell); ++n) {
                if (n < first) continue;
                double v = 0;
                ParseNumber(cell, &v);
                values[row * count + n - first] = options_.percent ? v / 100 : v;
            }
            ++row;
        }
        for (size_t s = 0; s < count; ++s) {
            for (size_t b = 0; b < bands; ++b) y[b] = values[b * count + s];
            options_.sum_sample(*out_, y.data(), out_->sums.data() + 3 * (first + s));
        }
    }
    gave_up_ = false;
    out_->summed = true;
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
    const size_t columns = columns_;
    out_->samples = columns - 1;
    if (weights_ != nullptr) out_->values.reserve(columns - 1);  // one row at a time
    else ReserveValues(columns - 1);
    const std::string what = "the wavelength and " + std::to_string(columns - 1) + " samples";
    std::string_view line;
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
        if (!out_->nm.empty() && nm <= out_->nm.back())
            return Fail("wavelength " + ShownCell(cell) + " nm does not increase (previous row " +
                        ShortestText(out_->nm.back()) + " nm)");
        // Summing keeps one row, written over in place: no fresh zeros a row.
        const size_t kept = weights_ != nullptr ? 0 : out_->values.size();
        if (!c.done && FastRow(line.substr(c.pos), kept, columns - 1)) {
            if (weights_ != nullptr) SumWavelengthRow(nm);
            if (KeepsTooMany()) return false;
            out_->nm.push_back(nm);
            out_->row_lines.push_back(lines_.number);
            continue;
        }
        out_->values.resize(kept);
        size_t n = 1;
        for (; c.Next(&cell); ++n) {
            if (n == columns)
                return Fail("more than " + std::to_string(columns) + " cells, expected " +
                            std::to_string(columns) + " (" + what + ")");
            double v = 0;
            if (!Value(cell, n + 1, &v)) return false;
            out_->values.push_back(v);
        }
        if (c.bad_quote) return Fail("column " + std::to_string(n + 1) + ": a quote is not closed");
        if (n != columns) return TooFew(n, columns, what);
        if (weights_ != nullptr) SumWavelengthRow(nm);
        if (KeepsTooMany()) return false;
        out_->nm.push_back(nm);
        out_->row_lines.push_back(lines_.number);
    }
    ++lines_.number;  // the problem is at the end of the file
    if (out_->nm.empty()) return Fail("no data rows below the header");
    if (out_->nm.size() == 1) return Fail("only one data row; at least two are needed to know the spacing");
    if (weights_ != nullptr) FinishWavelengthSums();
    // The names are the header's cells after the first.
    out_->names.reserve(columns - 1);
    out_->cell_columns.reserve(columns - 1);
    Cells h(header_, separator_);
    std::string_view cell;
    h.Next(&cell);
    while (h.Next(&cell)) {
        out_->names.emplace_back(cell);
        out_->cell_columns.push_back(static_cast<int>(out_->names.size() + 1));
    }
    // The wavelengths known at last: where they pick other weights, the
    // sums at the likely ones go, and the rows are read again for those
    // (none: the file is read again whole).
    if (weights_ != nullptr && options_.choose_weights) {
        const int step = weights_->step_nm;
        weights_ = options_.choose_weights(out_->nm);
        gave_up_ = gave_up_ || weights_ == nullptr || weights_->step_nm != step;
    }
    if (gave_up_ && weights_ != nullptr && options_.sum_sample) SumColumnBlocks();
    Finish();
    return true;
}



bool ReadDelimited(std::string_view text, const ReadOptions& options, Spectra* out, std::string* error) {
    DelimitedReader reader(text, options, out, error);
    if (!reader.Read()) return false;
    if (!reader.GaveUpSums()) return true;
    // Off the weights' wavelengths: read again, keeping every value (the
    // same rows, so the same outcome).
    ReadOptions whole = options;
    whole.sum_with = nullptr;
    *out = Spectra();
    return DelimitedReader(text, whole, out, error).Read();
}

}  // namespace tristim::cli
