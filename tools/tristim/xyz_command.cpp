#include "number_text.h"
#include "readers.h"
#include "xyz_command.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "bandpass.h"
#include "colorimetry.h"
#include "columns.h"
#include "comparison.h"
#include "conditions.h"
#include "encoding.h"
#include "grid.h"
#include "library.h"
#include "output_file.h"
#include "spectra.h"
#include "text.h"
#include "tristimulus_sum.h"
#include "uncertainty.h"
#include "usable_cpus.h"
#include "xyz_compute.h"
#include "xyz_output.h"

namespace tristim::cli {
namespace {

// The file comment of the table: what was read and how it meets the weights.
std::string FileLine(const std::string& shown, const Spectra& file, const GridPlan& plan, int pitch) {
    std::string line = "file       " + Shown(shown) + ": " + std::to_string(file.samples) + " sample" +
                       (file.samples == 1 ? "" : "s") + ", " + ShortestText(file.nm.front()) + "-" +
                       ShortestText(file.nm.back()) + " nm ";
    line += plan.uniform ? "every " + ShortestText(plan.spacing) + " nm"
                         : "at " + std::to_string(file.bands()) + " irregular wavelengths";
    if (file.layout == Layout::kSampleRows) line += ", a sample per row";
    if (file.layout == Layout::kCgats) line += ", CGATS";
    if (plan.uniform && plan.spacing < pitch && !plan.interpolates)
        line += "; read at its " + std::to_string(pitch) + " nm rows";
    return line;
}

// The pitches a light source of the run has weights at: the 5 nm and 1 nm
// weights come from a spectrum, so one the library holds as tables alone has
// its 10 nm sets only; F12 by name its 1 nm sets and the 5 nm ones formed
// from them only (id 11 at 10 nm is another lamp). An id with no sets at all
// is left to the weights' own refusal.
enum class Pitches { kAny, kTenOnly, kNotTen };

Pitches PitchesOf(int id, bool f12, bool user) {
    StoredSpectrum spectrum;
    Xyz white;
    if (user) return Pitches::kAny;
    if (!FetchSpectrum(id, &spectrum)) return FetchWhitePoint(1, id, 10, &white) ? Pitches::kTenOnly : Pitches::kAny;
    return id == 11 && f12 ? Pitches::kNotTen : Pitches::kAny;
}

constexpr int kNoCommonPitch = -1;

// The pitch of the weights: the one asked, or the one the data's interval
// picks (10, 5 or 1 nm; 1 nm for any other), with why; where the light source
// or --also-under's has no weights there, the pitch both have, for the whole
// run. 0 where the data cannot take the pitch asked (--pitch 5 with data not
// every 5 nm), kNoCommonPitch where no pitch serves both light sources.
int PitchFor(const Options& o, const std::vector<double>& nm, std::string* why) {
    const int interval = GridInterval(nm);
    if (o.pitch == 5 && interval != 5) return 0;
    int pitch = o.pitch != kPitchAuto ? o.pitch : interval == 0 ? 1 : interval;
    *why = o.pitch != kPitchAuto ? "--pitch " + std::to_string(o.pitch)
           : interval != 0       ? "the data is every " + std::to_string(interval) + " nm"
                                 : "the data is at another interval, brought to 1 nm";
    const CompareOptions& c = o.compare;
    const bool second = c.second;
    const Pitches first_has = PitchesOf(o.illuminant, o.illuminant_f12, !o.illuminant_file.empty()),
                  second_has = second ? PitchesOf(c.also_under, c.also_under_f12, false) : Pitches::kAny;
    const auto any = [&](Pitches p) { return first_has == p || second_has == p; };
    if (any(Pitches::kTenOnly) && any(Pitches::kNotTen)) return kNoCommonPitch;
    if (pitch != 10 && (o.pitch == kPitchAuto || o.pitch == 5) && any(Pitches::kTenOnly)) {
        pitch = 10;
        *why += first_has == Pitches::kTenOnly
                    ? "; " + IlluminantLabel(o.illuminant, 10) +
                          " has weight tables but no spectrum in the library, so its 10 nm sets serve"
                    : "; --also-under " + IlluminantLabel(c.also_under, 10) +
                          " has weight tables but no spectrum in the library, so the 10 nm sets serve the whole run";
    }
    if (pitch == 10 && o.pitch == kPitchAuto && any(Pitches::kNotTen)) {
        pitch = 1;
        *why += first_has == Pitches::kNotTen ? "; F12's weights are at 1 nm, the data brought to 1 nm"
                                              : "; --also-under F12: F12's weights are at 1 nm, the whole run "
                                                "brought to 1 nm";
    }
    return pitch;
}

// PitchFor into *pitch, and the note that says which weights and why.
int PickPitch(const Options& o, const std::vector<double>& nm, const std::string& shown, int* pitch,
              XyzHeader* header) {
    std::string why;
    *pitch = PitchFor(o, nm, &why);
    if (*pitch == kNoCommonPitch) {  // each named at the pitch it has
        const auto label = [](int id, bool f12, bool user) {
            return IlluminantLabel(id, PitchesOf(id, f12, user) == Pitches::kNotTen ? 1 : 10);
        };
        Refuse(kExitNoData, "no pitch has weights for both " + label(o.illuminant, o.illuminant_f12, false) +
                                " and --also-under " + label(o.compare.also_under, o.compare.also_under_f12, false) +
                                ": F12's are at 1 nm (and the 5 nm ones formed from them), a light source held as "
                                "tables alone has its 10 nm sets only");
    }
    if (*pitch == 0) {
        const int interval = GridInterval(nm);
        InputError(Shown(shown) + ": --pitch 5 takes data every 5 nm on the 5 nm grid; " +
                          (interval != 0 ? "this file's is every " + std::to_string(interval) + " nm"
                                         : std::string("this file's is not")) +
                          " (--pitch auto picks the weights of its interval)");
    }
    header->method = *pitch == 10 ? "10 nm weight sets" : *pitch == 5 ? "5 nm weights from the 1 nm products"
                                                                     : "1 nm weight sets";
    const bool moved = why.find(';') != std::string::npos;  // a light source moved the run's pitch
    AddNote(&header->notes, &header->note_kinds, moved ? NoteKind::kData : NoteKind::kMethod,
            "weights: the " + header->method + " (" + why + ")");
    return kExitOk;
}

// Data not corrected for bandpass: the published table where there is one
// for 10 nm data, else the Stearns correction of the measured points.
// Data not corrected for bandpass: the published table where there is one
// for 10 nm data, else the Stearns correction of the measured points (true).
bool ApplyBandpass(const Options& run, const std::string& shown, const std::vector<double>& nm, const GridPlan& plan,
                   WeightTable* w, XyzHeader* header) {
    header->bandpass = "corrected";
    if (run.bandpass == Bandpass::kCorrected) return false;
    if (run.bandpass == Bandpass::kUncorrected && w->pitch == 10 && GridInterval(nm) == 10 &&
        UncorrectedTable(run.observer, run.illuminant, w)) {
        header->bandpass = "uncorrected";
        header->method = "ASTM E308 10 nm table for data not corrected for bandpass";
        AddNote(&header->notes, &header->note_kinds, NoteKind::kMethod,
                "bandpass: the data is not corrected for bandpass: weighted with the " + header->method +
                    ", which holds the correction");
        return false;
    }
    if (!plan.uniform)
        InputError(Shown(shown) + ": the Stearns correction for bandpass needs data at a uniform interval; "
                          "this file's wavelengths are irregular");
    const std::string width = ShortestText(plan.spacing);
    header->bandpass = "stearns";
    AddNote(&header->notes, &header->note_kinds,
        run.bandpass == Bandpass::kUncorrected ? NoteKind::kData : NoteKind::kMethod,  // a fallback, or as asked
        std::string("bandpass: ") +
        (run.bandpass == Bandpass::kUncorrected ? "no published table for data not corrected for bandpass here; " : "") +
        "every measured point corrected by the Stearns and Stearns formula (ASTM E308, a triangular bandpass of " +
        width + " nm), then weighted with the corrected-data sets");
    return true;
}

Defined DefinedChannels(const WeightTable& w, std::vector<std::string>* notes, std::vector<NoteKind>* kinds) {
    const Xyz sums = Tristimulus(std::vector<double>(w.y.size(), 1.0), w);
    Defined d;
    d.x = sums.X != 0;
    d.y = sums.Y != 0;
    d.z = sums.Z != 0;
    d.all = d.x && d.y && d.z;
    const char* weights[] = {"x", "y", "z"};
    const char* values[] = {"X", "Y", "Z"};
    const bool each[] = {d.x, d.y, d.z};
    for (int c = 0; c < 3; ++c)
        if (!each[c])
            AddNote(notes, kinds, NoteKind::kData, std::string("the ") + weights[c] + " weights add up to 0: " + values[c] +
                             " is 0 for every sample, and x, y and L*a*b* have no value");
    return d;
}

// --uncertainty: each sample's X, Y, Z covariance, propagated from its
// readings' uncertainties through the steps its values took (the Stearns
// correction where it was applied, then OnGrid: the map SampleXyz applies),
// and what it comes to in L*a*b*. measured: the values before the Stearns

// The run between the file's wavelengths and its results: what the plan
// made, and the refusals it met, which wait until the reader has found its
// own (the whole file is read before anything of the run is refused).
struct XyzRun {
    Options run;  // with the pitch the data picked, and the threads
    std::string shown;
    XyzHeader header;
    XyzPlan plan;
    bool planned = false;  // the batches are computed
    bool outside = false;  // the file covers nothing of the weights: refused once read
    std::exception_ptr failed;  // the plan's refusal
    Spectra u;                  // --uncertainty FILE
    std::exception_ptr u_failed;
    WeightTable second;  // --also-under
    std::exception_ptr second_failed;
    XyzResults results;
};

// The weights, the grid and the bandpass the file's wavelengths take.
void PlanWeights(const Options& o, const Spectra& file, XyzRun* r) {
    StartOrFail();
    PickPitch(o, file.nm, r->shown, &r->run.pitch, &r->header);
    StoreUserData(r->run, &r->header.notes, &r->header.note_kinds);
    XyzPlan& p = r->plan;
    GetWeights(r->run, &p.w);
    const int first = p.w.NmAt(0), last = p.w.NmAt(p.w.y.size() - 1);
    r->outside = !(file.nm.back() >= first && file.nm.front() <= last);
    if (r->outside) return;
    p.grid = PlanGrid(file.nm, o.interpolation, first, p.w.pitch, last);
    p.stearns = ApplyBandpass(r->run, r->shown, file.nm, p.grid, &p.w, &r->header);
    p.defined = DefinedChannels(p.w, &r->header.notes, &r->header.note_kinds);
    if (!p.grid.interpolates) p.direct = DirectBands(file.nm, first, p.w.pitch, last);
}

// --uncertainty: the map from the readings to X, Y, Z (the Stearns
// correction where it is applied, then OnGrid: the map SampleXyz applies),
// and the readings' uncertainties.
void PlanUncertainty(const Options& o, const Spectra& file, XyzRun* r) {
    XyzPlan& p = r->plan;
    const WeightTable& w = p.w;
    const int first = w.NmAt(0), last = w.NmAt(w.y.size() - 1);
    std::vector<double> corrected(file.bands());
    p.g = SensitivitiesOf(file.bands(), [&](const double* in, double* grid) {
        corrected.assign(in, in + file.bands());
        if (p.stearns) StearnsCorrect(corrected.data(), corrected.size(), 1);
        OnGrid(p.grid, Outside::kNearest, file.nm, corrected.data(), first, w.pitch, last, grid);
    }, w);
    // An absolute value is on the data's scale, as the values are read.
    p.each = o.uncertainty;
    p.common = o.uncertainty_correlated;
    if (!p.each.relative) p.each.value = p.each.value / file.scale;
    if (!p.common.relative) p.common.value = p.common.value / file.scale;
    p.uncertainty = true;
    if (o.uncertainty_file.empty()) return;
    try {
        ReadOptions read;
        read.percent = o.percent;
        std::string error;
        if (!ReadSpectraFile(o.uncertainty_file, read, o.max_input, &r->u, &error)) InputError(error);
        p.u = &r->u;
    } catch (...) {
        r->u_failed = std::current_exception();
    }
}

// The plan, once the file's wavelengths are known (see XyzRun).
void MakePlan(const Options& o, const Spectra& file, XyzRun* r) {
    try {
        PlanWeights(o, file, r);
    } catch (...) {
        r->failed = std::current_exception();
        return;
    }
    if (r->outside) return;
    if (o.with_uncertainty) PlanUncertainty(o, file, r);
    if (o.compare.active && o.compare.second) {
        try {
            GetWeights(SecondLight(r->run), &r->second);
            r->plan.second = &r->second;
        } catch (...) {
            r->second_failed = std::current_exception();
        }
    }
    r->planned = true;
}

std::string UncertaintyNote(const Options& o, bool stearns) {
    const std::string given = !o.uncertainty_file.empty() ? "those of " + Shown(o.uncertainty_file)
                              : o.uncertainty.relative     ? ShortestText(100 * o.uncertainty.value) + " % of each reading"
                                                           : ShortestText(o.uncertainty.value) + " for every reading";
    std::string note = !o.uncertainty_given ? "uncertainty: no part uncorrelated between wavelengths"
                                                  : "uncertainty: the readings' standard uncertainties (" + given +
                                                        ") taken as uncorrelated between wavelengths";
    if (o.uncertainty_correlated_given)
        note += ", a part common to every wavelength (fully correlated) of " +
                (o.uncertainty_correlated.relative ? ShortestText(100 * o.uncertainty_correlated.value) +
                                                         " % of each reading"
                                                   : ShortestText(o.uncertainty_correlated.value));
    note += "; propagated by the GUM (JCGM 100:2008): exactly through " +
            std::string(stearns ? "the Stearns correction, " : "") +
            "the range completion, interpolation and weights (linear), to first order through L*a*b* (linearised "
            "at the sample, the linear branch below (24/116)^3 included)";
    return note;
}

// The refusal of sample s, named by the value its batch noted (or, kept,
// its own).
[[noreturn]] void RefuseTooLarge(const XyzRun& r, const Spectra& file, size_t s) {
    const NamedValue* named = r.results.Named(s);
    if (named != nullptr) InputError(TooLarge(r.shown, file, *named));
    InputError(TooLarge(r.shown, file, s));
}

// The refusals the plan and the results hold, in the order a run that read
// the whole file first has always met them; then the notes of the header.
void CheckResults(const Options& o, const Spectra& file, XyzRun* r) {
    if (r->failed) std::rethrow_exception(r->failed);
    XyzPlan& p = r->plan;
    if (r->outside) InputError(OutsideWeights(r->shown, file, p.w));
    if (r->results.bad != SIZE_MAX) RefuseTooLarge(*r, file, r->results.bad);
    XyzHeader& header = r->header;
    if (o.with_uncertainty) {
        if (r->u_failed) std::rethrow_exception(r->u_failed);
        std::string error;
        if (p.u != nullptr && !FitsData(file, r->u, ShownPath(o.uncertainty_file), &error)) InputError(error);
        if (r->results.bad_uncertainty != SIZE_MAX) RefuseTooLarge(*r, file, r->results.bad_uncertainty);
        AddNote(&header.notes, &header.note_kinds, NoteKind::kMethod, UncertaintyNote(o, p.stearns));
        header.uncertainty = &r->results.uncertainty;
    }
    const WeightTable& w = p.w;
    const Options& run = r->run;
    const int first = w.NmAt(0), last = w.NmAt(w.y.size() - 1);
    header.observer = ObserverShown(run);
    header.illuminant = IlluminantShown(run);
    header.illuminant_name = !o.illuminant_file.empty() ? Shown(o.illuminant_file) : IlluminantName(o.illuminant, run.pitch);
    header.observer_angle = o.observer == 1 || o.bundled_name == "CIE 2015 2°" ? "2"
                            : o.observer == 2 || o.bundled_name == "CIE 2015 10°" ? "10" : "user";
    header.pitch = w.pitch;
    header.white = w.white;
    header.comments = ConditionLines(run, w);
    header.comments.push_back(FileLine(r->shown, file, p.grid, w.pitch));
    for (const std::string& n : file.notes) AddNote(&header.notes, &header.note_kinds, NoteKind::kData, n);
    auto note_extension = [&](int from, int to, const char* side, double file_nm) {
        const std::string range = from == to ? std::to_string(from) + " nm takes"
                                             : std::to_string(from) + "-" + std::to_string(to) + " nm take";
        AddNote(&header.notes, &header.note_kinds, NoteKind::kMethod, "no data " + std::string(side) + " " + ShortestText(file_nm) + " nm: " + range +
                               " the value at " + ShortestText(file_nm) + " nm (ASTM E308 practice)");
    };
    if (p.grid.below_last_nm != 0) note_extension(first, p.grid.below_last_nm, "below", file.nm.front());
    if (p.grid.above_first_nm != 0) note_extension(p.grid.above_first_nm, last, "above", file.nm.back());
    const std::string interpolated = InterpolationNote(p.grid, "reflectance", w.pitch);
    if (!interpolated.empty()) AddNote(&header.notes, &header.note_kinds, NoteKind::kMethod, interpolated);
}

// The differences from the standard, their uncertainty, and the refusal of a
// sample whose differences are not finite.
void Compare(const Options& o, const Spectra& file, XyzRun* r, Comparison* comparison) {
    const SecondLabs second{r->plan.second, r->second_failed, &r->results.second};
    PrepareComparison(r->run, r->plan.w, file, r->plan.grid, r->results.rows, r->shown, second, comparison);
    XyzHeader& header = r->header;
    if (o.with_uncertainty)
        UncertaintyOfDifferences(r->results.rows, r->results.covariances, r->plan.w.white, comparison, &header.notes,
                                 &header.note_kinds);
    // The standard of the file first: where it is the cause, every
    // sample's differences fail. The columns as every output form writes them.
    std::vector<Column> differences;
    AddComparisonColumns(*comparison, &differences);
    const Results results{&file, &r->results.rows, comparison, nullptr, nullptr};
    const size_t standard = comparison->reference_sample;
    const bool all = r->plan.defined.all;
    if (all && standard != SIZE_MAX && !FiniteNumbers(differences, results, standard))
        RefuseTooLarge(*r, file, standard);
    for (size_t s = 0; all && s < file.samples; ++s)
        if (!FiniteNumbers(differences, results, s)) RefuseTooLarge(*r, file, s);
    header.comparison = comparison;
}

}  // namespace

std::string TooLarge(const std::string& shown, const Spectra& file, const NamedValue& v) {
    return Shown(shown) + ": " + file.Where(v.sample, v.band) + ": the value " + ShortestText(v.value * file.scale) +
           " is too large to give a finite result";
}

std::string TooLarge(const std::string& shown, const Spectra& file, size_t s) {
    const size_t largest = LargestBand(file, s);
    return TooLarge(shown, file, NamedValue{s, largest, file.At(s, largest)});
}

std::string OutsideWeights(const std::string& shown, const Spectra& file, const WeightTable& w) {
    const int first = w.NmAt(0), last = w.NmAt(w.y.size() - 1);
    if (file.nm.back() >= first && file.nm.front() <= last) return "";
    return Shown(shown) + ":" + (file.row_lines.empty() ? "" : std::to_string(file.row_lines[0]) + ":") +
           " the file covers " + ShortestText(file.nm.front()) + "-" + ShortestText(file.nm.back()) +
           " nm, nothing of the " + std::to_string(first) + "-" + std::to_string(last) + " nm the weights need";
}

int ComputeXyz(const Options& o, OutputFile& output) {
    const std::string& path = o.files[0];
    XyzRun r;
    r.shown = ShownPath(path);
    r.run = o;
    r.run.threads = o.threads > 0 ? o.threads : UsableCpus();
    const std::string& shown = r.shown;
    std::string error;
    InputText input;  // kept: the CGATS output reads it again
    if (!LoadInput(path, shown, o.max_input, &input, &error)) InputError(error);
    // Decoded here, so that the CGATS output walks the text the reader read.
    std::string converted;
    std::string_view text;
    if (!DecodeInput(input.View(), shown, &converted, &text, &error)) InputError(error);
    // CGATS output writes a CGATS input's own sets again, but the values of
    // any other input: those are kept, and computed once read. Else each
    // batch is computed as it is read, by the plan its wavelengths make.
    const bool values_written = o.form->cgats && !LooksLikeCgats(text);
    ReadOptions read;
    read.shown_path = shown;
    read.percent = o.percent;
    read.max_kept = o.max_input;
    read.threads = r.run.threads;
    if (!values_written) {
        read.wavelengths_known = [&](const Spectra& f) {
            MakePlan(o, f, &r);
            // Each value takes 2 bytes of the file at least.
            const size_t most = f.samples > 0 ? f.samples : text.size() / (2 * f.bands()) + 1;
            if (r.planned) Reserve(r.plan, most, f.samples > 0, r.run.threads, &r.results);
        };
        read.take = [&](const Spectra& f, const Batch& batch) {
            if (r.planned) ComputeBatch(r.plan, f, batch, &r.results);
        };
    }
    Spectra file;
    // Where another process cut the file short while it was read, that is
    // the failure, not what the reader made of the zeros in its place.
    if (!ReadSpectra(text, read, &file, &error)) {
        input.Changed(shown, &error);
        InputError(error);
    }
    if (values_written) {
        MakePlan(o, file, &r);
        if (r.planned) {
            ComputeKept(r.plan, file, r.run.threads, &r.results);
            const bool by_wavelength = file.layout == Layout::kWavelengthRows;
            for (size_t s = 0; r.plan.stearns && s < file.samples; ++s)  // the values written are corrected
                StearnsCorrect(file.values.data() + (by_wavelength ? s : s * file.bands()), file.bands(),
                               by_wavelength ? file.samples : 1);
        }
    }
    CheckResults(o, file, &r);
    Comparison comparison;
    if (o.compare.active) Compare(o, file, &r, &comparison);

    const auto put = [&output](const std::string& t) { output.Put(t); };
    if (input.Changed(shown, &error)) InputError(error);
    const OutputForm& form = *o.form;
    // A form with no comment lines (CSV): the notes go to standard error.
    if (form.notes_to_stderr) NotesToStderr(r.header.notes, r.header.note_kinds, o.verbose);
    const Output out = XyzOutput(r.header, file, r.results.rows, form, text);
    const std::unique_ptr<Writer> writer = form.make(out, &error);
    if (writer == nullptr || !WriteAll(*writer, file.samples, put, &error, r.run.threads)) {
        if (input.Changed(shown, &error)) InputError(error);
        Refuse(kExitNoData, error);
    }
    if (input.Changed(shown, &error)) InputError(error);  // the CGATS output walks it again
    if (!output.Commit(&error)) WriteError("cannot write " + Shown(o.output) + ": " + error);
    if (comparison.failed == 0) return EndRun(kExitOk);
    std::fprintf(stderr, "tristim: %zu of %zu samples beyond the tolerance, %s <= %s, of the standard %s\n",
                 comparison.failed, file.samples, FormulaName(o.compare.formula),
                 ShortestText(o.compare.tolerance).c_str(), comparison.reference_shown.c_str());
    return EndRun(kExitTolerance);
}

}  // namespace tristim::cli
