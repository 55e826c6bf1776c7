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
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "grid.h"
#include "number_text.h"
#include "readers.h"
#include "text.h"
#include "tokens.h"
#include "tristimulus_sum.h"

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

namespace {

class Reader {
  public:
    Reader(std::string_view text, const ReadOptions& options, Spectra* out, std::string* error)
        : options_(options), out_(*out), error_(*error) {
        weights_ = options.sum_with;
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);
        lines_.text = text;
    }

    bool Read() {
        std::string_view header;
        while (lines_.Next(&header))
            if (!IsBlank(header)) break;
        if (lines_.number == 0 || IsBlank(header)) {
            lines_.number = 1;
            return Fail("empty file: expected a header row and rows of wavelength and reflectance");
        }
        separator_ = header.find(',') == std::string_view::npos && header.find('\t') != std::string_view::npos
                         ? '\t' : ',';
        // The header's cells are not kept but read again where needed: a
        // header of many columns costs no memory before rows show it names
        // samples.
        header_ = header;
        out_.header_line = lines_.number;
        rows_ = lines_;
        Cells c(header, separator_);
        std::string_view cell;
        // A sample per row when the first cell names an id or name column, or
        // when the header names wavelengths (three at least) unless its first
        // cell names a wavelength column (then the labels need no look).
        std::string first;
        bool by_sample = false, look = true;
        size_t wavelength_columns = 0;
        while (c.Next(&cell)) {
            if (columns_ == kMaxColumns)
                return Fail("the header names more than " + std::to_string(kMaxColumns) + " columns");
            if (columns_++ == 0) {
                if (cell.size() <= 16) first = Lower(cell);  // a longer one names no column we know
                by_sample = IsIdColumn(first) || IsNameColumn(first);
                look = !by_sample && !(first == "nm" || first.compare(0, 4, "wave") == 0 ||
                                       first.compare(0, 6, "lambda") == 0 || first.compare(0, 2, "\xCE\xBB") == 0 ||
                                       first == "wl");
            }
            double nm = 0;
            wavelength_columns += look && ParseWavelengthLabel(cell, &nm) ? 1 : 0;
        }
        if (c.bad_quote) return Fail("column " + std::to_string(columns_ + 1) + ": a quote is not closed");
        return by_sample || wavelength_columns >= 3 ? ReadSampleRows() : ReadWavelengthRows();
    }

    // Whether summing the rows was given up (a wavelength of the weights lies
    // between two rows): the values are then incomplete.
    bool GaveUpSums() const { return gave_up_; }

  private:
    static bool IsIdColumn(const std::string& lower) {
        return lower == "sample_id" || lower == "id" || lower == "sampleid" || lower == "#";
    }
    static bool IsNameColumn(const std::string& lower) {
        return lower == "sample_name" || lower == "name" || lower == "sample" || lower == "samplename" ||
               lower == "label";
    }

    // Header cell i (from 0), read again.
    std::string HeaderCell(size_t i) const {
        Cells c(header_, separator_);
        std::string_view cell;
        for (size_t n = 0; c.Next(&cell); ++n)
            if (n == i) return std::string(cell);
        return {};
    }

    // Whether a row that is not blank follows the header.
    bool RowsFollow() const {
        Lines rest = lines_;
        std::string_view line;
        while (rest.Next(&line))
            if (!IsBlank(line)) return true;
        return false;
    }
    bool NoRows() {
        std::string_view line;
        while (lines_.Next(&line)) {}
        ++lines_.number;  // the problem is at the end of the file
        return Fail("no data rows below the header");
    }

    bool Fail(const std::string& message) {
        error_ = Shown(options_.shown_path) + ":" + std::to_string(lines_.number) + ": " + message;
        return false;
    }

    // A value cell of the given column (from 1). Numbers too small to
    // represent read as 0, with a note. The message is made only on failure:
    // this runs for every cell.
    bool Value(std::string_view cell, size_t column, double* v) {
        const NumberRead read = ParseNumber(cell, v);
        if (read == NumberRead::kOk) return true;
        if (read == NumberRead::kUnderflow) {
            if (underflows_++ == 0)
                first_underflow_ = "line " + std::to_string(lines_.number) + ", column " + std::to_string(column) +
                                   ": '" + ShownCell(cell) + "'";
            return true;
        }
        const std::string where =
            "column " + std::to_string(column) + " (" + ShownCell(HeaderCell(column - 1)) + "): '" + ShownCell(cell) + "'";
        if (read == NumberRead::kOverflow)
            return Fail(where + " is too large for a number (it would give no finite result)");
        return Fail(where + " is not a finite number");
    }

