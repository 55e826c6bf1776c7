#include "spectra.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/mman.h>  // madvise
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "encoding.h"
#include "readers.h"
#include "text.h"

namespace tristim::cli {

std::string Spectra::Where(size_t sample, size_t band) const {
    if (layout == Layout::kCgats)
        return "set " + std::to_string(sample + 1) + ", field " + cell_fields[band];
    const bool by_wavelength = layout == Layout::kWavelengthRows;
    const int line = row_lines[by_wavelength ? band : sample];
    const int column = cell_columns[by_wavelength ? sample : band];
    std::string where = "line " + std::to_string(line) + ", column " + std::to_string(column);
    if (by_wavelength && !names.empty()) where += " (" + ShownCell(names[sample]) + ")";
    return where;
}

std::string Spectra::Label(size_t sample) const {
    if (!names.empty() && !names[sample].empty()) return names[sample];
    if (!ids.empty() && !ids[sample].empty()) return ids[sample];
    return std::to_string(sample + 1);
}

double Largest(const double* v, size_t n, double from) {
    double largest = from;
    for (size_t i = 0; i < n; ++i) largest = v[i] > largest ? v[i] : largest;
    return largest;
}

bool ReadInput(const std::string& path, const std::string& shown_path, size_t max_input, std::string* text,
               std::string* error) {
    std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = "cannot open " + Shown(shown_path) + ": " + std::strerror(errno);
        return false;
    }
    // A file of known size in one read; standard input (or a file that grows)
    // in chunks after it.
    std::string content;
    bool too_long = false;
    if (f != stdin && std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);  // a directory's is LONG_MAX: reading it fails below
        std::rewind(f);
        too_long = size > 0 && size < LONG_MAX && static_cast<unsigned long>(size) > max_input;
        if (size > 0 && size < LONG_MAX && !too_long) {
            content.resize(static_cast<size_t>(size));
            content.resize(std::fread(content.data(), 1, content.size(), f));
        }
    }
    char buf[1 << 16];
    size_t n = 0;
    while (!too_long && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        too_long = n > max_input - content.size();
        // Grown by doubling, but never past the limit.
        if (!too_long && content.size() + n > content.capacity())
            content.reserve(std::min(max_input, std::max(2 * content.capacity(), content.size() + n)));
        if (!too_long) content.append(buf, n);
    }
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    if (f != stdin) std::fclose(f);
    if (too_long) {
        *error = Shown(shown_path) + ": longer than --max-input (" + std::to_string(max_input) +
                 " bytes), the most held in memory; give a larger --max-input to read it";
        return false;
    }
    if (failed) {
        *error = "cannot read " + Shown(shown_path) + ": " + std::strerror(err);
        return false;
    }
    *text = std::move(content);
    return true;
}

void PrefaultForWriting(void* p, size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
    const uintptr_t page = 4096;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

bool LoadInput(const std::string& path, const std::string& shown_path, size_t max_input, InputText* out,
               std::string* error) {
#if !defined(_WIN32)
    // A regular file is read whole at the size fstat gives, whatever
    // --max-input says (as much memory as a mapping of it would take); a
    // file that shrinks meanwhile gives what it still held. It is read, not
    // mapped: another process that truncates a mapped file makes its reader
    // fail with SIGBUS.
    const int fd = path == "-" ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const size_t size = static_cast<size_t>(st.st_size);
        out->held.reset(new char[size + 1]);
        PrefaultForWriting(out->held.get(), size + 1);
        size_t held = 0;
        while (held < size) {
            const ssize_t n = read(fd, out->held.get() + held, size - held);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                *error = "cannot read " + Shown(shown_path) + ": " + std::strerror(errno);
                close(fd);
                out->held.reset();
                return false;
            }
            if (n == 0) break;
            held += static_cast<size_t>(n);
        }
        close(fd);
        out->held[held] = '\0';
        out->held_size = held;
        return true;
    }
    if (fd >= 0) close(fd);
#endif
    return ReadInput(path, shown_path, max_input, &out->read, error);
}

bool ReadSpectra(std::string_view bytes, const ReadOptions& options, Spectra* out, std::string* error) {
    std::string converted;
    std::string_view text;
    if (!DecodeInput(bytes, options.shown_path, &converted, &text, error)) return false;
    Spectra spectra;
    const bool ok = LooksLikeCgats(text) ? ReadCgats(text, options, &spectra, error)
                                         : ReadDelimited(text, options, &spectra, error);
    if (!ok) return false;
    if (options.reflectance && !spectra.values.empty()) {
        const double largest = spectra.summed ? spectra.largest
                                              : Largest(spectra.values.data(), spectra.values.size(), spectra.values[0]);
        const double as_read = largest * spectra.scale;
        char shown[32];
        std::snprintf(shown, sizeof shown, "%.6g", as_read);
        if (spectra.scale == 1 && as_read > 5) {
            *error = Shown(options.shown_path) + ": the largest value is " + shown +
                     ", which is no reflectance factor (0 to 1): if the file is in percent, use --percent";
            return false;
        }
        if (spectra.scale == 100 && as_read < 1.5)
            spectra.notes.push_back(std::string("the values are read in percent, but the largest is ") + shown +
                                    ": they look like factors (0 to 1)");
    }
    *out = std::move(spectra);
    return true;
}

std::string ShownPath(const std::string& path) { return path == "-" ? "<stdin>" : path; }

bool ReadSpectraFile(const std::string& path, ReadOptions options, size_t max_input, Spectra* out,
                     std::string* error) {
    options.shown_path = ShownPath(path);
    options.max_kept = max_input;
    InputText input;
    return LoadInput(path, options.shown_path, max_input, &input, error) &&
           ReadSpectra(input.View(), options, out, error);
}

}  // namespace tristim::cli
