// CSV and tab-separated text with a wavelength per row, read in two passes:
// each row's first cell (the wavelengths), then blocks of sample columns,
// every row's cells of a block into a block of values handed on whole
// (complete spectra). One thread resumes each row where the block before
// stopped, so that every cell is read once; several find each row's start of
// every block first, then read blocks at once. Any fault sends the reading
// to CheckWavelengthRows, which names the first in the file's order.
#include <atomic>
#include <memory>

#include "delimited_reader.h"
#include "line_pieces.h"
#include "parallel.h"

namespace tristim::cli {
namespace {

constexpr size_t kBlockBytes = size_t{1} << 20;  // a block's values

// What a block found besides its values: its largest (the first of equals
// in the file's order: rows first, then blocks), its underflows.
struct BlockFound {
    double largest = 0;
    size_t largest_row = SIZE_MAX;
    size_t underflows = 0;
    size_t under_row = 0, under_column = 0;
    std::string under_cell;

    void Row(size_t r, double most) {
        if (largest_row == SIZE_MAX || most > largest) {
            largest = most;
            largest_row = r;
        }
    }
    // b: a block after this one's.
    void Join(const BlockFound& b) {
        if (b.largest_row != SIZE_MAX &&
            (largest_row == SIZE_MAX || b.largest > largest || (b.largest == largest && b.largest_row < largest_row))) {
            largest = b.largest;
            largest_row = b.largest_row;
        }
        if (b.underflows > 0 && (underflows == 0 || b.under_row < under_row ||
                                 (b.under_row == under_row && b.under_column < under_column))) {
            under_row = b.under_row;
            under_column = b.under_column;
            under_cell = b.under_cell;
        }
        underflows += b.underflows;
    }
};

// The cell at p that ScanNumber declined, read as Cells and ParseNumber read
// it: its end (the separator, or end), or null at a fault.
const char* OtherCell(const char* p, const char* end, char separator, double* v, bool* underflow,
                      std::string* shown) {
    Cells c(std::string_view(p, static_cast<size_t>(end - p)), separator);
    std::string_view cell;
    if (!c.Next(&cell)) return nullptr;
    const NumberRead read = ParseNumber(cell, v);
    if (read == NumberRead::kOverflow || read == NumberRead::kInvalid) return nullptr;
    *underflow = read == NumberRead::kUnderflow;
    if (*underflow) *shown = ShownCell(cell);
    return c.done ? end : p + c.pos - 1;
}

// A row's cells of the block that are not all bare numbers, one at a time:
// the end of the last, or null at a fault.
const char* OtherCells(const char* p, const char* end, char separator, size_t r, size_t first, size_t count,
                       double* row, double* largest, BlockFound* found) {
    double most = -HUGE_VAL;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            if (p == end) return nullptr;  // fewer cells
            ++p;
        }
        double v = 0;
        const char* q = ScanNumber<true>(p, end, separator, &v);
        if (q == nullptr) {
            bool underflow = false;
            std::string shown;
            q = OtherCell(p, end, separator, &v, &underflow, &shown);
            if (q == nullptr) return nullptr;
            if (underflow && found->underflows++ == 0) {
                found->under_row = r;
                found->under_column = first + i;
                found->under_cell = std::move(shown);
            }
        }
        row[i] = v;
        most = v > most ? v : most;
        p = q;
    }
    *largest = most;
    return p;
}

// Samples [first, first + count) of every row: row r's cells from at[r] on
// (moved past them), into out[r * row_stride + i]. last: the block closes
// the rows. False at a fault.
bool ReadBlock(std::string_view text, const std::vector<size_t>& ends, char separator, bool percent, size_t first,
               size_t count, bool last, std::vector<size_t>* at, double* out, size_t row_stride, BlockFound* found) {
    for (size_t r = 0; r < ends.size(); ++r) {
        const char* const p = text.data() + (*at)[r];
        const char* const end = text.data() + ends[r];
        double* const row = out + r * row_stride;
        double most = 0;
        if (p > end) return false;  // fewer cells
        const char* q = nullptr;
        if (!ReadBareCells(std::string_view(p, static_cast<size_t>(end - p)), separator, count, row, &most, &q))
            q = OtherCells(p, end, separator, r, first, count, row, &most, found);
        if (q == nullptr || (last ? q != end : q == end)) return false;  // a fault, more cells, or fewer
        if (percent) {
            for (size_t i = 0; i < count; ++i) row[i] = row[i] / 100;
            most = most / 100;  // the order kept
        }
        found->Row(r, most);
        (*at)[r] = static_cast<size_t>(q - text.data()) + 1;
    }
    return true;
}

// The separators in [p, p + n): a loop the compiler makes wide.
size_t Separators(const char* p, size_t n, char separator) {
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) count += p[i] == separator;
    return count;
}