    // Room for a value per sample on every line still to come, its pages
    // filled in one call where the system offers it: one fault per page
    // costs more here than the reading.
    // Returns the lines, or 0 where they are no estimate of the rows.
    size_t ReserveValues(size_t per_line) {
        const std::string_view rest = lines_.text.substr(lines_.pos < lines_.text.size() ? lines_.pos : lines_.text.size());
        size_t lines = 1;
        for (const char* p = rest.data(); (p = static_cast<const char*>(std::memchr(p, '\n', rest.data() + rest.size() - p))) != nullptr; ++p)
            ++lines;
        if (per_line > 0 && lines > rest.size() / 2 / per_line + 1) return 0;  // more lines than values fit
        out_.values.reserve(weights_ != nullptr ? per_line  // summing keeps one row
                                                : std::min(lines, options_.max_kept / sizeof(double) / per_line + 1) * per_line);
        PrefaultForWriting(out_.values.data(), out_.values.capacity() * sizeof(double));
        return lines;
    }

    // Every value kept (weights_ null): no more of them than max_kept allows.
    bool KeepsTooMany() {
        if (weights_ != nullptr || out_.values.size() <= options_.max_kept / sizeof(double)) return false;
        Fail("the values of the file take more than --max-input (" + std::to_string(options_.max_kept) +
             " bytes, 8 a value) where they are kept whole: give a larger --max-input to read it");
        return true;
    }

    // Room for a text per row (a name or an id) where that takes no more
    // memory than the rest of the file.
    void ReserveTexts(std::vector<std::string>* texts, size_t rows) {
        const size_t rest = lines_.pos < lines_.text.size() ? lines_.text.size() - lines_.pos : 0;
        if (rows == 0 || rows * sizeof(std::string) > rest) return;
        texts->reserve(rows);
        PrefaultForWriting(texts->data(), rows * sizeof(std::string));
    }

    // ReadBareRow of a row's cells into the values from kept on; where it
    // declines, the values are kept ones only again.
    bool FastRow(std::string_view rest, size_t kept, size_t count) {
        out_.values.resize(kept + count);
        row_largest_known_ = ReadBareRow(rest, separator_, count, out_.values.data() + kept, &row_largest_);
        if (row_largest_known_) return true;
        out_.values.resize(kept);
        return false;
    }

    void Finish() {
        if (underflows_ > 0)
            out_.notes.push_back(first_underflow_ + " is too small to represent and reads as 0" +
                                 (underflows_ > 1 ? " (as do " + std::to_string(underflows_ - 1) + " more)" : ""));
        if (options_.percent) {
            out_.scale = 100;
            if (weights_ == nullptr)
                for (double& v : out_.values) v = v / 100;
        }
    }

    // Summing as the rows come (weights_ set): each row's values, once read
    // whole, are divided for percent as Finish does with all of them, give
    // the largest, and are added to the sums of the weights' wavelengths they
    // serve.
    size_t GridCount() const {
        return static_cast<size_t>((weights_->last_nm - weights_->first_nm) / weights_->step_nm + 1);
    }
    double GridNm(size_t i) const { return weights_->first_nm + weights_->step_nm * static_cast<int>(i); }

    void RowRead(size_t first = 0) {
        double* const row = out_.values.data() + first;
        const size_t n = out_.values.size() - first;
        if (n == 0) return;
        if (options_.percent)
            for (size_t i = 0; i < n; ++i) row[i] = row[i] / 100;
        // Division by 100 keeps the order, so the largest of the values read
        // is the largest of those divided once it is divided too.
        const double largest = !row_largest_known_ ? Largest(row + 1, n - 1, row[0])
                               : options_.percent  ? row_largest_ / 100
                                                   : row_largest_;
        row_largest_known_ = false;
        out_.largest = any_value_ && !(largest > out_.largest) ? out_.largest : largest;
        any_value_ = true;
    }

