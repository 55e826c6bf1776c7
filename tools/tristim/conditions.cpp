#include "conditions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "grid.h"
#include "library.h"
#include "number_text.h"
#include "spectra.h"
#include "text.h"
#include "xyz_output.h"
#include "tristim.h"

namespace tristim::cli {

std::string ObserverShown(const Options& o) {
    if (o.bundled_observer != nullptr) return o.bundled_name + " (user observer 10)";
    if (!o.observer_file.empty()) return "observer of " + Shown(o.observer_file) + " (user observer 10)";
    return ObserverLabel(o.observer);
}

std::string IlluminantShown(const Options& o) {
    if (!o.illuminant_file.empty()) return "light source of " + Shown(o.illuminant_file) + " (user illuminant 40)";
    return IlluminantLabel(o.illuminant, o.pitch);
}

std::string Conditions(const Options& o) {
    return ObserverShown(o) + " under " + IlluminantShown(o) + " at pitch " + std::to_string(o.pitch) + " nm";
}

std::string WhiteLine(const Xyz& w) {
    double x = 0, y = 0;
    Chromaticity(w, w, &x, &y);
    return "X " + Fixed(w.X, 4, 0) + "  Y " + Fixed(w.Y, 4, 0) + "  Z " + Fixed(w.Z, 4, 0) + "  x " +
           Fixed(x, 5, 0) + "  y " + Fixed(y, 5, 0);
}

std::vector<std::string> ConditionLines(const Options& o, const WeightTable& w) {
    return {"observer   " + ObserverShown(o), "illuminant " + IlluminantShown(o),
            "weights    pitch " + std::to_string(w.pitch) + " nm: " + std::to_string(w.y.size()) +
                " values per channel, " + std::to_string(w.NmAt(0)) + "-" + std::to_string(w.NmAt(w.y.size() - 1)) +
                " nm",
            "white      " + WhiteLine(w.white)};
}

void PrintLines(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) std::printf("# %s\n", l.c_str());
}

int StartOrFail() {
    if (StartLibrary()) return kExitOk;
    std::fprintf(stderr, "tristim: the library failed to start (Initialize returned 0)\n");
    return kExitNoData;
}

int InputError(const std::string& message) {
    std::fprintf(stderr, "tristim: %s\n", message.c_str());
    return kExitInput;
}

int WriteError(const std::string& message) {
    std::fprintf(stderr, "tristim: %s\n", message.c_str());
    return kExitWrite;
}

namespace {

// The range notes of a light source or observer brought to 1 nm from 360 to
// 780 nm with zeros outside the data.
void NoteZeroOutside(const std::string& what, const Spectra& file, const GridPlan& plan,
                     std::vector<std::string>* notes) {
    if (plan.below_last_nm != 0)
        notes->push_back(what + ": no data below " + ShortestText(file.nm.front()) + " nm: 360-" +
                         std::to_string(plan.below_last_nm) + " nm are 0");
    if (plan.above_first_nm != 0)
        notes->push_back(what + ": no data above " + ShortestText(file.nm.back()) + " nm: " +
                         std::to_string(plan.above_first_nm) + "-780 nm are 0");
    if (file.nm.front() < 360) notes->push_back(what + ": " + ShortestText(file.nm.front()) + "-359 nm of the data left out");
    if (file.nm.back() > 780) notes->push_back(what + ": 781-" + ShortestText(file.nm.back()) + " nm of the data left out");
    const std::string note = InterpolationNote(plan, what, 1);
    if (!note.empty()) notes->push_back(note);
}

}  // namespace

std::string PowerOutOfRange(const std::string& shown, const Spectra& f, size_t s) {
    constexpr double kLeast = 1e-100, kMost = 1e100;
    const size_t largest = LargestBand(f, s);
    const double value = f.At(s, largest) * f.scale;
    if (std::fabs(value) >= kLeast && std::fabs(value) <= kMost) return "";
    if (value == 0) return Shown(shown) + ": " + f.Where(s, 0) + ": the light source is 0 at every wavelength";
    return Shown(shown) + ": " + f.Where(s, largest) + ": the largest value of the light source is " +
           ShortestText(value) + ", outside " + ShortestText(kLeast) + " to " + ShortestText(kMost) +
           " in magnitude; scale it (a relative spectral power distribution takes any unit in that range)";
}

