// CSV and tab-separated text with a sample per row: the header's columns,
// then the rows.
#include "delimited_reader.h"
#include "line_pieces.h"
#include "parallel.h"

namespace tristim::cli {

// Sample rows, summed as each is read (the values hold that row alone,
// written over in place): each sample's X, Y, Z from its values at the
// grid's columns, or, off them, from the caller's sum_sample.
void DelimitedReader::SampleRowRead() {
    RowRead(0);
    double sums[3] = {0, 0, 0};
    if (by_sample_) {
        options_.sum_sample(*out_, out_->values.data(), sums);
    } else {
        SpectraView row = sample_view_;
        row.values = out_->values.data() + sample_first_;
        AddTristimulus(row, 1, weights_->x, weights_->y, weights_->z, sample_bands_.size(), sums);
    }
    out_->sums.insert(out_->sums.end(), sums, sums + 3);
}

bool DelimitedReader::SampleColumns(bool keep, std::vector<int>* role, bool* has_id, bool* has_name) {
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
                out_->nm.push_back(nm);
                out_->cell_columns.push_back(static_cast<int>(c + 1));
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
        out_->notes.push_back("columns not used: " + list);
    }
    return true;
}

bool DelimitedReader::ReadSampleRows() {
    out_->layout = Layout::kSampleRows;
    const bool rows_follow = RowsFollow();
    if (!SampleColumns(rows_follow, &role_, &has_id_, &has_name_)) return false;
    if (!rows_follow) return NoRows();
    // Where the spectral columns close the row (id and name first), a row's
    // values are read in one pass.
    while (first_spectral_ < columns_ && role_[first_spectral_] < 0) ++first_spectral_;
    for (size_t c = first_spectral_; c < columns_; ++c) spectral_tail_ = spectral_tail_ && role_[c] >= 0;
    // Summing here needs the columns on the weights' wavelengths; off
    // them each row goes to the caller's sum_sample, and without it every
    // value is kept.
    if (weights_ != nullptr && options_.choose_weights) weights_ = options_.choose_weights(out_->nm);
    if (weights_ != nullptr &&
        !PlanGrid(out_->nm, Interpolation::kAuto, weights_->first_nm, weights_->step_nm, weights_->last_nm)
             .interpolates) {
        sample_bands_ = DirectBands(out_->nm, weights_->first_nm, weights_->step_nm, weights_->last_nm);
        // Bands that follow one another need no table.
        const bool consecutive = sample_bands_.back() - sample_bands_.front() + 1 == sample_bands_.size();
        sample_first_ = consecutive ? sample_bands_.front() : 0;
        sample_view_ = {nullptr, 0, 1, consecutive ? nullptr : sample_bands_.data()};
    } else if (weights_ != nullptr && options_.sum_sample) {
        by_sample_ = true;
    } else {
        weights_ = nullptr;
    }
    // In pieces where no piece can tell alone what the rows before it hold:
    // every value kept, of more bytes than max_kept (each takes 2 bytes of
    // the file at least).
    const size_t rest = lines_.text.size() - std::min(lines_.pos, lines_.text.size());
    const bool pieces = options_.threads > 1 && (weights_ != nullptr || rest / 2 <= options_.max_kept / sizeof(double));
    if (pieces ? !ReadSamplePieces() : !SampleRows()) return false;
    ++lines_.number;
    if (out_->samples == 0) return Fail("no data rows below the header");
    out_->summed = weights_ != nullptr;
    Finish();
    return true;
}