    // Wavelength rows: the row (values, at nm) added for every grid
    // wavelength it serves, in the grid's order: those below the data (first
    // row) and the one it matches; a grid wavelength it passes unmatched
    // needs interpolation, and the file is read again whole.
    void SumWavelengthRow(double nm) {
        RowRead();
        if (gave_up_) return;
        const size_t row = out_.nm.size();
        if (row == 0) {
            const size_t room = 3 * out_.samples;
            out_.sums.reserve(room);
            PrefaultForWriting(out_.sums.data(), room * sizeof(double));
            out_.sums.assign(room, 0.0);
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
    void AddRow(size_t grid, size_t row) {
        AddTristimulus({out_.values.data(), 1, 0, nullptr}, out_.samples, weights_->x + grid, weights_->y + grid,
                       weights_->z + grid, 1, out_.sums.data());
        served_[grid] = row;
    }

    // After the last row: the grid wavelengths above the data take it, and
    // the rows that served must be those the program's own plan picks
    // (DirectBands), else the file is read again whole.
    void FinishWavelengthSums() {
        if (gave_up_) return;
        for (; next_grid_ < served_.size(); ++next_grid_) AddRow(next_grid_, out_.nm.size() - 1);
        const GridPlan plan =
            PlanGrid(out_.nm, Interpolation::kAuto, weights_->first_nm, weights_->step_nm, weights_->last_nm);
        gave_up_ = plan.interpolates ||
                   DirectBands(out_.nm, weights_->first_nm, weights_->step_nm, weights_->last_nm) != served_;
        out_.summed = !gave_up_;
    }

    // Wavelength rows off the weights' wavelengths, with sum_sample: the rows
    // read again for a block of sample columns at a time, values of half the
    // file's size, and each sample of the block handed to sum_sample, so
    // that the values kept stay below the file (at most 8 readings of it,
    // since a value takes 2 bytes of it at least; 2 or 3 for cells such as
    // 0.1234). The first reading checked every cell: these read them as it
    // did.
    void SumColumnBlocks() {
        const size_t bands = out_.nm.size(), samples = out_.samples;
        const size_t block =
            std::max<size_t>(1, std::min(samples, lines_.text.size() / 2 / (sizeof(double) * bands)));
        out_.sums.assign(3 * samples, 0.0);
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
                options_.sum_sample(out_, y.data(), out_.sums.data() + 3 * (first + s));
            }
        }
        gave_up_ = false;
        out_.summed = true;
    }

    // Sample rows, summed as each is read (the values hold that row alone,
    // written over in place): each sample's X, Y, Z from its values at the
    // grid's columns, or, off them, from the caller's sum_sample.
    void SampleRowRead() {
        RowRead(0);
        double sums[3] = {0, 0, 0};
        if (by_sample_) {
            options_.sum_sample(out_, out_.values.data(), sums);
        } else {
            SpectraView row = sample_view_;
            row.values = out_.values.data() + sample_first_;
            AddTristimulus(row, 1, weights_->x, weights_->y, weights_->z, sample_bands_.size(), sums);
        }
        out_.sums.insert(out_.sums.end(), sums, sums + 3);
    }

    bool TooFew(size_t got, size_t expected, const std::string& what) {
        return Fail(std::to_string(got) + " cells, expected " + std::to_string(expected) + " (" + what + ")");
    }

