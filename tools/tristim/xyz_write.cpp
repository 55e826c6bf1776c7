#include "xyz_write.h"

#include <algorithm>
#include <cstdio>

#include "parallel.h"

namespace tristim::cli {
namespace {

// WriteCsvRows' runs of kRun samples, a round of them formatted at once,
// each by one thread, then handed on in order: at most a round's text held.
// The one place to switch to another range form of the writers.
void WriteCsvInParts(const Spectra& file, const std::vector<SampleResult>& rows, const Put& put,
                     const Comparison* comparison, const std::vector<SampleUncertainty>* u, int threads) {
    if (threads <= 1) return WriteCsvRows(file, rows, put, comparison, u);
    const size_t run = SamplesPerPart(kRun), runs = (file.samples + run - 1) / run;
    const size_t round = 4 * static_cast<size_t>(threads);
    std::vector<std::string> text(round);
    for (size_t first = 0; first < runs; first += round) {
        const size_t count = std::min(round, runs - first);
        RunParts(threads, count, [&](size_t i) {
            const size_t from = (first + i) * run;
            text[i].clear();
            WriteCsv(file, rows, from, std::min(file.samples, from + run), &text[i], comparison, u);
        });
        for (size_t i = 0; i < count; ++i) put(text[i]);
    }
}

}  // namespace

bool WriteResults(Format format, bool verbose, const XyzHeader& header, std::string_view text, const Spectra& file,
                  const std::vector<SampleResult>& rows, const Put& put, int threads, std::string* error) {
    switch (format) {
    case Format::kTable:
        WriteTable(header, file, rows, put);
        break;
    case Format::kCsv:
        // No comment lines in CSV: the notes go to standard error. A few
        // thousand lines at a time, so that a big file's results need
        // little memory of their own.
        for (size_t i = 0; i < header.notes.size(); ++i)
            if (verbose || header.note_kinds[i] == NoteKind::kData)
                std::fprintf(stderr, "tristim: note: %s\n", header.notes[i].c_str());
        WriteCsvInParts(file, rows, put, header.comparison, header.uncertainty, threads);
        break;
    case Format::kJson:
        WriteJson(header, file, rows, put);
        break;
    case Format::kCgats:
        return WriteCgats(header, text, file, rows, put, error);
    }
    return true;
}

}  // namespace tristim::cli