bool DelimitedReader::SampleRows() {
    const size_t columns = columns_;
    const std::string what = "one per column of the header";
    const size_t rows = ReserveValues(out_->nm.size());
    if (weights_ != nullptr && rows > 0 && rows <= lines_.text.size() / 8) {
        out_->sums.reserve(3 * rows);
        PrefaultForWriting(out_->sums.data(), 3 * rows * sizeof(double));
    }
    if (has_name_) ReserveTexts(&out_->names, rows);
    if (has_id_) ReserveTexts(&out_->ids, rows);
    out_->row_lines.reserve(rows);
    std::string_view line;
    while (lines_.Next(&line)) {
        if (IsBlank(line)) continue;
        // Summing keeps one row, read over the last (no fresh zeros a
        // row); the general path starts it afresh.
        const size_t kept = weights_ != nullptr ? 0 : out_->values.size();
        if (weights_ != nullptr && !spectral_tail_) out_->values.clear();
        Cells c(line, separator_);
        std::string_view cell;
        size_t n = 0;
        for (;; ++n) {
            if (spectral_tail_ && n == first_spectral_ && !c.done &&
                FastRow(line.substr(c.pos), kept, columns - first_spectral_)) {
                n = columns;
                break;
            }
            if (!c.Next(&cell)) break;
            if (n == columns)
                return Fail("more than " + std::to_string(columns) + " cells, expected " +
                            std::to_string(columns) + " (" + what + ")");
            if (role_[n] >= 0) {
                double v = 0;
                if (!Value(cell, n + 1, &v)) return false;
                out_->values.push_back(v);
            } else if (role_[n] == kId) {
                out_->ids.emplace_back(cell);
            } else if (role_[n] == kName) {
                out_->names.emplace_back(cell);
            }
        }
        if (c.bad_quote) return Fail("column " + std::to_string(n + 1) + ": a quote is not closed");
        if (n != columns) return TooFew(n, columns, what);
        if (weights_ != nullptr) SampleRowRead();
        if (KeepsTooMany()) return false;
        out_->row_lines.push_back(lines_.number);
        ++out_->samples;
    }
    return true;
}

namespace {

template <typename T>
void Append(std::vector<T>* to, std::vector<T>* from) {
    to->insert(to->end(), std::make_move_iterator(from->begin()), std::make_move_iterator(from->end()));
    std::vector<T>().swap(*from);
}

}  // namespace

// The rows in pieces (line_pieces.h), each read by a copy of this reader
// into a Spectra of its own, then joined in the file's order: the first
// piece that fails gives the message one reading of the whole would have,
// and the largest value and the underflows come out as its would.
bool DelimitedReader::ReadSamplePieces() {
    const std::vector<LinePiece> cut = CutLines(lines_.text, lines_.pos, lines_.number, options_.threads);
    std::vector<DelimitedReader> pieces(cut.size(), *this);
    std::vector<Spectra> parts(cut.size());
    std::vector<std::string> errors(cut.size());
    std::vector<char> read(cut.size());
    RunParts(options_.threads, cut.size(), [&](size_t i) {
        DelimitedReader& r = pieces[i];
        parts[i].nm = out_->nm;
        r.out_ = &parts[i];
        r.error_ = &errors[i];
        r.lines_ = Lines{lines_.text.substr(0, cut[i].end), cut[i].begin, cut[i].line};
        read[i] = r.SampleRows();
    });
    for (size_t i = 0; i < cut.size(); ++i) {
        DelimitedReader& r = pieces[i];
        Spectra& part = parts[i];
        if (!read[i]) {
            *error_ = std::move(errors[i]);
            return false;
        }
        Append(&out_->values, &part.values);
        Append(&out_->sums, &part.sums);
        Append(&out_->ids, &part.ids);
        Append(&out_->names, &part.names);
        Append(&out_->row_lines, &part.row_lines);
        out_->samples += part.samples;
        if (r.any_value_) {
            out_->largest = any_value_ && !(part.largest > out_->largest) ? out_->largest : part.largest;
            any_value_ = true;
        }
        if (r.underflows_ > 0 && underflows_ == 0) first_underflow_ = std::move(r.first_underflow_);
        underflows_ += r.underflows_;
        lines_.number = r.lines_.number;
    }
    return true;
}

}  // namespace tristim::cli
