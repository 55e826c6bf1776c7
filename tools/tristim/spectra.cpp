#include "spectra.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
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

size_t LargestBand(const Spectra& f, size_t s) {
    size_t largest = 0;
    for (size_t b = 1; b < f.bands(); ++b)
        if (std::fabs(f.At(s, b)) > std::fabs(f.At(s, largest))) largest = b;
    return largest;
}

namespace {

// An opened input read to its end, and closed (standard input left open).
bool ReadOpened(std::FILE* f, const std::string& shown_path, size_t max_input, std::string* text,
                std::string* error) {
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

}  // namespace

bool ReadInput(const std::string& path, const std::string& shown_path, size_t max_input, std::string* text,
               std::string* error) {
    std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = "cannot open " + Shown(shown_path) + ": " + std::strerror(errno);
        return false;
    }
    return ReadOpened(f, shown_path, max_input, text, error);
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

#if !defined(_WIN32)

// The mapped inputs, for the SIGBUS handler: a fault inside one puts zero
// pages over the rest of its file and marks it changed. Set and cleared by
// the thread that reads the inputs, before and after their pages are used.
struct Guarded {
    uintptr_t begin = 0, end = 0;  // the file's pages
    volatile sig_atomic_t changed = 0;
};
Guarded g_guarded[8];
uintptr_t g_page = 4096;

extern "C" void ZeroLostPages(int sig, siginfo_t* info, void*) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Guarded& g : g_guarded) {
        if (at < g.begin || at >= g.end) continue;
        const uintptr_t from = at & ~(g_page - 1);
        if (mmap(reinterpret_cast<void*>(from), g.end - from, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                 0) == MAP_FAILED)
            break;
        g.changed = 1;
        return;  // the read is made again, of zeros
    }
    signal(sig, SIG_DFL);  // not an input's, or no memory for the zeros: the fault again, fatal now
}

int Guard(const char* begin, size_t size) {
    static bool installed = false;
    if (!installed) {
        struct sigaction bus {};
        bus.sa_sigaction = ZeroLostPages;
        bus.sa_flags = SA_SIGINFO;
        sigemptyset(&bus.sa_mask);
        if (sigaction(SIGBUS, &bus, nullptr) != 0) return -1;
        installed = true;
    }
    for (int i = 0; i < static_cast<int>(sizeof g_guarded / sizeof g_guarded[0]); ++i) {
        Guarded& g = g_guarded[i];
        if (g.end != 0) continue;
        g.changed = 0;
        g.begin = reinterpret_cast<uintptr_t>(begin);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        g.end = (g.begin + size + g_page - 1) & ~(g_page - 1);
        return i;
    }
    return -1;
}

#endif

InputText::~InputText() {
#if !defined(_WIN32)
    if (mapped != nullptr) munmap(const_cast<char*>(mapped), mapped_span);
    if (guard >= 0) {
        g_guarded[guard].end = 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        g_guarded[guard].begin = 0;
    }
#endif
}

bool InputText::Changed(const std::string& shown_path, std::string* error) const {
#if !defined(_WIN32)
    if (guard >= 0 && g_guarded[guard].changed) {
        *error = Shown(shown_path) + ": the file was cut short while it was read (by another process?): "
                                     "nothing is computed from it";
        return true;
    }
#else
    (void)shown_path;
    (void)error;
#endif
    return false;
}


bool LoadInput(const std::string& path, const std::string& shown_path, size_t max_input, InputText* out,
               std::string* error) {
#if !defined(_WIN32)
    // The file mapped over the start of a zeroed span one page longer than
    // it: zeros follow the last byte, the NUL the readers need, whatever the
    // file's size. Guarded, or read instead.
    const int fd = path == "-" ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0) g_page = static_cast<uintptr_t>(page);
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && page > 0) {
        const size_t size = static_cast<size_t>(st.st_size);
        const size_t span = (size / static_cast<size_t>(page) + 1) * static_cast<size_t>(page);
        void* zeros = mmap(nullptr, span, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        const int guard = zeros == MAP_FAILED ? -1 : Guard(static_cast<const char*>(zeros), size);
        void* m = guard < 0 ? MAP_FAILED : mmap(zeros, size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0);
        if (m != MAP_FAILED) {
            close(fd);
            out->mapped = static_cast<const char*>(m);
            out->mapped_size = size;
            out->mapped_span = span;
            out->guard = guard;
            return true;
        }
        if (guard >= 0) g_guarded[guard].end = g_guarded[guard].begin = 0;
        if (zeros != MAP_FAILED) munmap(zeros, span);
    }
    // Anything else read from the one opening: a FIFO opened twice would
    // lose what its writer wrote in between.
    if (fd >= 0) {
        std::FILE* f = fdopen(fd, "rb");
        if (f != nullptr) return ReadOpened(f, shown_path, max_input, &out->read, error);
        close(fd);
    }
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
    if (options.reflectance && spectra.samples > 0) {
        const double as_read = spectra.largest * spectra.scale;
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
    if (!LoadInput(path, options.shown_path, max_input, &input, error)) return false;
    const bool read = ReadSpectra(input.View(), options, out, error);
    return !input.Changed(options.shown_path, error) && read;
}

}  // namespace tristim::cli
