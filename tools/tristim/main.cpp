// tristim: a command-line host of the tristim library. It lists the
// library's observers and illuminants, prints weight sets, white points,
// spectra and colour-matching functions, and computes XYZ, xy and CIE L*a*b*
// of reflectance spectra read from CSV, tab-separated or CGATS files, under
// the library's observers and illuminants or the user's own. It uses the
// library through include/tristim.h alone.
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "colorimetry.h"
#include "grid.h"
#include "observers_2015.h"
#include "xyz_output.h"
#include "library.h"
#include "spectra.h"
#include "text.h"
#include "tristim.h"
#include "tristimulus_sum.h"

namespace tristim::cli {
namespace {

// The exit statuses, one table: the help, the man page and tools/README
// print the same one.
constexpr int kExitOk = 0;
constexpr int kExitNoData = 1;  // the library has nothing for the request, or failed
constexpr int kExitInput = 2;   // usage error, unreadable or malformed input
constexpr int kExitWrite = 3;   // the results could not be written

const char kExitTable[] =
    "Exit status\n"
    "  0  success\n"
    "  1  the library has no data for the request: an unknown observer or illuminant\n"
    "     (by name or by id), no weight set at the pitch, an illuminant held as tables\n"
    "     only for a user observer; or the library failed to start\n"
    "  2  a usage error, or an input file that cannot be read or is malformed (the\n"
    "     message names file and line)\n"
    "  3  the results could not be written, to standard output or to --output\n";

struct CommandText {
    const char* name;
    const char* usage;  // after "tristim "
    const char* about;
};

const CommandText kCommands[] = {
    {"observers", "observers",
     "the library's observer list: one item per registration, as the\n"
     "library reports it, so an observer registered twice (the built-in\n"
     "ones are, once per set of colour-matching functions) shows twice"},
    {"illuminants", "illuminants [--pitch N]",
     "the capability list at --pitch N nm (default 10): the illuminants\n"
     "with weight sets for both built-in observers, with their white points"},
    {"weights", "weights    OBSERVER ILLUMINANT [--pitch 10|1] [--csv]",
     "a weight set: wavelength, x, y, z factors, their sums and the white point"},
    {"whitepoint", "whitepoint OBSERVER ILLUMINANT [--pitch 10|1] [--csv]",
     "the white point of a weight set: X, Y, Z, x, y"},
    {"xyz", "xyz FILE   OBSERVER ILLUMINANT [--pitch 10|1] [--percent]\n"
            "                          [--interpolation sprague|spline|linear]\n"
            "                          [--csv | --json | --cgats] [--output FILE]",
     "X, Y, Z, x, y and CIE 1976 L*, a*, b* of every sample in FILE\n"
     "(- reads standard input)"},
    {"spectrum", "spectrum   --illuminant I [--csv]",
     "the spectrum stored under an illuminant, as --illuminant-file reads it"},
    {"cmf", "cmf        --observer O [--pitch 1|5] [--csv]",
     "the colour-matching functions of an observer at --pitch 1 (default) or 5"},
};

struct OptionText {
    const char* commands;  // the commands that take it, each followed by a space
    const char* text;
};

const OptionText kOptions[] = {
    {"weights whitepoint xyz cmf ",
     "  --observer 1931 | 2deg     CIE 1931 2° standard observer (library id 1)\n"
     "  --observer 1964 | 10deg    CIE 1964 10° standard observer (library id 2)\n"
     "  --observer 2015-2 | 2015-10  CIE 2015 2° or 10° observer (CIE 170-2), bundled, stored\n"
     "                             as user observer 10: 0 from 360 to 389 nm, 781-830 nm left out\n"
     "  --observer-id N            a library observer id as it is (1, 2; 10 to 12 are user\n"
     "                             observers)\n"},
    {"weights whitepoint xyz ",
     "  --observer-file FILE       colour-matching functions (columns nm, x, y, z) stored as\n"
     "                             user observer 10\n"},
    {"weights whitepoint xyz spectrum ",
     "  --illuminant NAME | ID     A B C D50 D55 D65 D75 E F2 F6 F7 F8 F10 F11 F12 ID50 ID65\n"
     "                             LED-B1 LED-B2 LED-B3 LED-B4 LED-B5 LED-BH1 LED-RGB1 LED-V1\n"
     "                             LED-V2 (any case), or a library id: 1 to 28, 40 to 42.\n"
     "                             Id 11 holds the tables of a three-band lamp at pitch 10\n"
     "                             and the CIE F12 spectrum at pitch 1, so F12 needs --pitch 1;\n"
     "                             id 14 is another three-band lamp, id 19 daylight 9500 K\n"},
    {"weights whitepoint xyz ",
     "  --illuminant-file FILE     a spectrum (columns nm and one value, or a one-sample CGATS\n"
     "                             file) stored as user illuminant 40: any spectrum whose\n"
     "                             y-weighted sum is not 0 (a note says where it is negative)\n"},
    {"illuminants weights whitepoint xyz cmf ",
     "  --pitch 10 | 1             weights every 10 nm (43 values, 360 to 780 nm; the default)\n"
     "                             or every 1 nm (421 values); illuminants takes any pitch,\n"
     "                             cmf 1 or 5\n"},
    {"xyz ",
     "  --percent                  reflectance in FILE is in percent (default: factors, 0 to 1)\n"
     "  --interpolation M          sprague, spline or linear, for data between the weights'\n"
     "                             wavelengths (default: Sprague for uniform data, a natural\n"
     "                             cubic spline for irregular data)\n"},
    {"weights whitepoint xyz spectrum cmf ",
     "  --csv                      comma-separated output, no comments; every number as\n"
     "                             printf's %.17g writes it (17 significant digits, trailing\n"
     "                             zeros dropped), which reads back exactly\n"},
    {"xyz ",
     "  --json                     one JSON document: header and samples, numbers in their\n"
     "                             shortest form that reads back exactly\n"
     "  --cgats                    CGATS: the input's with XYZ_X ... LAB_B fields, or a new\n"
     "                             CGATS.17 file for CSV input\n"
     "  --output FILE              write there instead of standard output\n"},
    {"",
     "  --help                     this text; after a command, that command's usage and options\n"
     "  --                         ends the options: every later argument is a FILE\n"},
};

const char kHelp[] =
    "\n"
    "Files\n"
    "  Recognised by their content:\n"
    "  - CSV with a wavelength per row: a header naming the columns (the wavelength column,\n"
    "    then one name per sample), then rows of wavelength in nm and one value per sample;\n"
    "  - CSV or tab-separated text with a sample per row: a header whose spectral columns\n"
    "    name wavelengths (380, 380nm, nm380, R380, SPEC_380, ...), optional id\n"
    "    (SAMPLE_ID, id) and name (SAMPLE_NAME, name, sample) columns;\n"
    "  - CGATS text: a first line such as CGATS.17 or CTI3, keywords, BEGIN_DATA_FORMAT\n"
    "    with SPEC_<nm>, nm<nm> or SPECTRAL_<nm> fields, BEGIN_DATA; SAMPLE_ID and\n"
    "    SAMPLE_NAME carried through; SPECTRAL_NORM gives the scale (100: percent).\n"
    "  Wavelengths may lie on any grid, increasing. Data on the weights' own wavelengths is\n"
    "  used as it is (a finer file at pitch 10 at its 10 nm rows); other data is interpolated\n"
    "  inside its range (see --interpolation). Where reflectance data begins above 360 nm or\n"
    "  ends below 780 nm, the missing wavelengths take the nearest measured value (ASTM E308\n"
    "  practice); a light source or observer is 0 there. The notes say all of it.\n"
    "  Limits: a header names at most 1000000 columns, and a row is refused at its first\n"
    "  cell beyond the header's count. A value too large to give a finite result is\n"
    "  refused (line and column named); one too small to represent reads as 0, with a note.\n"
    "  Without --percent a file whose largest value exceeds 5 is refused (it is in percent);\n"
    "  with --percent a largest value below 1.5 gets a note (it looks like factors).\n"
    "\n"
    "Results\n"
    "  X = sum of R(nm) x(nm) over the weight set's wavelengths, likewise Y and Z; a perfect\n"
    "  white has Y = 100. x = X/(X+Y+Z), y = Y/(X+Y+Z); a sample with X+Y+Z = 0 gets the\n"
    "  white point's x, y. L*a*b* is CIE 1976, relative to the white point the library gives\n"
    "  with the weight set (for the 10 nm tables the published white point, which can differ\n"
    "  from the column sums in the third decimal), with f(t) = t^(1/3) above (24/116)^3 and\n"
    "  (841/108) t + 16/116 below. Decimals: 4 for X, Y, Z, 5 for x, y, 2 for L*, a*, b*.\n"
    "\n"
    "Private pitch\n"
    "  tristim runs the library with a pitch of its own (TRISTIM_SHARED_BLOCK=private,\n"
    "  whatever the environment says): other processes of the user that share theirs\n"
    "  neither change its results nor see the pitches it sets.\n"
    "\n";

struct UsageError {
    std::string message;
};

// A request the library cannot answer, found before it is asked (a name
// that names nothing): the status of an id it has nothing under.
struct NoDataError {
    std::string message;
};

const CommandText* FindCommand(const std::string& name) {
    for (const CommandText& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// The full help: every command's usage, what each does, every option, the
// rules of files and results, and the exit statuses.
void PrintHelp() {
    const char* lead = "usage: tristim ";
    for (const CommandText& c : kCommands) {
        std::printf("%s%s\n", lead, c.usage);
        lead = "       tristim ";
    }
    std::printf("       tristim --help | --version | COMMAND --help\n"
                "  OBSERVER:   --observer O | --observer-id N | --observer-file FILE\n"
                "  ILLUMINANT: --illuminant I | --illuminant-file FILE\n\nCommands\n");
    for (const CommandText& c : kCommands) {
        std::string about = c.about;
        for (size_t nl = 0; (nl = about.find('\n', nl)) != std::string::npos; nl += 18) about.insert(nl + 1, 17, ' ');
        std::printf("  %-15s%s\n", (std::string(c.name) + (std::string(c.name) == "xyz" ? " FILE" : "")).c_str(),
                    about.c_str());
    }
    std::printf("\nOptions\n");
    for (const OptionText& option : kOptions) std::printf("%s", option.text);
    std::printf("%s\n%s", kHelp, kExitTable);
}

// One command's usage, what it does and the options it takes.
void PrintCommandHelp(const CommandText& c) {
    std::printf("usage: tristim %s\n", c.usage);
    if (std::strstr(c.usage, "OBSERVER") != nullptr)
        std::printf("  OBSERVER:   --observer O | --observer-id N | --observer-file FILE\n"
                    "  ILLUMINANT: --illuminant I | --illuminant-file FILE\n");
    std::printf("\n%s\n\nOptions\n", c.about);
    const std::string name = std::string(c.name) + " ";
    for (const OptionText& option : kOptions)
        if (*option.commands == '\0' || (" " + std::string(option.commands)).find(" " + name) != std::string::npos)
            std::printf("%s", option.text);
    std::printf("\n%s", kExitTable);
}

enum class Format { kTable, kCsv, kJson, kCgats };

struct Options {
    std::string command;
    std::vector<std::string> files;
    std::string observer_text;   // --observer as given
    std::string observer_id;     // --observer-id as given
    std::string observer_file;
    std::string illuminant_text;
    std::string illuminant_file;
    std::string pitch_text;
    std::string interpolation_text;
    std::string output;
    bool csv = false, json = false, cgats = false;
    bool percent = false;
    bool help = false;

    // Resolved by Resolve().
    int observer = 0;
    int illuminant = 0;
    int pitch = 10;
    Format format = Format::kTable;
    Interpolation interpolation = Interpolation::kAuto;
    const char* bundled_observer = nullptr;  // the CSV text of a CIE 2015 observer
    std::string bundled_name;                // "CIE 2015 2°"
};

constexpr int kUserObserver = 10;
constexpr int kUserIlluminant = 40;

bool ParseInt(const std::string& text, int* value) {
    const char* b = text.data();
    const char* e = b + text.size();
    const auto r = std::from_chars(b, e, *value);
    return b != e && r.ec == std::errc() && r.ptr == e;
}

// The library reads only the low 16 bits of an id, so 65540 would act as 4:
// ids outside the 16-bit range are refused here rather than aliased.
bool ParseId(const std::string& text, int* value) {
    return ParseInt(text, value) && *value >= -32768 && *value <= 32767;
}

Options ParseArguments(int argc, char** argv) {
    Options o;
    if (argc < 2) throw UsageError{"no command given"};
    o.command = argv[1];
    bool options_ended = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (!options_ended && arg == "--") {
            options_ended = true;
            continue;
        }
        if (options_ended || arg.size() < 2 || arg[0] != '-') {  // a file, or "-" for standard input
            o.files.push_back(arg);
            continue;
        }
        std::string value;
        bool has_value = false;
        const size_t eq = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.erase(eq);
            has_value = true;
        }
        auto take = [&]() {
            if (has_value) return value;
            if (i + 1 >= argc) throw UsageError{arg + " needs a value"};
            return std::string(argv[++i]);
        };
        auto flag = [&](bool* b) {
            if (has_value) throw UsageError{arg + " takes no value"};
            *b = true;
        };
        if (arg == "--observer") o.observer_text = take();
        else if (arg == "--observer-id") o.observer_id = take();
        else if (arg == "--observer-file") o.observer_file = take();
        else if (arg == "--illuminant") o.illuminant_text = take();
        else if (arg == "--illuminant-file") o.illuminant_file = take();
        else if (arg == "--pitch") o.pitch_text = take();
        else if (arg == "--interpolation") o.interpolation_text = take();
        else if (arg == "--output") o.output = take();
        else if (arg == "--csv") flag(&o.csv);
        else if (arg == "--json") flag(&o.json);
        else if (arg == "--cgats") flag(&o.cgats);
        else if (arg == "--percent") flag(&o.percent);
        else if (arg == "--help" || arg == "-h") flag(&o.help);
        else throw UsageError{"unknown option " + Shown(arg)};
    }
    return o;
}

void ResolveObserver(Options& o, bool file_allowed) {
    const int given = !o.observer_text.empty() + !o.observer_id.empty() + !o.observer_file.empty();
    if (given > 1) throw UsageError{"give one of --observer, --observer-id and --observer-file, not both"};
    if (!o.observer_file.empty()) {
        if (!file_allowed) throw UsageError{"--observer-file does not apply to '" + o.command + "'"};
        o.observer = kUserObserver;
    } else if (!o.observer_text.empty()) {
        const std::string& t = o.observer_text;
        o.observer = ParseObserverName(t);
        if (t == "2015-2" || t == "2015-10") {
            const bool two = t == "2015-2";
            o.observer = kUserObserver;
            o.bundled_observer = two ? kCie2015TwoDegree : kCie2015TenDegree;
            o.bundled_name = two ? "CIE 2015 2°" : "CIE 2015 10°";
        }
        if (o.observer == 0 && (t == "2" || t == "10"))
            throw UsageError{"--observer " + t + " is ambiguous: say 2deg or 1931, 10deg or 1964; "
                             "for a library id use --observer-id"};
        if (o.observer == 0)
            throw NoDataError{"unknown observer '" + Shown(t) + "' (1931, 2deg, 1964, 10deg, 2015-2, 2015-10)"};
    } else if (!o.observer_id.empty()) {
        if (!ParseId(o.observer_id, &o.observer))
            throw UsageError{"--observer-id takes a 16-bit whole number, got '" + Shown(o.observer_id) + "'"};
    } else {
        throw UsageError{o.command + " needs --observer, --observer-id or --observer-file"};
    }
}

void ResolveIlluminant(Options& o, bool file_allowed) {
    if (!o.illuminant_text.empty() && !o.illuminant_file.empty())
        throw UsageError{"give --illuminant or --illuminant-file, not both"};
    if (!o.illuminant_file.empty()) {
        if (!file_allowed) throw UsageError{"--illuminant-file does not apply to '" + o.command + "'"};
        o.illuminant = kUserIlluminant;
        return;
    }
    if (o.illuminant_text.empty()) throw UsageError{o.command + " needs --illuminant or --illuminant-file"};
    if (ParseInt(o.illuminant_text, &o.illuminant)) {
        if (!ParseId(o.illuminant_text, &o.illuminant))
            throw UsageError{"an illuminant id is a 16-bit whole number, got " + o.illuminant_text};
    } else {
        o.illuminant = ParseIlluminantName(o.illuminant_text);
        if (o.illuminant == 0)
            throw NoDataError{"unknown illuminant '" + Shown(o.illuminant_text) +
                             "' (a name such as D65, or a library id)"};
    }
}

// Checks which options the command takes and turns names into library ids.
void Resolve(Options& o) {
    const std::string& c = o.command;
    const bool conditions = c == "weights" || c == "whitepoint" || c == "xyz";
    const bool known = conditions || c == "observers" || c == "illuminants" || c == "spectrum" || c == "cmf";
    if (!known) throw UsageError{"unknown command '" + Shown(c) + "'"};

    auto refuse = [&](bool present, const char* what) {
        if (present) throw UsageError{std::string(what) + " does not apply to '" + c + "'"};
    };
    const bool takes_observer = conditions || c == "cmf";
    const bool takes_illuminant = conditions || c == "spectrum";
    refuse((c == "observers" || c == "spectrum") && !o.pitch_text.empty(), "--pitch");
    refuse(!takes_observer && !o.observer_text.empty(), "--observer");
    refuse(!takes_observer && !o.observer_id.empty(), "--observer-id");
    refuse(!conditions && !o.observer_file.empty(), "--observer-file");
    refuse(!takes_illuminant && !o.illuminant_text.empty(), "--illuminant");
    refuse(!conditions && !o.illuminant_file.empty(), "--illuminant-file");
    refuse((c == "observers" || c == "illuminants") && o.csv, "--csv");
    refuse(c != "xyz" && o.percent, "--percent");
    refuse(c != "xyz" && !o.interpolation_text.empty(), "--interpolation");
    refuse(c != "xyz" && (o.json || o.cgats), o.json ? "--json" : "--cgats");
    refuse(c != "xyz" && !o.output.empty(), "--output");
    if (o.csv + o.json + o.cgats > 1) throw UsageError{"give one of --csv, --json and --cgats"};
    o.format = o.csv ? Format::kCsv : o.json ? Format::kJson : o.cgats ? Format::kCgats : Format::kTable;
    if (c == "xyz") {
        if (o.files.empty()) throw UsageError{"xyz needs a FILE of reflectance spectra"};
        if (o.files.size() > 1) throw UsageError{"xyz reads one FILE, got '" + Shown(o.files[1]) + "' as well"};
    } else if (!o.files.empty()) {
        throw UsageError{"unexpected argument '" + Shown(o.files[0]) + "'"};
    }
    if (!o.interpolation_text.empty()) {
        const std::string& t = o.interpolation_text;
        o.interpolation = t == "sprague" ? Interpolation::kSprague : t == "spline" ? Interpolation::kSpline
                          : t == "linear" ? Interpolation::kLinear : Interpolation::kAuto;
        if (o.interpolation == Interpolation::kAuto)
            throw UsageError{"--interpolation takes sprague, spline or linear, got '" + Shown(t) + "'"};
    }

    if (c == "cmf") o.pitch = 1;
    if (!o.pitch_text.empty()) {
        if (!ParseInt(o.pitch_text, &o.pitch) || o.pitch < 1 || o.pitch > 32767)
            throw UsageError{"--pitch takes a whole number of nm, got '" + Shown(o.pitch_text) + "'"};
        if (conditions && WeightCount(o.pitch) == 0)
            throw UsageError{"--pitch must be 10 or 1 for '" + c + "' (the library derives weight sets at those "
                             "pitches), got " + o.pitch_text};
        if (c == "cmf" && o.pitch != 1 && o.pitch != 5)
            throw UsageError{"--pitch must be 1 or 5 for 'cmf' (the sets the library hands out), got " +
                             o.pitch_text};
    }
    if (takes_observer) ResolveObserver(o, conditions);
    if (takes_illuminant) ResolveIlluminant(o, conditions);
}

// Every digit, as "%.17g" writes it.
std::string Full(double v) {
    char buf[kFormatG17Room];
    return std::string(buf, static_cast<size_t>(FormatG17(v, buf)));
}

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

std::string ShortestText(double nm) {
    std::string s;
    AppendShortest(nm, &s);
    return s;
}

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

// Stores the user's observer and light source in the library, as the options
// ask; the notes say what was done to them.
int StoreUserData(const Options& o, std::vector<std::string>* notes) {
    if (o.bundled_observer != nullptr || !o.observer_file.empty()) {
        std::string text, error;
        const std::string path = o.bundled_observer ? o.bundled_name : o.observer_file;
        if (o.bundled_observer != nullptr) text = o.bundled_observer;
        else if (!ReadInput(path, path, &text, &error)) return InputError(error);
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
        if (!ReadInput(o.illuminant_file, o.illuminant_file, &text, &error)) return InputError(error);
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
    // that the library holds as tables alone cannot serve it.
    if (o.observer >= 10 && o.observer <= 12) {
        StoredSpectrum spectrum;
        if (!FetchSpectrum(o.illuminant, &spectrum) || (o.illuminant == 11 && o.pitch != 1)) {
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

// Copies the weight set of the options, or says why there is none.
int GetWeights(const Options& o, WeightTable* w) {
    if (o.illuminant == 11 && o.pitch != 1 && ParseIlluminantName(o.illuminant_text) == 11) {
        std::fprintf(stderr,
                     "tristim: the library has F12 weights at pitch 1 only: at pitch %d id 11 holds the tables "
                     "of a three-band lamp; use --pitch 1 for F12, or --illuminant 11 for the lamp\n",
                     o.pitch);
        return kExitNoData;
    }
    if (FetchWeightTable(o.observer, o.illuminant, o.pitch, w)) return kExitOk;
    std::fprintf(stderr, "tristim: the library has no weight set for %s\n", Conditions(o).c_str());
    return kExitNoData;
}

int ListObservers() {
    const int32_t count = GetObserverListCount();
    std::printf("# observer list: %d items, one per registration as the library reports them; an observer\n"
                "# registered more than once (each built-in one is, at 1 nm and at 5 nm) appears more than once\n",
                count);
    std::printf("%5s  %4s  %7s  %s\n", "index", "id", "text id", "observer");
    for (int32_t i = 0; i < count; ++i) {
        ListItem item{};
        if (GetObserverItem(i, &item) != 1) break;
        std::printf("%5d  %4d  %7d  %s\n", i, item.id, item.text_id, ObserverName(item.id).c_str());
    }
    return kExitOk;
}

int ListIlluminants(const Options& o) {
    MakeCapabilityList(o.pitch);
    const int32_t count = GetIlluminantListCount();
    std::printf("# capability list at pitch %d nm: %d illuminants with weight sets for both built-in observers\n",
                o.pitch, count);
    if (count == 0) {
        std::printf("# (none: the library holds weight sets at 10 nm and 1 nm)\n");
        return kExitOk;
    }
    std::printf("%5s  %4s  %7s  %-24s  %-28s  %s\n", "index", "id", "text id", "illuminant", "white 2° X, Y, Z",
                "white 10° X, Y, Z");
    for (int32_t i = 0; i < count; ++i) {
        ListItem item{};
        if (GetIlluminantItem(i, &item) != 1) break;
        std::string whites[2];
        for (int obs = 1; obs <= 2; ++obs) {
            Xyz w;
            whites[obs - 1] = FetchWhitePoint(obs, item.id, o.pitch, &w)
                                  ? Fixed(w.X, 4, 9) + Fixed(w.Y, 4, 9) + Fixed(w.Z, 4, 9)
                                  : std::string("  -");
        }
        std::printf("%5d  %4d  %7d  %-24s  %-28s  %s\n", i, item.id, item.text_id,
                    IlluminantName(item.id, o.pitch).c_str(), whites[0].c_str(), whites[1].c_str());
    }
    return kExitOk;
}

int PrintWeights(const Options& o) {
    std::vector<std::string> notes;
    if (const int rc = StoreUserData(o, &notes)) return rc;
    WeightTable w;
    if (const int rc = GetWeights(o, &w)) return rc;
    if (o.csv) {
        std::printf("nm,x,y,z\n");
        for (size_t i = 0; i < w.y.size(); ++i)
            std::printf("%d,%s,%s,%s\n", w.NmAt(i), Full(w.x[i]).c_str(), Full(w.y[i]).c_str(), Full(w.z[i]).c_str());
        return kExitOk;
    }
    PrintLines(ConditionLines(o, w));
    for (const std::string& n : notes) std::printf("# note       %s\n", n.c_str());
    std::printf("%5s  %11s  %11s  %11s\n", "nm", "x", "y", "z");
    Xyz sum;
    for (size_t i = 0; i < w.y.size(); ++i) {
        std::printf("%5d  %s  %s  %s\n", w.NmAt(i), Fixed(w.x[i], 6, 11).c_str(), Fixed(w.y[i], 6, 11).c_str(),
                    Fixed(w.z[i], 6, 11).c_str());
        sum.X = sum.X + w.x[i];
        sum.Y = sum.Y + w.y[i];
        sum.Z = sum.Z + w.z[i];
    }
    std::printf("%5s  %s  %s  %s\n", "sum", Fixed(sum.X, 6, 11).c_str(), Fixed(sum.Y, 6, 11).c_str(),
                Fixed(sum.Z, 6, 11).c_str());
    return kExitOk;
}

int PrintWhitePoint(const Options& o) {
    std::vector<std::string> notes;
    if (const int rc = StoreUserData(o, &notes)) return rc;
    WeightTable w;
    if (const int rc = GetWeights(o, &w)) return rc;
    double x = 0, y = 0;
    Chromaticity(w.white, w.white, &x, &y);
    if (o.csv) {
        std::printf("X,Y,Z,x,y\n%s,%s,%s,%s,%s\n", Full(w.white.X).c_str(), Full(w.white.Y).c_str(),
                    Full(w.white.Z).c_str(), Full(x).c_str(), Full(y).c_str());
        return kExitOk;
    }
    std::printf("# %s\n", Conditions(o).c_str());
    for (const std::string& n : notes) std::printf("# note       %s\n", n.c_str());
    std::printf("%s\n", WhiteLine(w.white).c_str());
    return kExitOk;
}

int PrintSpectrum(const Options& o) {
    StoredSpectrum s;
    if (!FetchSpectrum(o.illuminant, &s)) {
        std::fprintf(stderr, "tristim: the library holds no spectrum under %s\n", IlluminantShown(o).c_str());
        return kExitNoData;
    }
    const std::string name = IlluminantName(o.illuminant, 1);
    if (!o.csv) {
        std::printf("# illuminant %s\n# spectrum   %d-%d nm every %d nm, %zu values, relative spectral power\n",
                    IlluminantLabel(o.illuminant, 1).c_str(), s.first_nm, s.last_nm, s.step_nm, s.values.size());
        std::printf("%5s  %12s\n", "nm", "value");
    } else {
        std::printf("nm,%s\n", name.find_first_of(",\"") == std::string::npos ? name.c_str() : "value");
    }
    for (size_t i = 0; i < s.values.size(); ++i) {
        const int nm = s.first_nm + s.step_nm * static_cast<int>(i);
        if (o.csv) std::printf("%d,%s\n", nm, Full(s.values[i]).c_str());
        else std::printf("%5d  %s\n", nm, Fixed(s.values[i], 6, 12).c_str());
    }
    return kExitOk;
}

int PrintCmf(const Options& o) {
    std::vector<std::string> notes;
    if (const int rc = StoreUserData(o, &notes)) return rc;
    std::vector<double> x, y, z;
    if (!FetchCmf(o.observer, o.pitch, &x, &y, &z)) {
        std::fprintf(stderr, "tristim: the library has no colour-matching functions of %s at pitch %d nm\n",
                     ObserverShown(o).c_str(), o.pitch);
        return kExitNoData;
    }
    if (o.csv) {
        std::printf("nm,x,y,z\n");
    } else {
        std::printf("# observer   %s\n# cmf        380-780 nm every %d nm, %zu values per channel%s\n",
                    ObserverShown(o).c_str(), o.pitch, x.size(),
                    o.pitch == 5 && o.observer <= 2 ? " (the library's 5 nm sets: 100 times the 1 nm scale)" : "");
        for (const std::string& n : notes) std::printf("# note       %s\n", n.c_str());
        std::printf("%5s  %11s  %11s  %11s\n", "nm", "x", "y", "z");
    }
    for (size_t i = 0; i < x.size(); ++i) {
        const int nm = 380 + o.pitch * static_cast<int>(i);
        if (o.csv) std::printf("%d,%s,%s,%s\n", nm, Full(x[i]).c_str(), Full(y[i]).c_str(), Full(z[i]).c_str());
        else
            std::printf("%5d  %s  %s  %s\n", nm, Fixed(x[i], 6, 11).c_str(), Fixed(y[i], 6, 11).c_str(),
                        Fixed(z[i], 6, 11).c_str());
    }
    return kExitOk;
}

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

// Where the results go: standard output, or --output FILE.
struct Sink {
    std::FILE* f = nullptr;
    bool failed = false;
    int error = 0;

    void Put(const std::string& text) {
        if (!failed && std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
            failed = true;
            error = errno;
        }
    }
};

int OpenSink(const Options& o, Sink* sink) {
    sink->f = o.output.empty() ? stdout : std::fopen(o.output.c_str(), "wb");
    if (sink->f == nullptr) return WriteError("cannot write " + Shown(o.output) + ": " + std::strerror(errno));
    return kExitOk;
}

int CloseSink(const Options& o, Sink* sink) {
    if (sink->f == stdout) return kExitOk;  // main checks standard output at exit
    if (std::fclose(sink->f) != 0 && !sink->failed) {
        sink->failed = true;
        sink->error = errno;
    }
    if (sink->failed) return WriteError("cannot write " + Shown(o.output) + ": " + std::strerror(sink->error));
    return kExitOk;
}

int ComputeXyz(const Options& o) {
    const std::string& path = o.files[0];
    const std::string shown = path == "-" ? "<stdin>" : path;
    Spectra file;
    std::string error;
    InputText input;  // kept: the CGATS output reads it again
    // Where nothing of the user's is to be stored first, the weights come
    // before the file, so that its values are summed as they are read and
    // need no memory of their own. Fetched quietly: where they fail, the file
    // is read as always and its faults come first, then the library's.
    WeightTable w;
    const bool early = o.format != Format::kCgats && o.bundled_observer == nullptr && o.observer_file.empty() &&
                       o.illuminant_file.empty() && !(o.observer >= 10 && o.observer <= 12) &&
                       !(o.illuminant == 11 && o.pitch != 1) && StartLibrary() &&
                       FetchWeightTable(o.observer, o.illuminant, o.pitch, &w);
    RowWeights sum_with;
    if (early) sum_with = {w.NmAt(0), w.pitch, w.NmAt(w.y.size() - 1), w.x.data(), w.y.data(), w.z.data()};
    ReadOptions read;
    read.shown_path = shown;
    read.percent = o.percent;
    read.sum_with = early ? &sum_with : nullptr;
    if (!LoadInput(path, shown, &input, &error) || !ReadSpectra(input.View(), read, &file, &error))
        return InputError(error);
    const std::string_view text = input.View();

    if (const int rc = StartOrFail()) return rc;
    XyzHeader header;
    if (const int rc = StoreUserData(o, &header.notes)) return rc;
    if (!early)
        if (const int rc = GetWeights(o, &w)) return rc;
    const int first = w.NmAt(0), last = w.NmAt(w.y.size() - 1);
    if (file.nm.back() < first || file.nm.front() > last)
        return InputError(Shown(shown) + ":" + (file.row_lines.empty() ? "" : std::to_string(file.row_lines[0]) + ":") +
                          " the file covers " + ShortestText(file.nm.front()) + "-" + ShortestText(file.nm.back()) +
                          " nm, nothing of the " + std::to_string(first) + "-" + std::to_string(last) +
                          " nm the weights need");
    const GridPlan plan = PlanGrid(file.nm, o.interpolation, first, w.pitch, last);

    std::vector<SampleResult> rows;
    rows.reserve(file.samples);
    PrefaultForWriting(rows.data(), file.samples * sizeof(SampleResult));
    std::vector<double> y(file.bands()), r(w.y.size());
    const std::vector<size_t> direct = plan.interpolates ? std::vector<size_t>() : DirectBands(file.nm, first, w.pitch, last);
    std::vector<double> sums;
    if (!file.summed && !direct.empty()) {  // on the weights' wavelengths: every sample at once, in the file's layout
        const bool by_wavelength = file.layout == Layout::kWavelengthRows;
        sums.assign(3 * file.samples, 0.0);
        AddTristimulus({file.values.data(), by_wavelength ? 1 : file.bands(), by_wavelength ? file.samples : 1,
                        direct.data()},
                       file.samples, w.x.data(), w.y.data(), w.z.data(), direct.size(), sums.data());
    }
    const std::vector<double>& summed = file.summed ? file.sums : sums;
    for (size_t s = 0; s < file.samples; ++s) {
        if (!summed.empty()) {
            rows.push_back({{summed[3 * s], summed[3 * s + 1], summed[3 * s + 2]}});
        } else {
            for (size_t b = 0; b < file.bands(); ++b) y[b] = file.At(s, b);
            OnGrid(plan, Outside::kNearest, file.nm, y.data(), first, w.pitch, last, r.data());
            rows.push_back({Tristimulus(r, w)});
        }
        SampleResult& v = rows.back();
        Chromaticity(v.v, w.white, &v.x, &v.y);
        CieLab(v.v, w.white, &v.L, &v.a, &v.b);
        const double all[] = {v.v.X, v.v.Y, v.v.Z, v.v.X + v.v.Y + v.v.Z, v.x, v.y, v.L, v.a, v.b};
        bool finite = true;
        for (const double d : all) finite = finite && std::isfinite(d);
        if (finite) continue;
        if (file.summed) {  // the message names the value: read the file again, keeping every value
            read.sum_with = nullptr;
            file = Spectra();
            if (!ReadSpectra(text, read, &file, &error)) return InputError(error);
        }
        size_t largest = 0;
        for (size_t b = 1; b < file.bands(); ++b)
            if (std::fabs(file.At(s, b)) > std::fabs(file.At(s, largest))) largest = b;
        return InputError(Shown(shown) + ": " + file.Where(s, largest) + ": the value " +
                          ShortestText(file.At(s, largest) * file.scale) + " is too large to give a finite result");
    }

    header.observer = ObserverShown(o);
    header.illuminant = IlluminantShown(o);
    header.illuminant_name = !o.illuminant_file.empty() ? Shown(o.illuminant_file) : IlluminantName(o.illuminant, o.pitch);
    header.observer_angle = o.observer == 1 || o.bundled_name == "CIE 2015 2°" ? "2"
                            : o.observer == 2 || o.bundled_name == "CIE 2015 10°" ? "10" : "user";
    header.pitch = w.pitch;
    header.white = w.white;
    header.comments = ConditionLines(o, w);
    header.comments.push_back(FileLine(shown, file, plan, w.pitch));
    header.notes.insert(header.notes.end(), file.notes.begin(), file.notes.end());
    auto note_extension = [&](int from, int to, const char* side, double file_nm) {
        const std::string range = from == to ? std::to_string(from) + " nm takes"
                                             : std::to_string(from) + "-" + std::to_string(to) + " nm take";
        header.notes.push_back("no data " + std::string(side) + " " + ShortestText(file_nm) + " nm: " + range +
                               " the value at " + ShortestText(file_nm) + " nm (ASTM E308 practice)");
    };
    if (plan.below_last_nm != 0) note_extension(first, plan.below_last_nm, "below", file.nm.front());
    if (plan.above_first_nm != 0) note_extension(plan.above_first_nm, last, "above", file.nm.back());
    const std::string interpolated = InterpolationNote(plan, "reflectance", w.pitch);
    if (!interpolated.empty()) header.notes.push_back(interpolated);

    std::string out;
    switch (o.format) {
    case Format::kTable:
        WriteTable(header, file, rows, &out);
        break;
    case Format::kCsv:
        // No comment lines in CSV: the notes go to standard error.
        for (const std::string& n : header.notes) std::fprintf(stderr, "tristim: note: %s\n", n.c_str());
        break;
    case Format::kJson:
        WriteJson(header, file, rows, &out);
        break;
    case Format::kCgats:
        if (!WriteCgats(header, text, file, rows, &out, &error)) {
            std::fprintf(stderr, "tristim: %s\n", error.c_str());
            return kExitNoData;
        }
        break;
    }
    Sink sink;
    if (const int rc = OpenSink(o, &sink)) return rc;
    if (o.format == Format::kCsv) {
        // A few thousand lines at a time, so that a big file's results need
        // little memory of their own.
        WriteCsvRows(file, rows, [&](const std::string& lines) { sink.Put(lines); });
    } else {
        sink.Put(out);
    }
    return CloseSink(o, &sink);
}

int Run(const Options& o) {
    if (o.command == "xyz") return ComputeXyz(o);
    if (const int rc = StartOrFail()) return rc;
    if (o.command == "observers") return ListObservers();
    if (o.command == "illuminants") return ListIlluminants(o);
    if (o.command == "weights") return PrintWeights(o);
    if (o.command == "spectrum") return PrintSpectrum(o);
    if (o.command == "cmf") return PrintCmf(o);
    return PrintWhitePoint(o);
}

}  // namespace
}  // namespace tristim::cli

int main(int argc, char** argv) {
    using namespace tristim::cli;
    UsePrivateBlock();  // the program computes and exits: no other process may change its results
    int rc = kExitOk;
    try {
        const std::string first = argc > 1 ? argv[1] : "";
        if (first == "--help" || first == "-h" || first == "help") {
            PrintHelp();
            return kExitOk;
        }
        if (first == "--version") {
            std::printf("tristim %d.%d.%d\n", TRISTIM_VERSION_MAJOR, TRISTIM_VERSION_MINOR, TRISTIM_VERSION_RELEASE);
            return kExitOk;
        }
        Options o = ParseArguments(argc, argv);
        if (o.help) {
            const CommandText* c = FindCommand(o.command);
            if (c == nullptr) throw UsageError{"unknown command '" + Shown(o.command) + "'"};
            PrintCommandHelp(*c);
            return kExitOk;
        }
        Resolve(o);
        rc = Run(o);
    } catch (const UsageError& e) {
        std::fprintf(stderr,
                     "tristim: %s\nusage: tristim observers | illuminants | weights | whitepoint | xyz FILE | "
                     "spectrum | cmf [options]; tristim --help or tristim COMMAND --help for details\n",
                     e.message.c_str());
        rc = kExitInput;
    } catch (const NoDataError& e) {
        std::fprintf(stderr, "tristim: %s\n", e.message.c_str());
        rc = kExitNoData;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tristim: %s\n", e.what());
        rc = kExitNoData;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "tristim: writing the output failed\n");
        if (rc == kExitOk) rc = kExitWrite;
    }
    return rc;
}