namespace {

// Reads a light source or an observer and brings it to 1 nm from 360 to 780.
int ReadOnOneNm(const std::string& path, const std::string& text, const std::string& what, size_t samples,
                Interpolation method, std::vector<std::vector<double>>* out, std::vector<std::string>* notes) {
    Spectra file;
    std::string error;
    ReadOptions read;
    read.shown_path = path;
    read.reflectance = false;
    if (!ReadSpectra(text, read, &file, &error)) return InputError(error);
    if (file.samples != samples)
        return InputError(Shown(path) + ": " + std::to_string(file.samples) + " columns of values, expected " +
                          std::to_string(samples) + (samples == 1 ? " (nm and one value)" : " (nm, x, y, z)"));
    if (samples == 1) {  // a light source
        const std::string range = PowerOutOfRange(path, file, 0);
        if (!range.empty()) return InputError(range);
    }
    const GridPlan plan = PlanGrid(file.nm, method, 360, 1, 780);
    if (file.nm.back() < 360 || file.nm.front() > 780)
        return InputError(Shown(path) + ": the data covers " + ShortestText(file.nm.front()) + "-" +
                          ShortestText(file.nm.back()) + " nm, nothing of 360-780 nm");
    out->assign(samples, std::vector<double>(421));
    std::vector<double> y(file.bands());
    for (size_t s = 0; s < samples; ++s) {
        for (size_t b = 0; b < file.bands(); ++b) y[b] = file.At(s, b) * file.scale;
        OnGrid(plan, Outside::kZero, file.nm, y.data(), 360, 1, 780, (*out)[s].data());
    }
    for (const std::string& n : file.notes) notes->push_back(what + ": " + n);
    NoteZeroOutside(what, file, plan, notes);
    return kExitOk;
}

}  // namespace

int StoreUserData(const Options& o, std::vector<std::string>* notes) {
    if (o.bundled_observer != nullptr || !o.observer_file.empty()) {
        std::string text, error;
        const std::string path = o.bundled_observer ? o.bundled_name : o.observer_file;
        if (o.bundled_observer != nullptr) text = o.bundled_observer;
        else if (!ReadInput(path, path, o.max_input, &text, &error)) return InputError(error);
        std::vector<std::vector<double>> cmf;
        std::vector<std::string> observer_notes;
        if (const int rc = ReadOnOneNm(path, text, "observer", 3, o.interpolation, &cmf, &observer_notes)) return rc;
        if (o.bundled_observer != nullptr) {
            notes->push_back(o.bundled_name + " observer: 360-389 nm are 0 (CIE 170-2 tabulates from 390 nm); "
                             "781-830 nm of the table left out");
        } else {
            notes->insert(notes->end(), observer_notes.begin(), observer_notes.end());
        }
        if (!StoreUserObserver(kUserObserver, cmf[0], cmf[1], cmf[2])) {
            std::fprintf(stderr, "tristim: the library refused the colour-matching functions of %s\n",
                         Shown(path).c_str());
            return kExitNoData;
        }
    }
    if (!o.illuminant_file.empty()) {
        std::string text, error;
        if (!ReadInput(o.illuminant_file, o.illuminant_file, o.max_input, &text, &error)) return InputError(error);
        std::vector<std::vector<double>> spectrum;
        if (const int rc = ReadOnOneNm(o.illuminant_file, text, "light source", 1, o.interpolation, &spectrum, notes))
            return rc;
        const std::vector<double>& power = spectrum[0];
        const auto negative = [](double v) { return v < 0; };
        const auto first = std::find_if(power.begin(), power.end(), negative);
        if (first != power.end())
            notes->push_back("light source: negative at " + std::to_string(std::count_if(first, power.end(), negative)) +
                             " of 421 wavelengths, the first at " + std::to_string(360 + (first - power.begin())) +
                             " nm (used as given)");
        if (!StoreUserIlluminant(kUserIlluminant, spectrum[0])) {
            std::fprintf(stderr, "tristim: the library refused the spectrum of %s\n", Shown(o.illuminant_file).c_str());
            return kExitNoData;
        }
    }
    // A user observer gets weight sets only from stored spectra: illuminants
    // that the library holds as tables alone cannot serve it ('cmf' needs no
    // light source).
    if (o.observer >= 10 && o.observer <= 12 && o.command != "cmf") {
        StoredSpectrum spectrum;
        if (!FetchSpectrum(o.illuminant, &spectrum) || (o.illuminant == 11 && o.pitch == 10)) {
            std::fprintf(stderr,
                         "tristim: %s has weight tables but no spectrum in the library%s, so it cannot serve a user "
                         "observer (%s)\n",
                         IlluminantShown(o).c_str(), o.illuminant == 11 ? " at pitch 10" : "",
                         ObserverShown(o).c_str());
            return kExitNoData;
        }
    }
    return kExitOk;
}

int GetWeights(const Options& o, WeightTable* w) {
    if (o.illuminant == 11 && o.pitch == 10 && ParseIlluminantName(o.illuminant_text) == 11) {
        std::fprintf(stderr,
                     "tristim: the library has F12 weights at pitch 1 only (and the 5 nm ones formed from them): at pitch %d id 11 holds the tables "
                     "of a three-band lamp; use --pitch 1 for F12, or --illuminant 11 for the lamp\n",
                     o.pitch);
        return kExitNoData;
    }
    if (FetchWeightTable(o.observer, o.illuminant, o.pitch, w)) return kExitOk;
    std::fprintf(stderr, "tristim: the library has no weight set for %s\n", Conditions(o).c_str());
    return kExitNoData;
}

}  // namespace tristim::cli
