#include "source_command.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "colorimetry.h"
#include "conditions.h"
#include "json_text.h"
#include "library.h"
#include "light_source.h"
#include "number_text.h"
#include "spectra.h"
#include "text.h"
#include "tristimulus_sum.h"
#include "xyz_output.h"

namespace tristim::cli {
namespace {

constexpr double kCctMaxDuv = 0.05;  // CIE 15: a CCT is not to be given farther from the locus

// One source's results: under the observer asked for, then with the 1931
// observer.
struct SourceResult {
    Xyz v;
    double x = 0, y = 0, u = 0, v_prime = 0;
    CctDuv cct;
    bool has_cri = false;
    ColourRendering cri;
    std::vector<std::string> notes;
};

// The spectra to describe: a file's samples, or one the library stores.
struct Sources {
    Spectra file;
    std::string shown;  // the file or the illuminant, as the output names it
};

void ReadSources(const Options& o, Sources* in) {
    if (o.files.empty()) {
        StoredSpectrum stored;
        if (!FetchSpectrum(o.illuminant, &stored))
            Refuse(kExitNoData, "the library holds no spectrum under " + IlluminantShown(o));
        Spectra& f = in->file;
        for (size_t i = 0; i < stored.values.size(); ++i)
            f.nm.push_back(stored.first_nm + stored.step_nm * static_cast<double>(i));
        f.samples = 1;
        f.values = stored.values;
        f.names = {IlluminantName(o.illuminant, 1)};
        in->shown = IlluminantLabel(o.illuminant, 1) + " as the library stores it";
        return;
    }
    const std::string& path = o.files[0];
    in->shown = Shown(ShownPath(path));
    std::string error;
    ReadOptions read;
    read.reflectance = false;
    if (!ReadSpectraFile(path, read, o.max_input, &in->file, &error)) InputError(error);
    const Spectra& f = in->file;
    if (f.nm.back() < kCriFirstNm || f.nm.front() > kSourceLastNm)
        InputError(in->shown + ": the file covers " + ShortestText(f.nm.front()) + "-" +
                          ShortestText(f.nm.back()) + " nm, nothing of the 380-780 nm a light source is described on");
}

// A spectrum with no power in 380-780 nm has no colour: refused, naming it.
[[noreturn]] void RefuseDark(const Sources& in, size_t s, const char* why) {
    const Spectra& f = in.file;
    const std::string label = Shown(f.Label(s));
    const std::string where = f.row_lines.empty() && f.layout != Layout::kCgats ? label
                              : f.layout == Layout::kWavelengthRows && !f.names.empty()
                                  ? f.Where(s, 0)  // names the column's sample
                                  : f.Where(s, 0) + " (" + label + ")";
    InputError(in.shown + ": " + where + ": " + why +
                      "; expected a relative spectral power distribution with power between 380 and 780 nm");
}

std::string Cell(double v, bool present, int decimals, int width) {
    return present ? Fixed(v, decimals, width) : std::string(static_cast<size_t>(width) - 1, ' ') + "-";
}

void WriteSourceTable(const std::vector<std::string>& comments, const std::vector<std::string>& notes,
                      const Spectra& f, const std::vector<SourceResult>& rows, const Put& put) {
    std::string text;
    std::string* out = &text;
    for (const std::string& c : comments) *out += "# " + c + "\n";
    for (const std::string& n : notes) *out += "# note       " + n + "\n";
    size_t width = 6;
    for (size_t s = 0; s < f.samples; ++s) width = std::max(width, Shown(f.Label(s)).size());
    char line[512];
    std::snprintf(line, sizeof line, "  %9s  %9s  %9s  %8s  %8s  %8s  %8s  %7s  %8s  %5s", "X", "Y", "Z", "x", "y",
                  "u'", "v'", "CCT", "Duv", "Ra");
    *out += "sample" + std::string(width - 6, ' ') + line;
    for (size_t i = 1; i <= kTestColours; ++i) {
        std::snprintf(line, sizeof line, "  %5s", ("R" + std::to_string(i)).c_str());
        *out += line;
    }
    *out += "\n";
    for (size_t s = 0; s < f.samples; ++s) {
        const SourceResult& r = rows[s];
        const std::string label = Shown(f.Label(s));
        *out += label + std::string(width - label.size(), ' ') + "  " + Fixed(r.v.X, 4, 9) + "  " +
                Fixed(r.v.Y, 4, 9) + "  " + Fixed(r.v.Z, 4, 9) + "  " + Fixed(r.x, 5, 8) + "  " + Fixed(r.y, 5, 8) +
                "  " + Fixed(r.u, 5, 8) + "  " + Fixed(r.v_prime, 5, 8) + "  " +
                Cell(r.cct.cct, r.cct.found, 0, 7) + "  " + Cell(r.cct.duv, r.cct.found, 5, 8) + "  " +
                Cell(r.cri.ra, r.has_cri, 1, 5);
        for (size_t i = 0; i < kTestColours; ++i) *out += "  " + Cell(r.cri.r[i], r.has_cri, 1, 5);
        *out += "\n";
        HandOnRun(s, &text, put);
    }
    put(text);
}

void WriteSourceCsv(const Spectra& f, const std::vector<SourceResult>& rows, const Put& put) {
    std::string text;
    std::string* out = &text;
    const bool ids = !f.ids.empty();
    *out += ids ? "id,sample" : "sample";
    *out += ",X,Y,Z,x,y,u',v',CCT,Duv,Ra";
    for (size_t i = 1; i <= kTestColours; ++i) *out += ",R" + std::to_string(i);
    *out += "\n";
    auto cell = [](double v, bool present) { return "," + (present ? G17Text(v) : std::string()); };
    for (size_t s = 0; s < f.samples; ++s) {
        const SourceResult& r = rows[s];
        if (ids) *out += CsvCell(f.ids[s]) + ",";
        *out += CsvCell(f.Label(s));
        for (const double v : {r.v.X, r.v.Y, r.v.Z, r.x, r.y, r.u, r.v_prime}) *out += cell(v, true);
        *out += cell(r.cct.cct, r.cct.found) + cell(r.cct.duv, r.cct.found) + cell(r.cri.ra, r.has_cri);
        for (size_t i = 0; i < kTestColours; ++i) *out += cell(r.cri.r[i], r.has_cri);
        *out += "\n";
        HandOnRun(s, &text, put);
    }
    put(text);
}

void WriteSourceJson(const std::string& observer, const std::vector<std::string>& notes, const Spectra& f,
                     const std::vector<SourceResult>& rows, const Put& put) {
    std::string text;
    JsonWriter j(&text);
    j.Open('{');
    j.Key("header").Open('{');
    j.Key("observer").String(observer);
    j.Key("cct_cri_observer").String(ObserverLabel(1));
    j.Key("notes").Strings(notes.data(), notes.data() + notes.size());
    j.Close();
    j.Key("samples").Open('[');
    const auto maybe = [&j](const char* key, double v, bool present) {
        if (present) j.Key(key).Number(v);
        else j.Key(key).Null();
    };
    for (size_t s = 0; s < f.samples; ++s) {
        const SourceResult& r = rows[s];
        JsonSampleHead(f, s, r.v, r.x, r.y, &j);
        j.Key("u_prime").Number(r.u);
        j.Key("v_prime").Number(r.v_prime);
        maybe("CCT", r.cct.cct, r.cct.found);
        maybe("Duv", r.cct.duv, r.cct.found);
        maybe("Ra", r.cri.ra, r.has_cri);
        if (r.has_cri) {
            j.Key("R").Open('[');
            for (size_t i = 0; i < kTestColours; ++i) j.Number(r.cri.r[i]);
            j.Close();
        } else {
            j.Key("R").Null();
        }
        maybe("delta_C", r.cri.delta_c, r.has_cri);
        if (r.has_cri) j.Key("reference").String(r.cri.daylight_reference ? "CIE daylight" : "Planckian radiator");
        else j.Key("reference").Null();
        j.Key("notes").Strings(r.notes.data(), r.notes.data() + r.notes.size());
        j.Close();
        HandOnRun(s, &text, put);
    }
    j.Close();
    j.Close();
    put(text);
}

}  // namespace

void ComputeSource(const Options& o, OutputFile& output) {
    StartOrFail();
    std::vector<std::string> notes;
    // A user observer's check of the light source: the source's own spectrum
    // is not stored, so E, which the library has as a spectrum, stands in.
    Options stored = o;
    stored.illuminant = 18;
    stored.pitch = 1;
    StoreUserData(stored, &notes);
    Cmf cmf;  // the library's, from 380 nm
    if (!FetchCmf(o.observer, 1, &cmf.x, &cmf.y, &cmf.z))
        Refuse(kExitNoData, "the library has no 1 nm colour-matching functions of " + ObserverShown(o));
    SourceTables tables;
    std::string error;
    if (!LoadSourceTables(&tables, &error)) Refuse(kExitNoData, error);
    Sources in;
    ReadSources(o, &in);
    const Spectra& f = in.file;

    const LocusTable locus = PlanckianLocus({f.nm.front(), f.nm.back()}, tables);
    std::vector<double> values(f.bands());
    std::vector<SourceResult> rows(f.samples);
    std::string one_nm_note, five_nm_note;
    for (size_t s = 0; s < f.samples; ++s) {
        SourceResult& r = rows[s];
        bool dark = true;
        for (size_t b = 0; b < f.bands(); ++b) {
            values[b] = f.At(s, b);
            dark = dark && values[b] == 0;
        }
        if (dark) RefuseDark(in, s, "the light source is 0 at every wavelength");
        const std::string range = PowerOutOfRange(in.shown, f, s);
        if (!range.empty()) InputError(range);
        const std::vector<double> one_nm = OnSourceGrid(f.nm, values.data(), cmf, &one_nm_note);
        double sum[3] = {};
        AddTristimulus({one_nm.data(), 0, 1, nullptr}, 1, cmf.x.data(), cmf.y.data(), cmf.z.data(), one_nm.size(),
                       sum);
        if (!(sum[1] > 0) || !std::isfinite(sum[0] + sum[1] + sum[2]))
            RefuseDark(in, s, "the observer sees no power of it (Y is not above 0)");
        r.v = {100 * sum[0] / sum[1], 100, 100 * sum[2] / sum[1]};
        Chromaticity(r.v, r.v, &r.x, &r.y);
        const Uv uv = Uv1960(r.v);
        r.u = uv.u;
        r.v_prime = 1.5 * uv.v;

        const Xyz cie1931 = SourceXyz(OnSourceGrid(f.nm, values.data(), tables.one_nm, &one_nm_note), tables.one_nm);
        if (!(cie1931.X >= 0 && cie1931.Z >= 0) || !std::isfinite(cie1931.X + cie1931.Z)) {
            r.notes.push_back("no CCT or CRI: the CIE 1931 2° observer sees no power of it");
            continue;
        }
        r.cct = OhnoCct(Uv1960(cie1931), locus, tables);
        if (!r.cct.found) {
            r.notes.push_back("no CCT or CRI: the nearest point of the Planckian locus lies outside " +
                              ShortestText(kCctLowest) + "-" + ShortestText(kCctHighest) + " K");
            continue;
        }
        if (std::fabs(r.cct.duv) > kCctMaxDuv)
            r.notes.push_back("|Duv| > 0.05: CIE 15 gives no CCT this far from the Planckian locus");
        r.has_cri = true;
        r.cri = ColourRenderingIndex(OnSourceGrid(f.nm, values.data(), tables.five_nm, &five_nm_note), r.cct.cct, tables);
        if (r.cri.delta_c > kCriMaxDeltaC)
            r.notes.push_back("CRI: the source lies " + Fixed(r.cri.delta_c, 4, 0) +
                              " from its reference in the CIE 1960 UCS, more than the 5.4e-3 within which CIE "
                              "13.3 defines the index");
        if (r.cct.cct > 25000)
            r.notes.push_back("CRI: the CIE daylight reference is extrapolated above 25000 K");
    }

    if (o.observer != 1)
        notes.push_back("CCT, Duv and CRI with the CIE 1931 2° observer, as their definitions require, not " +
                        ObserverShown(o));
    if (!one_nm_note.empty()) notes.push_back(one_nm_note + " for X, Y, Z, CCT and Duv");
    if (!five_nm_note.empty()) notes.push_back(five_nm_note + " for the CRI");
    if (f.nm.front() > 360 || f.nm.back() < kSourceLastNm)
        notes.push_back("light source: data from " + ShortestText(f.nm.front()) + " to " + ShortestText(f.nm.back()) +
                        " nm: taken as 0 beyond it; the Planckian locus of the CCT summed over those wavelengths "
                        "alone");
    notes.insert(notes.end(), f.notes.begin(), f.notes.end());
    const std::vector<std::string> file_notes = notes;
    for (size_t s = 0; s < f.samples; ++s)
        for (const std::string& n : rows[s].notes) notes.push_back(Shown(f.Label(s)) + ": " + n);

    const Put put = [&output](const std::string& text) { output.Put(text); };
    if (o.format == Format::kCsv) {
        for (const std::string& n : notes) std::fprintf(stderr, "tristim: note: %s\n", n.c_str());
        WriteSourceCsv(f, rows, put);
    } else if (o.format == Format::kJson) {
        WriteSourceJson(ObserverShown(o), file_notes, f, rows, put);
    } else {
        const std::vector<std::string> comments = {
            "observer   " + ObserverShown(o) + ": X, Y, Z (Y = 100), x, y, CIE 1976 u', v' (1 nm, 380-780 nm)",
            "source     " + in.shown + ": " + std::to_string(f.samples) + " sample" + (f.samples == 1 ? "" : "s") +
                ", " + ShortestText(f.nm.front()) + "-" + ShortestText(f.nm.back()) + " nm",
            "CCT, Duv   Ohno (2014): the Planckian locus (c2 = 1.4388e-2 m·K) in the CIE 1960 UCS, CIE 1931 2°, "
            "1 nm, 360-780 nm",
            "CRI        CIE 13.3-1995 at 5 nm, 380-780 nm: Ra (mean of R1-R8), R1-R14 of the test-colour samples "
            "TCS01-TCS14; reference Planckian below 5000 K, else CIE daylight; von Kries in the CIE 1960 UCS, "
            "CIE 1964 U*V*W*"};
        WriteSourceTable(comments, notes, f, rows, put);
    }
}

}  // namespace tristim::cli
