// CSV and tab-separated text with a sample per row: the header's columns,
// then the rows.
#include "delimited_reader.h"
#include "line_pieces.h"
#include "parallel.h"

namespace tristim::cli {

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
    out_->scale = options_.percent ? 100 : 1;
    // In pieces where no piece can tell alone what the rows before it hold:
    // every value kept, of more bytes than max_kept (each takes 2 bytes of
    // the file at least).
    const size_t rest = lines_.text.size() - std::min(lines_.pos, lines_.text.size());
    const bool pieces = options_.threads > 1 && (options_.take || rest / 2 <= options_.max_kept / sizeof(double));
    if (!pieces && options_.wavelengths_known) options_.wavelengths_known(*out_);
    if (pieces ? !ReadSamplePieces() : !SampleRows()) return false;
    ++lines_.number;
    if (out_->samples == 0) return Fail("no data rows below the header");
    out_->largest = largest_;
    Finish();
    return true;
}

double* DelimitedReader::BatchRow(size_t s) {
    const size_t bands = out_->nm.size();
    if (options_.take) {
        if (batch_.empty()) batch_.resize(SamplesPerPart(kBatchRows) * bands);
        return batch_.data() + batch_rows_ * bands;
    }
    if (out_->values.size() < (s + 1) * bands) out_->values.resize((s + 1) * bands);
    return out_->values.data() + s * bands;
}

void DelimitedReader::HandBatch(size_t first) {
    if (batch_rows_ == 0) return;
    options_.take(*out_, Batch{first, batch_rows_, batch_.data(), out_->nm.size(), 1});
    batch_rows_ = 0;
}

bool DelimitedReader::SampleRows(size_t first) {
    const size_t columns = columns_, bands = out_->nm.size();
    const std::string what = "one per column of the header";
    const bool counted = first != SIZE_MAX;  // the texts and lines written in place
    size_t s = counted ? first : out_->samples, batch_first = s;
    if (!counted) {
        const size_t rows = ReserveValues(bands);
        if (has_name_) ReserveTexts(&out_->names, rows);
        if (has_id_) ReserveTexts(&out_->ids, rows);
        out_->row_lines.reserve(rows);
    }
    const size_t batch = SamplesPerPart(kBatchRows);
    std::string_view line;
    while (lines_.Next(&line)) {
        if (IsBlank(line)) continue;
        if (options_.take && batch_rows_ == batch) {
            HandBatch(batch_first);
            batch_first = s;
        }
        double* const row = BatchRow(s);
        Cells c(line, separator_);
        std::string_view cell;
        size_t n = 0;
        double largest = 0;
        bool known = false;  // largest
        for (;; ++n) {
            if (spectral_tail_ && n == first_spectral_ && !c.done &&
                FastRow(line.substr(c.pos), columns - first_spectral_, row, &largest)) {
                n = columns;
                known = true;
                break;
            }
            if (!c.Next(&cell)) break;
            if (n == columns)
                return Fail("more than " + std::to_string(columns) + " cells, expected " +
                            std::to_string(columns) + " (" + what + ")");
            if (role_[n] >= 0) {
                if (!Value(cell, n + 1, row + role_[n])) return false;
            } else if (role_[n] == kId) {
                if (counted) out_->ids[s] = cell;
                else out_->ids.emplace_back(cell);
            } else if (role_[n] == kName) {
                if (counted) out_->names[s] = cell;
                else out_->names.emplace_back(cell);
            }
        }
        if (c.bad_quote) return Fail("column " + std::to_string(n + 1) + ": a quote is not closed");
        if (n != columns) return TooFew(n, columns, what);
        RowRead(row, bands, known ? &largest : nullptr);
        if (!counted && KeepsTooMany((s + 1) * bands)) return false;
        if (counted) out_->row_lines[s] = lines_.number;
        else out_->row_lines.push_back(lines_.number);
        ++s;
        if (!counted) out_->samples = s;
        if (options_.take) ++batch_rows_;
    }
    if (options_.take) HandBatch(batch_first);
    return true;
}

// The rows in pieces (line_pieces.h), each read by a copy of this reader
// into its place among the file's samples (the pieces' rows counted as they
// were cut): the first piece that fails gives the message one reading of
// the whole would have, and the largest value and the underflows come out
// as its would.
bool DelimitedReader::ReadSamplePieces() {
    const std::vector<LinePiece> cut = CutLines(lines_.text, lines_.pos, lines_.number, options_.threads);
    std::vector<size_t> first(cut.size() + 1, 0);
    for (size_t i = 0; i < cut.size(); ++i) first[i + 1] = first[i] + cut[i].rows;
    const size_t total = first.back(), bands = out_->nm.size();
    if (TooMany(total * bands)) return SampleRows();  // refused at the row where the values grow too many
    out_->samples = total;  // known before the first batch
    if (options_.wavelengths_known) options_.wavelengths_known(*out_);
    if (!options_.take) SizeOnThreads(&out_->values, total * bands, options_.threads);
    if (has_id_) SizeOnThreads(&out_->ids, total, options_.threads);
    if (has_name_) SizeOnThreads(&out_->names, total, options_.threads);
    SizeOnThreads(&out_->row_lines, total, options_.threads);
    out_->samples = total;
    std::vector<DelimitedReader> pieces(cut.size(), *this);
    std::vector<std::string> errors(cut.size());
    std::vector<char> read(cut.size());
    RunParts(options_.threads, cut.size(), [&](size_t i) {
        DelimitedReader& r = pieces[i];
        r.error_ = &errors[i];
        r.lines_ = Lines{lines_.text.substr(0, cut[i].end), cut[i].begin, cut[i].line};
        read[i] = r.SampleRows(first[i]);
    });
    for (size_t i = 0; i < cut.size(); ++i) {
        DelimitedReader& r = pieces[i];
        if (!read[i]) {
            *error_ = std::move(errors[i]);
            return false;
        }
        if (r.any_value_ && (!any_value_ || r.largest_ > largest_)) {
            largest_ = r.largest_;
            any_value_ = true;
        }
        if (r.underflows_ > 0 && underflows_ == 0) first_underflow_ = std::move(r.first_underflow_);
        underflows_ += r.underflows_;
        lines_.number = r.lines_.number;
    }
    return true;
}

}  // namespace tristim::cli