// The start of every block's first cell in row [begin, end): at[k] for the
// block from sample k * block (k > 0); past end where the row has too few.
// A row without quotes is counted a stretch at a time, then searched in the
// stretch where a block starts; one with quotes is read cell by cell.
void BlockStarts(std::string_view text, size_t begin, size_t end, char separator, size_t block, size_t blocks,
                 std::vector<size_t>* at) {
    constexpr size_t kStretch = 4096;
    const char* p = text.data() + begin;
    const char* const stop = text.data() + end;
    const bool quoted = std::memchr(p, '"', static_cast<size_t>(stop - p)) != nullptr;
    Cells c(std::string_view(p, static_cast<size_t>(stop - p)), separator);
    std::string_view cell;
    size_t cells = 0;  // the cells before p
    for (size_t k = 1; k < blocks; ++k) {
        const size_t want = k * block;
        if (quoted) {
            for (; cells < want && !c.done && c.Next(&cell); ++cells) p = text.data() + begin + c.pos;
        } else {
            for (size_t n = 0; cells < want && stop - p > static_cast<ptrdiff_t>(kStretch) &&
                               cells + (n = Separators(p, kStretch, separator)) < want;) {
                cells += n;
                p += kStretch;
            }
            for (; cells < want && p < stop; ++p) cells += *p == separator;
        }
        (*at)[k] = cells == want ? static_cast<size_t>(p - text.data()) : end + 1;
    }
}

}  // namespace

bool DelimitedReader::WavelengthColumn() {
    // One thread follows the lines as Lines does; several find their ends
    // at once first (a row is as long as the file has samples).
    Lines lines = rows_;
    const std::vector<LineSpan> spans =
        options_.threads > 1 ? SplitLines(rows_.text, rows_.pos, options_.threads) : std::vector<LineSpan>();
    const std::string_view text = rows_.text;
    std::string_view line, cell;
    for (size_t k = 0; options_.threads > 1 ? k < spans.size() : lines.Next(&line); ++k) {
        if (options_.threads > 1) {
            line = text.substr(spans[k].begin, spans[k].end - spans[k].begin);
            ++lines.number;
        }
        if (IsBlank(line)) continue;
        Cells c(line, separator_);
        c.Next(&cell);
        double nm = 0;
        if (c.bad_quote || c.done || ParseNumber(cell, &nm) != NumberRead::kOk || !InWavelengthRange(nm) ||
            (!out_->nm.empty() && nm <= out_->nm.back()))
            return false;
        out_->nm.push_back(nm);
        out_->row_lines.push_back(lines.number);
        const size_t at = static_cast<size_t>(line.data() - text.data());
        starts_.push_back(at + c.pos);
        row_ends_.push_back(at + line.size());
    }
    return out_->nm.size() >= 2 && !TooMany(out_->nm.size() * out_->samples);
}

bool DelimitedReader::WavelengthBlocks() {
    const size_t samples = out_->samples, rows = out_->nm.size();
    const bool keep = !options_.take;
    const int threads = options_.threads;
    size_t block = keep && threads <= 1 ? samples : std::max<size_t>(1, kBlockBytes / sizeof(double) / rows);
    if (threads > 1) block = std::min(block, (samples + 4 * static_cast<size_t>(threads) - 1) / (4 * static_cast<size_t>(threads)));
    block = std::min(samples, SamplesPerPart(block));
    const size_t blocks = (samples + block - 1) / block;
    if (keep) out_->values.resize(rows * samples);
    // Each block's start in every row: one thread's resume where the block
    // before stopped; several threads' are found first.
    std::vector<std::vector<size_t>> at(threads <= 1 ? 1 : blocks, starts_);
    if (threads > 1 && blocks > 1) {
        RunParts(threads, rows, [&](size_t r) {
            std::vector<size_t> row(blocks);
            BlockStarts(lines_.text, starts_[r], row_ends_[r], separator_, block, blocks, &row);
            for (size_t k = 1; k < blocks; ++k) at[k][r] = row[k];
        });
    }
    std::vector<BlockFound> found(blocks);
    std::vector<char> read(blocks, 0);
    std::atomic<bool> failed{false};  // no block read after a fault
    RunParts(threads, blocks, [&](size_t k) {
        if (failed.load(std::memory_order_relaxed)) return;
        const size_t first = k * block, count = std::min(block, samples - first);
        thread_local std::unique_ptr<double[]> values;  // no zeros written first
        thread_local size_t room = 0;
        if (!keep && room < rows * count) {
            room = rows * count;
            values.reset(new double[room]);
        }
        double* const out = keep ? out_->values.data() + first : values.get();
        const size_t stride = keep ? samples : count;
        std::vector<size_t>& starts = at[threads <= 1 ? 0 : k];
        read[k] = ReadBlock(lines_.text, row_ends_, separator_, options_.percent, first, count, k + 1 == blocks,
                            &starts, out, stride, &found[k]);
        if (!read[k]) failed = true;
        else if (!keep) options_.take(*out_, Batch{first, count, out, 1, stride});
    });
    BlockFound all;
    for (size_t k = 0; k < blocks; ++k) {
        if (!read[k]) return false;
        all.Join(found[k]);
    }
    out_->largest = all.largest;
    underflows_ = all.underflows;
    if (underflows_ > 0)
        first_underflow_ = "line " + std::to_string(out_->row_lines[all.under_row]) + ", column " +
                           std::to_string(all.under_column + 2) + ": '" + all.under_cell + "'";
    return true;
}

}  // namespace tristim::cli
