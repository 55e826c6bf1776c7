// The results of "tristim xyz" in the four forms the program writes: the
// table, CSV, JSON and CGATS.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "colorimetry.h"
#include "comparison.h"
#include "json_text.h"
#include "notes.h"
#include "spectra.h"
#include "uncertainty.h"

namespace tristim::cli {

// x, y, L*, a*, b* are NaN where they have no value (a channel whose
// weights add up to 0): null in JSON, empty in CSV and CGATS, "-" in the table.
struct SampleResult {
    Xyz v;
    double x = 0, y = 0, L = 0, a = 0, b = 0;
};

// What the results were computed with, as the output names it.
struct XyzHeader {
    std::string observer;        // "CIE 1931 2° (id 1)"
    std::string illuminant;      // "D65 (id 4)"
    std::string illuminant_name; // for CGATS ILLUMINATION_NAME: "D65"
    std::string observer_angle;  // for CGATS OBSERVER_ANGLE: "2", "10"
    int pitch = 10;
    std::string method;    // the weights: "10 nm weight sets", "5 nm weights from the 1 nm products", ...
    std::string bandpass;  // what was done for it: "corrected" (nothing), "uncorrected" (its table), "stearns"
    Xyz white;
    std::vector<std::string> comments;  // table only: "weights ...", "white ...", "file ..."
    std::vector<std::string> notes;
    std::vector<NoteKind> note_kinds;  // beside notes
    const Comparison* comparison = nullptr;  // with a standard: the differences from it
    // With --uncertainty: one per sample, in every form u(X) ... u(b*) added.
    const std::vector<SampleUncertainty>* uncertainty = nullptr;
};

// Where an output form hands its text, in order, as it is made.
using Put = std::function<void(const std::string&)>;

// After sample s, *text is handed to put and cleared every kRun samples, so
// that a big file's output is never held whole.
constexpr size_t kRun = 2048;
inline void HandOnRun(size_t s, std::string* text, const Put& put) {
    if ((s + 1) % kRun != 0) return;
    put(*text);
    text->clear();
}

// A CSV cell: the text, quoted (quotes doubled) where it holds a comma, a
// quote or a line break.
std::string CsvCell(const std::string& s);

// The table, handed to put in order a few thousand lines at a time (as
// WriteCsvRows, WriteJson and WriteCgats hand theirs).
void WriteTable(const XyzHeader& h, const Spectra& file, const std::vector<SampleResult>& r,
                const Put& put);
// Samples [from, to); the header line with the first. comparison, u: as
// XyzHeader's.
void WriteCsv(const Spectra& file, const std::vector<SampleResult>& r, size_t from, size_t to, std::string* out,
              const Comparison* comparison = nullptr, const std::vector<SampleUncertainty>* u = nullptr);
// Every sample's CSV line, the header line first, handed to put in order a
// few thousand lines at a time.
void WriteCsvRows(const Spectra& file, const std::vector<SampleResult>& r,
                  const Put& put, const Comparison* comparison = nullptr,
                  const std::vector<SampleUncertainty>* u = nullptr);
// One JSON document: "header", then "samples", one object each.
void WriteJson(const XyzHeader& h, const Spectra& file, const std::vector<SampleResult>& r,
               const Put& put);
// A sample's JSON object opened: "id" and "name" (null where the file has
// none), then X, Y, Z, x, y; the xyz and source commands add the rest and
// close it.
void JsonSampleHead(const Spectra& file, size_t s, const Xyz& v, double x, double y, JsonWriter* json);
// CGATS input (source holds its text) keeps every keyword and field and gains
// or replaces XYZ_X XYZ_Y XYZ_Z LAB_L LAB_A LAB_B (and, with uncertainties,
// XYZ_X_U XYZ_Y_U XYZ_Z_U XYZ_R_XY XYZ_R_XZ XYZ_R_YZ LAB_L_U LAB_A_U LAB_B_U); other input becomes a new
// CGATS.17 file with SAMPLE_ID, SAMPLE_NAME, SPEC_<nm> and those fields.
// The text is handed to put in order, a few thousand sets at a time.
bool WriteCgats(const XyzHeader& h, std::string_view source, const Spectra& file,
                const std::vector<SampleResult>& r, const Put& put,
                std::string* error);

}  // namespace tristim::cli