    bool ReadWavelengthRows() {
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
        out_.layout = Layout::kWavelengthRows;
        const size_t columns = columns_;
        out_.samples = columns - 1;
        if (weights_ != nullptr) out_.values.reserve(columns - 1);  // one row at a time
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
            if (!out_.nm.empty() && nm <= out_.nm.back())
                return Fail("wavelength " + ShownCell(cell) + " nm does not increase (previous row " +
                            ShortestText(out_.nm.back()) + " nm)");
            // Summing keeps one row, written over in place: no fresh zeros a row.
            const size_t kept = weights_ != nullptr ? 0 : out_.values.size();
            if (!c.done && FastRow(line.substr(c.pos), kept, columns - 1)) {
                if (weights_ != nullptr) SumWavelengthRow(nm);
                if (KeepsTooMany()) return false;
                out_.nm.push_back(nm);
                out_.row_lines.push_back(lines_.number);
                continue;
            }
            out_.values.resize(kept);
            size_t n = 1;
            for (; c.Next(&cell); ++n) {
                if (n == columns)
                    return Fail("more than " + std::to_string(columns) + " cells, expected " +
                                std::to_string(columns) + " (" + what + ")");
                double v = 0;
                if (!Value(cell, n + 1, &v)) return false;
                out_.values.push_back(v);
            }
            if (c.bad_quote) return Fail("column " + std::to_string(n + 1) + ": a quote is not closed");
            if (n != columns) return TooFew(n, columns, what);
            if (weights_ != nullptr) SumWavelengthRow(nm);
            if (KeepsTooMany()) return false;
            out_.nm.push_back(nm);
            out_.row_lines.push_back(lines_.number);
        }
        ++lines_.number;  // the problem is at the end of the file
        if (out_.nm.empty()) return Fail("no data rows below the header");
        if (out_.nm.size() == 1) return Fail("only one data row; at least two are needed to know the spacing");
        if (weights_ != nullptr) FinishWavelengthSums();
        // The names are the header's cells after the first.
        out_.names.reserve(columns - 1);
        out_.cell_columns.reserve(columns - 1);
        Cells h(header_, separator_);
        std::string_view cell;
        h.Next(&cell);
        while (h.Next(&cell)) {
            out_.names.emplace_back(cell);
            out_.cell_columns.push_back(static_cast<int>(out_.names.size() + 1));
        }
        // The wavelengths known at last: where they pick other weights, the
        // sums at the likely ones go, and the rows are read again for those
        // (none: the file is read again whole).
        if (weights_ != nullptr && options_.choose_weights) {
            const int step = weights_->step_nm;
            weights_ = options_.choose_weights(out_.nm);
            gave_up_ = gave_up_ || weights_ == nullptr || weights_->step_nm != step;
        }
        if (gave_up_ && weights_ != nullptr && options_.sum_sample) SumColumnBlocks();
        Finish();
        return true;
    }

    // The role of each column: a wavelength, the id, the name, or not used.
    // Kept only where rows follow (keep): the header alone is checked
    // without memory of its own.
    static constexpr int kUnused = -1, kId = -2, kName = -3;
    bool SampleColumns(bool keep, std::vector<int>* role, bool* has_id, bool* has_name) {
        if (keep) role->assign(columns_, kUnused);
        size_t wavelengths = 0, unused = 0, first_unused = 0;
        double last_nm = 0;
        std::vector<std::string> listed;  // the first unused columns, for the note
        Cells h(header_, separator_);
        std::string_view cell;
        for (size_t c = 0; h.Next(&cell); ++c) {
            double nm = 0;
            const std::string lower = cell.size() <= 16 ? Lower(cell) : std::string();
            if (ParseWavelengthLabel(cell, &nm)) {
                if (wavelengths > 0 && nm <= last_nm)
                    return Fail("column " + std::to_string(c + 1) + ": wavelength " + ShownCell(cell) +
                                " does not increase (the column before is " + ShortestText(last_nm) + " nm)");
                if (keep) {
                    (*role)[c] = static_cast<int>(wavelengths);
                    out_.nm.push_back(nm);
                    out_.cell_columns.push_back(static_cast<int>(c + 1));
                }
                last_nm = nm;
                ++wavelengths;
            } else if (!*has_id && IsIdColumn(lower)) {
                if (keep) (*role)[c] = kId;
                *has_id = true;
            } else if (!*has_name && IsNameColumn(lower)) {
                if (keep) (*role)[c] = kName;
                *has_name = true;
            } else {
                if (unused++ == 0) first_unused = c;
                if (listed.size() <= 10) listed.push_back(ShownCell(cell));
            }
        }
        if (wavelengths < 2)
            return Fail("the header names " + std::to_string(wavelengths) +
                        (wavelengths == 1 ? " wavelength column" : " wavelength columns") +
                        "; at least two are needed to know the spacing");
        if (!*has_name && unused > 0) {  // a single other column names the samples
            if (keep) (*role)[first_unused] = kName;
            *has_name = true;
            listed.erase(listed.begin());
            --unused;
        }
        if (keep && unused > 0) {
            std::string list;
            for (size_t i = 0; i < listed.size() && i < 10; ++i) list += (i == 0 ? "" : ", ") + listed[i];
            if (unused > 10) list += " and " + std::to_string(unused - 10) + " more";
            out_.notes.push_back("columns not used: " + list);
        }
        return true;
    }

    bool ReadSampleRows() {
        out_.layout = Layout::kSampleRows;
        std::vector<int> role;
        bool has_id = false, has_name = false;
        const bool rows_follow = RowsFollow();
        if (!SampleColumns(rows_follow, &role, &has_id, &has_name)) return false;
        if (!rows_follow) return NoRows();
        const size_t columns = columns_;
        const std::string what = "one per column of the header";
        // Where the spectral columns close the row (id and name first), a row's
        // values are read in one pass.
        size_t first_spectral = 0;
        while (first_spectral < columns && role[first_spectral] < 0) ++first_spectral;
        bool spectral_tail = true;
        for (size_t c = first_spectral; c < columns; ++c) spectral_tail = spectral_tail && role[c] >= 0;
        // Summing here needs the columns on the weights' wavelengths; off
        // them each row goes to the caller's sum_sample, and without it every
        // value is kept.
        if (weights_ != nullptr && options_.choose_weights) weights_ = options_.choose_weights(out_.nm);
        if (weights_ != nullptr &&
            !PlanGrid(out_.nm, Interpolation::kAuto, weights_->first_nm, weights_->step_nm, weights_->last_nm)
                 .interpolates) {
            sample_bands_ = DirectBands(out_.nm, weights_->first_nm, weights_->step_nm, weights_->last_nm);
            // Bands that follow one another need no table.
            const bool consecutive = sample_bands_.back() - sample_bands_.front() + 1 == sample_bands_.size();
            sample_first_ = consecutive ? sample_bands_.front() : 0;
            sample_view_ = {nullptr, 0, 1, consecutive ? nullptr : sample_bands_.data()};
        } else if (weights_ != nullptr && options_.sum_sample) {
            by_sample_ = true;
        } else {
            weights_ = nullptr;
        }
        const size_t rows = ReserveValues(out_.nm.size());
        if (weights_ != nullptr && rows > 0 && rows <= lines_.text.size() / 8) {
            out_.sums.reserve(3 * rows);
            PrefaultForWriting(out_.sums.data(), 3 * rows * sizeof(double));
        }
        if (has_name) ReserveTexts(&out_.names, rows);
        if (has_id) ReserveTexts(&out_.ids, rows);
        out_.row_lines.reserve(rows);
        std::string_view line;
        while (lines_.Next(&line)) {
            if (IsBlank(line)) continue;
            // Summing keeps one row, read over the last (no fresh zeros a
            // row); the general path starts it afresh.
            const size_t kept = weights_ != nullptr ? 0 : out_.values.size();
            if (weights_ != nullptr && !spectral_tail) out_.values.clear();
            Cells c(line, separator_);
            std::string_view cell;
            size_t n = 0;
            for (;; ++n) {
                if (spectral_tail && n == first_spectral && !c.done &&
                    FastRow(line.substr(c.pos), kept, columns - first_spectral)) {
                    n = columns;
                    break;
                }
                if (!c.Next(&cell)) break;
                if (n == columns)
                    return Fail("more than " + std::to_string(columns) + " cells, expected " +
                                std::to_string(columns) + " (" + what + ")");
                if (role[n] >= 0) {
                    double v = 0;
                    if (!Value(cell, n + 1, &v)) return false;
                    out_.values.push_back(v);
                } else if (role[n] == kId) {
                    out_.ids.emplace_back(cell);
                } else if (role[n] == kName) {
                    out_.names.emplace_back(cell);
                }
            }
            if (c.bad_quote) return Fail("column " + std::to_string(n + 1) + ": a quote is not closed");
            if (n != columns) return TooFew(n, columns, what);
            if (weights_ != nullptr) SampleRowRead();
            if (KeepsTooMany()) return false;
            out_.row_lines.push_back(lines_.number);
            ++out_.samples;
        }
        ++lines_.number;
        if (out_.samples == 0) return Fail("no data rows below the header");
        out_.summed = weights_ != nullptr;
        Finish();
        return true;
    }

    const ReadOptions& options_;
    Spectra& out_;
    std::string& error_;
    Lines lines_;
    const RowWeights* weights_ = nullptr;  // summing as the rows come; null: every value kept
    std::vector<size_t> served_;           // wavelength rows: the row each grid wavelength took
    size_t next_grid_ = 0;                 // the first grid wavelength no row has served yet
    bool gave_up_ = false;                 // a grid wavelength between two rows: values incomplete
    bool any_value_ = false;
    bool row_largest_known_ = false;  // the row FastRow read last gave row_largest_
    double row_largest_ = 0;
    std::vector<size_t> sample_bands_;     // sample rows: the column of each grid wavelength
    SpectraView sample_view_;              // and a row's values seen through them,
    size_t sample_first_ = 0;              // from this column on
    bool by_sample_ = false;               // sample rows off the grid: each row to options_.sum_sample
    char separator_ = ',';
    std::string_view header_;  // the header line
    size_t columns_ = 0;       // its cells
    Lines rows_;               // the lines after the header
    size_t underflows_ = 0;
    std::string first_underflow_;
};

}  // namespace

bool ReadDelimited(std::string_view text, const ReadOptions& options, Spectra* out, std::string* error) {
    Reader reader(text, options, out, error);
    if (!reader.Read()) return false;
    if (!reader.GaveUpSums()) return true;
    // Off the weights' wavelengths: read again, keeping every value (the
    // same rows, so the same outcome).
    ReadOptions whole = options;
    whole.sum_with = nullptr;
    *out = Spectra();
    return Reader(text, whole, out, error).Read();
}

}  // namespace tristim::cli
