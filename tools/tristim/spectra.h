// Spectra read from a measurement file: the file's own wavelengths and one
// value per sample at each of them, with the sample ids and names the file
// gives. The readers check the syntax and the limits below; what the values
// mean (reflectance, a light source, colour-matching functions) is up to the
// caller.
//
// Limits, so that time and memory grow with the data and not with a hostile
// line: a header names at most kMaxColumns columns, a row is refused as soon
// as it has more cells than the header, and the values take 8 bytes each
// (each needs at least 2 bytes of the file).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tristim::cli {

constexpr size_t kMaxColumns = 1000000;
constexpr size_t kDefaultMaxInput = size_t{2} << 30;  // bytes held of an input that must be held whole

enum class Layout {
    kWavelengthRows,  // CSV: a wavelength per row, a sample per column
    kSampleRows,      // CSV or tab-separated: a sample per row, a wavelength per column
    kCgats,           // CGATS text: a sample per set, spectral fields
};

struct Spectra {
    Layout layout = Layout::kWavelengthRows;
    std::vector<double> nm;          // the file's wavelengths, strictly increasing
    size_t samples = 0;
    std::vector<std::string> ids;    // one per sample, or empty when the file has none
    std::vector<std::string> names;  // likewise
    std::vector<double> values;      // as read, divided by the scale (100 for percent)
    double scale = 1;

    // Where each value stands in the file, for messages: the line of each
    // row and the column of each cell (rows are wavelengths or samples).
    std::vector<int> row_lines;
    int header_line = 0;  // CSV and tab-separated: the line of the header
    std::vector<int> cell_columns;
    std::vector<std::string> cell_fields;  // CGATS: the field name of each spectral column

    std::vector<std::string> notes;  // what the reader found worth saying

    // The largest value read (divided by the scale), for the reflectance
    // check of ReadSpectra: kept whether or not the values are.
    double largest = 0;

    size_t bands() const { return nm.size(); }
    double At(size_t sample, size_t band) const {
        return layout == Layout::kWavelengthRows ? values[band * samples + sample]
                                                 : values[sample * nm.size() + band];
    }
    // "line 12, column 4 (name)" or, for CGATS, "set 3, field SPEC_400".
    std::string Where(size_t sample, size_t band) const;
    // The sample as the output labels it: its name, else its id, else its number.
    std::string Label(size_t sample) const;
};

// Samples [first, first + count) of a file: the value of sample i (from 0
// within the batch) at band b (file.nm[b]) is values[i * sample_stride +
// b * band_stride], divided by the scale (100 for percent).
struct Batch {
    size_t first = 0, count = 0;
    const double* values = nullptr;
    size_t sample_stride = 0, band_stride = 0;

    const double* Sample(size_t i) const { return values + i * sample_stride; }
};

struct ReadOptions {
    std::string shown_path;  // the file as messages name it
    // Reflectance: the values are factors (0 to 1) unless percent says they
    // are in percent. A file whose largest value exceeds 5 read as factors is
    // refused (it is almost surely in percent); in percent, a largest value
    // below 1.5 gets a note (it is almost surely in factors).
    bool reflectance = true;
    bool percent = false;
    // Where every value is kept (take unset): the most bytes they may take,
    // 8 a value; a file of more is refused.
    size_t max_kept = kDefaultMaxInput;
    // The threads that read parts of the file at once (line_pieces.h).
    int threads = 1;
    // Called once, on the calling thread, when the file's wavelengths
    // (file.nm, layout, scale, row_lines of a wavelength per row) are known,
    // before the first batch. It may throw.
    std::function<void(const Spectra& file)> wavelengths_known;
    // Each batch of complete spectra, once, on any of the reading threads,
    // in no set order (one thread's in the file's order); the values live
    // only for the call. Where file.samples is 0 at a call, the count is not
    // known yet and the batches come in the file's order on one thread.
    // A batch may come before a fault further on is found: what was made
    // of it stands only where ReadSpectra succeeds. Unset: every value kept
    // in Spectra::values, and no batches.
    std::function<void(const Spectra& file, const Batch& batch)> take;
};

// The band of sample s whose value is largest in magnitude, the first of
// equals: the value a refusal of the sample names.
size_t LargestBand(const Spectra& f, size_t s);

// Reads a file or standard input ("-") whole, up to max_input bytes: a
// longer input is refused. On failure *error gives the system's reason, or
// the limit.
bool ReadInput(const std::string& path, const std::string& shown_path, size_t max_input, std::string* text,
               std::string* error);

// The bytes of an input, followed by a NUL: a regular file mapped read-only
// where the system allows it (no copy, and no fresh pages to fill: reading a
// file of 6 MB into memory takes a fifth longer than a run on it that maps
// it), else read into memory.
//
// A mapped file that another process cuts short while it is mapped would end
// the program with SIGBUS where its bytes were lost. Those pages read as
// NULs instead, and Changed() tells so: no result may stand on them.
struct InputText {
    std::string read;  // the bytes, when not mapped
    const char* mapped = nullptr;
    size_t mapped_size = 0;
    size_t mapped_span = 0;  // the mapping, zeros after the file included
    int guard = -1;          // its place among the guarded mappings

    std::string_view View() const {
        return mapped != nullptr ? std::string_view(mapped, mapped_size) : std::string_view(read);
    }
    // True once bytes of the mapped file were lost, with the message that
    // says so in *error.
    bool Changed(const std::string& shown_path, std::string* error) const;
    InputText() = default;
    InputText(const InputText&) = delete;
    InputText& operator=(const InputText&) = delete;
    ~InputText();
};
// A regular file of any size is mapped; what must be read (standard input,
// a pipe) is held up to max_input bytes, as ReadInput does.
bool LoadInput(const std::string& path, const std::string& shown_path, size_t max_input, InputText* out,
               std::string* error);

// Maps the pages of [p, p + bytes) now, in one call (Linux 5.14 and later):
// a page that faults in when first written costs more here than filling it.
// Elsewhere a no-op.
void PrefaultForWriting(void* p, size_t bytes);

// Reads spectra from text (UTF-8, or UTF-16 with a byte-order mark: see
// DecodeInput), recognising the layout by its content. On failure
// returns false and sets *error to a message that starts with "path:line: "
// (CGATS: "path: ") and says what was expected. text.data()[text.size()]
// must be a NUL (a std::string's, or InputText's): it ends the last line for
// the readers' scans.
bool ReadSpectra(std::string_view text, const ReadOptions& options, Spectra* out, std::string* error);

// The name a path goes by in messages: "<stdin>" for "-".
std::string ShownPath(const std::string& path);

// LoadInput and ReadSpectra of a file given by name ("-": standard input),
// whose text is not needed afterwards; options' shown_path and max_kept come
// from path and max_input.
bool ReadSpectraFile(const std::string& path, ReadOptions options, size_t max_input, Spectra* out,
                     std::string* error);

}  // namespace tristim::cli
