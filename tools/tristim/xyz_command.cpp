#include "number_text.h"
#include "readers.h"
#include "xyz_command.h"

#include <cmath>
#include <cstdio>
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
int ApplyBandpass(const Options& run, const std::string& shown, const GridPlan& plan, Spectra* file, WeightTable* w,
                  XyzHeader* header) {
    header->bandpass = "corrected";
    if (run.bandpass == Bandpass::kCorrected) return kExitOk;
    if (run.bandpass == Bandpass::kUncorrected && w->pitch == 10 && GridInterval(file->nm) == 10 &&
        UncorrectedTable(run.observer, run.illuminant, w)) {
        header->bandpass = "uncorrected";
        header->method = "ASTM E308 10 nm table for data not corrected for bandpass";
        AddNote(&header->notes, &header->note_kinds, NoteKind::kMethod,
                "bandpass: the data is not corrected for bandpass: weighted with the " + header->method +
                    ", which holds the correction");
        return kExitOk;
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
    const bool by_wavelength = file->layout == Layout::kWavelengthRows;
    for (size_t s = 0; s < file->samples; ++s)
        StearnsCorrect(file->values.data() + (by_wavelength ? s : s * file->bands()), file->bands(),
                       by_wavelength ? file->samples : 1);
    return kExitOk;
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
// correction where it was applied (a relative uncertainty is of the reading).
int Uncertainties(const Options& o, const Spectra& file, const std::vector<double>& measured, const GridPlan& plan,
                  const WeightTable& w, const Defined& defined, const std::vector<SampleResult>& rows,
                  XyzHeader* header, std::vector<SampleUncertainty>* out, std::vector<XyzCovariance>* covariances) {
    Spectra u;
    if (!o.uncertainty_file.empty()) {
        ReadOptions read;
        read.percent = o.percent;
        std::string error;
        if (!ReadSpectraFile(o.uncertainty_file, read, o.max_input, &u, &error) ||
            !FitsData(file, u, ShownPath(o.uncertainty_file), &error))
            InputError(error);
    }
    const bool stearns = header->bandpass == "stearns";
    const int first = w.NmAt(0), last = w.NmAt(w.y.size() - 1);
    std::vector<double> corrected(file.bands());
    const Sensitivities g = SensitivitiesOf(file.bands(), [&](const double* in, double* grid) {
        corrected.assign(in, in + file.bands());
        if (stearns) StearnsCorrect(corrected.data(), corrected.size(), 1);
        OnGrid(plan, Outside::kNearest, file.nm, corrected.data(), first, w.pitch, last, grid);
    }, w);
    // An absolute value is on the data's scale, as the values are read.
    UncertaintyValue each = o.uncertainty, common = o.uncertainty_correlated;
    if (!each.relative) each.value = each.value / file.scale;
    if (!common.relative) common.value = common.value / file.scale;
    const bool by_wavelength = file.layout == Layout::kWavelengthRows;
    const size_t stride = by_wavelength ? file.samples : 1;
    const double* readings = measured.empty() ? file.values.data() : measured.data();
    out->reserve(file.samples);
    for (size_t s = 0; s < file.samples; ++s) {
        const size_t at = by_wavelength ? s : s * file.bands();
        const XyzCovariance c = PropagateToXyz(g, readings + at, stride, u.values.empty() ? nullptr : u.values.data() + at,
                                               stride, each, common);
        out->push_back(Summarise(c, rows[s].v, w.white));
        covariances->push_back(c);
        if (!defined.all) out->back().uL = out->back().ua = out->back().ub = NAN;
    }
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
    AddNote(&header->notes, &header->note_kinds, NoteKind::kMethod, note);
    header->uncertainty = out;
    return kExitOk;
}

}  // namespace

std::string TooLarge(const std::string& shown, const Spectra& file, size_t s) {
    const size_t largest = LargestBand(file, s);
    return Shown(shown) + ": " + file.Where(s, largest) + ": the value " +
           ShortestText(file.At(s, largest) * file.scale) + " is too large to give a finite result";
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
    const std::string shown = ShownPath(path);
    const int threads = o.threads > 0 ? o.threads : UsableCpus();
    Spectra file;
    std::string error;
    const auto put = [&output](const std::string& text) { output.Put(text); };
    InputText input;  // kept: the CGATS output reads it again
    // Where nothing of the user's is to be stored first, the weights come
    // before the file, so that its values are summed as they are read and
    // need no memory of their own. Fetched quietly: where they fail, the file
    // is read as always and its faults come first, then the library's.
    // Where the pitch is the data's to pick, the 10 nm sets are the likely
    // ones; a file at another interval is read again.
    if (!LoadInput(path, shown, o.max_input, &input, &error)) InputError(error);
    // Decoded here, so that the CGATS output walks the text the reader read.
    std::string converted;
    std::string_view text;
    if (!DecodeInput(input.View(), shown, &converted, &text, &error)) InputError(error);
    // CGATS output writes a CGATS input's own sets again, but the values of
    // any other input: those are kept.
    const bool values_written = o.form->cgats && !LooksLikeCgats(text);
    WeightTable w;
    const int early_pitch = o.pitch == kPitchAuto ? 10 : o.pitch;
    const bool early = !values_written && o.bandpass == Bandpass::kCorrected && !o.with_uncertainty &&
                       o.bundled_observer == nullptr && o.observer_file.empty() && o.illuminant_file.empty() &&
                       !(o.observer >= 10 && o.observer <= 12) && !(o.illuminant == 11 && early_pitch == 10) &&
                       !o.compare.second &&
                       StartLibrary() && FetchWeightTable(o.observer, o.illuminant, early_pitch, &w);
    RowWeights sum_with;
    if (early) sum_with = {w.NmAt(0), w.pitch, w.NmAt(w.y.size() - 1), w.x.data(), w.y.data(), w.z.data()};
    ReadOptions read;
    read.shown_path = shown;
    read.percent = o.percent;
    read.max_kept = o.max_input;
    read.sum_with = early ? &sum_with : nullptr;
    // Off the weights' wavelengths, each sample is brought to them as the
    // reader hands its values over, by the plan the file's wavelengths give
    // (made as the weights are chosen, before any thread reads a piece).
    GridPlan row_plan;
    read.threads = threads;
    // A sample-row file names its wavelengths first: the weights of the
    // pitch they pick replace the likely ones before any row is summed.
    if (early)
        read.choose_weights = [&](const std::vector<double>& nm) -> const RowWeights* {
            std::string why;
            const int pitch = PitchFor(o, nm, &why);
            if (pitch == 0) return nullptr;
            if (pitch != w.pitch) {
                WeightTable other;
                if (!FetchWeightTable(o.observer, o.illuminant, pitch, &other)) return nullptr;
                w = std::move(other);
                sum_with = {w.NmAt(0), w.pitch, w.NmAt(w.y.size() - 1), w.x.data(), w.y.data(), w.z.data()};
            }
            row_plan = PlanGrid(nm, o.interpolation, sum_with.first_nm, w.pitch, sum_with.last_nm);
            return &sum_with;
        };
    if (early)
        read.sum_sample = [&](const Spectra& f, const double* values, double* xyz) {
            thread_local std::vector<double> row_grid;  // each reading thread's own
            row_grid.resize(w.y.size());
            const Xyz v = SampleXyz(row_plan, f.nm, values, w, &row_grid);
            xyz[0] = v.X;
            xyz[1] = v.Y;
            xyz[2] = v.Z;
        };
    // Where another process cut the file short while it was read, that is
    // the failure, not what the reader made of the zeros in its place.
    const auto read_failed = [&]() {
        input.Changed(shown, &error);
        InputError(error);
    };
    if (!ReadSpectra(text, read, &file, &error)) read_failed();
    auto read_whole = [&]() {  // again, keeping every value
        read.sum_with = nullptr;
        file = Spectra();
        return ReadSpectra(text, read, &file, &error);
    };

    StartOrFail();
    XyzHeader header;
    Options run = o;  // with the pitch the data picked, and the threads
    run.threads = threads;
    if (const int rc = PickPitch(o, file.nm, shown, &run.pitch, &header)) return rc;
    if (file.summed && run.pitch != w.pitch && !read_whole()) read_failed();  // summed at another pitch
    StoreUserData(run, &header.notes, &header.note_kinds);
    if (!early || w.pitch != run.pitch) GetWeights(run, &w);
    const int first = w.NmAt(0), last = w.NmAt(w.y.size() - 1);
    const std::string outside = OutsideWeights(shown, file, w);
    if (!outside.empty()) InputError(outside);
    const GridPlan plan = PlanGrid(file.nm, o.interpolation, first, w.pitch, last);
    const std::vector<double> measured =
        o.with_uncertainty && run.bandpass != Bandpass::kCorrected ? file.values : std::vector<double>();
    if (const int rc = ApplyBandpass(run, shown, plan, &file, &w, &header)) return rc;
    const Defined defined = DefinedChannels(w, &header.notes, &header.note_kinds);

    std::vector<double> sums;
    const std::vector<size_t> direct = plan.interpolates ? std::vector<size_t>() : DirectBands(file.nm, first, w.pitch, last);
    if (!file.summed && !direct.empty()) {  // on the weights' wavelengths: every sample at once, in the file's layout
        const bool by_wavelength = file.layout == Layout::kWavelengthRows;
        sums.assign(3 * file.samples, 0.0);
        AddTristimulus({file.values.data(), by_wavelength ? 1 : file.bands(), by_wavelength ? file.samples : 1,
                        direct.data()},
                       file.samples, w.x.data(), w.y.data(), w.z.data(), direct.size(), sums.data());
    }
    const auto too_large = [&](size_t s) {
        if (file.summed && !read_whole()) read_failed();  // the message names the value
        InputError(TooLarge(shown, file, s));
    };
    std::vector<SampleResult> rows;
    const size_t bad = ComputeRows(file, plan, w, defined, file.summed ? file.sums : sums, threads, &rows);
    if (bad != SIZE_MAX) too_large(bad);

    std::vector<SampleUncertainty> uncertainty;
    std::vector<XyzCovariance> covariances;
    if (o.with_uncertainty) {
        if (const int rc = Uncertainties(o, file, measured, plan, w, defined, rows, &header, &uncertainty, &covariances))
            return rc;
        for (size_t s = 0; s < file.samples; ++s) {
            const SampleUncertainty& u = uncertainty[s];
            const double all[] = {u.uX, u.uY, u.uZ, u.uL, u.ua, u.ub};
            if (!AllFinite(all, defined.all ? 6 : 3)) too_large(s);
        }
    }

    header.observer = ObserverShown(run);
    header.illuminant = IlluminantShown(run);
    header.illuminant_name = !o.illuminant_file.empty() ? Shown(o.illuminant_file) : IlluminantName(o.illuminant, run.pitch);
    header.observer_angle = o.observer == 1 || o.bundled_name == "CIE 2015 2°" ? "2"
                            : o.observer == 2 || o.bundled_name == "CIE 2015 10°" ? "10" : "user";
    header.pitch = w.pitch;
    header.white = w.white;
    header.comments = ConditionLines(run, w);
    header.comments.push_back(FileLine(shown, file, plan, w.pitch));
    for (const std::string& n : file.notes) AddNote(&header.notes, &header.note_kinds, NoteKind::kData, n);
    auto note_extension = [&](int from, int to, const char* side, double file_nm) {
        const std::string range = from == to ? std::to_string(from) + " nm takes"
                                             : std::to_string(from) + "-" + std::to_string(to) + " nm take";
        AddNote(&header.notes, &header.note_kinds, NoteKind::kMethod, "no data " + std::string(side) + " " + ShortestText(file_nm) + " nm: " + range +
                               " the value at " + ShortestText(file_nm) + " nm (ASTM E308 practice)");
    };
    if (plan.below_last_nm != 0) note_extension(first, plan.below_last_nm, "below", file.nm.front());
    if (plan.above_first_nm != 0) note_extension(plan.above_first_nm, last, "above", file.nm.back());
    const std::string interpolated = InterpolationNote(plan, "reflectance", w.pitch);
    if (!interpolated.empty()) AddNote(&header.notes, &header.note_kinds, NoteKind::kMethod, interpolated);

    Comparison comparison;
    if (o.compare.active) {
        PrepareComparison(run, w, file, plan, rows, shown, &comparison);
        if (o.with_uncertainty)
            UncertaintyOfDifferences(rows, covariances, w.white, &comparison, &header.notes, &header.note_kinds);
        // The standard of the file first: where it is the cause, every
        // sample's differences fail. The columns as every output form writes them.
        std::vector<Column> differences;
        AddComparisonColumns(comparison, &differences);
        const Results results{&file, &rows, &comparison, nullptr, nullptr};
        const size_t standard = comparison.reference_sample;
        if (defined.all && standard != SIZE_MAX && !FiniteNumbers(differences, results, standard))
            too_large(standard);
        for (size_t s = 0; defined.all && s < file.samples; ++s)
            if (!FiniteNumbers(differences, results, s)) too_large(s);
        header.comparison = &comparison;
    }

    if (input.Changed(shown, &error)) InputError(error);
    const OutputForm& form = *o.form;
    // A form with no comment lines (CSV): the notes go to standard error.
    if (form.notes_to_stderr) NotesToStderr(header.notes, header.note_kinds, o.verbose);
    const Output out = XyzOutput(header, file, rows, form, text);
    const std::unique_ptr<Writer> writer = form.make(out, &error);
    if (writer == nullptr || !WriteAll(*writer, file.samples, put, &error, threads)) {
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
