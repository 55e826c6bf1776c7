// tristim: a command-line host of the tristim library. It lists the
// library's observers and illuminants, prints weight sets and white points,
// and computes XYZ, xy and CIE L*a*b* of reflectance spectra read from a CSV
// file. It uses the library through include/tristim.h alone.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "colorimetry.h"
#include "library.h"
#include "spectra.h"
#include "text.h"
#include "tristim.h"

namespace tristim::cli {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitNoData = 1;  // the library has nothing for the request, or failed
constexpr int kExitInput = 2;   // usage error, unreadable or malformed input

const char kUsage[] =
    "usage: tristim observers\n"
    "       tristim illuminants [--pitch N]\n"
    "       tristim weights    (--observer O | --observer-id N) --illuminant I [--pitch 10|1] [--csv]\n"
    "       tristim whitepoint (--observer O | --observer-id N) --illuminant I [--pitch 10|1] [--csv]\n"
    "       tristim xyz FILE   (--observer O | --observer-id N) --illuminant I [--pitch 10|1]\n"
    "                          [--percent] [--csv]\n"
    "       tristim --help | --version\n";

const char kHelp[] =
    "\n"
    "Commands\n"
    "  observers      the library's observer list: one item per registration, as the\n"
    "                 library reports it, so an observer registered twice (the built-in\n"
    "                 ones are, once per set of colour-matching functions) shows twice\n"
    "  illuminants    the capability list at --pitch N nm (default 10): the illuminants\n"
    "                 with weight sets for both built-in observers, with their white points\n"
    "  weights        a weight set: wavelength, x, y, z factors, their sums and the white point\n"
    "  whitepoint     the white point of a weight set: X, Y, Z, x, y\n"
    "  xyz FILE       X, Y, Z, x, y and CIE 1976 L*, a*, b* of every sample in FILE\n"
    "                 (- reads standard input)\n"
    "\n"
    "Options\n"
    "  --observer 1931 | 2deg     CIE 1931 2° standard observer (library id 1)\n"
    "  --observer 1964 | 10deg    CIE 1964 10° standard observer (library id 2)\n"
    "  --observer-id N            a library observer id as it is (1, 2; 10 to 12 are user\n"
    "                             observers, which this program does not register)\n"
    "  --illuminant NAME | ID     A B C D50 D55 D65 D75 E F2 F6 F7 F8 F10 F11 F12 ID50 ID65\n"
    "                             LED-B1 LED-B2 LED-B3 LED-B4 LED-B5 LED-BH1 LED-RGB1 LED-V1\n"
    "                             LED-V2 (any case), or a library id: 1 to 28, 40 to 42.\n"
    "                             Id 11 holds the tables of a three-band lamp at pitch 10\n"
    "                             and the CIE F12 spectrum at pitch 1, so F12 needs --pitch 1;\n"
    "                             id 14 is another three-band lamp, id 19 daylight 9500 K\n"
    "  --pitch 10 | 1             weights every 10 nm (43 values, 360 to 780 nm; the default)\n"
    "                             or every 1 nm (421 values); illuminants takes any pitch\n"
    "  --percent                  reflectance in FILE is in percent (default: factors, 0 to 1)\n"
    "  --csv                      comma-separated output with every digit (%.17g), no comments\n"
    "\n"
    "Reflectance files\n"
    "  A CSV file: a header row naming the columns (the wavelength column, then one name per\n"
    "  sample), then one row per wavelength: the wavelength in whole nm and a reflectance per\n"
    "  sample, as given (no clipping). Rows increase evenly at 1, 5 or 10 nm, and wavelengths\n"
    "  are multiples of the spacing. Blank lines are skipped.\n"
    "  At pitch 10 the file is read at 360, 370, ..., 780 nm; a 5 or 1 nm file at those rows.\n"
    "  At pitch 1 a 5 or 10 nm file is interpolated linearly to every nanometre.\n"
    "  Where the file begins above 360 nm or ends below 780 nm, the missing wavelengths take\n"
    "  the nearest measured value (ASTM E308 practice) and the output says so. A file with\n"
    "  no row from 360 to 780 nm is refused. Rows beyond 780 nm are not used.\n"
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
    "Shared pitch\n"
    "  The library's current pitch is one value for every process of this user that has the\n"
    "  library loaded. tristim sets it for its queries, asks again when an answer came at\n"
    "  another pitch, starts the library again when a start-up running at the same time in\n"
    "  another process made it miss weight sets, and at exit puts back the pitch it found,\n"
    "  unless another process has changed it meanwhile.\n"
    "\n"
    "Exit status\n"
    "  0 success; 1 the library has no data for the request (an unknown observer or\n"
    "  illuminant, no weight set at the pitch) or failed to start; 2 a usage error, or an\n"
    "  input file that cannot be read or is malformed (the message names file and line).\n";

struct UsageError {
    std::string message;
};

struct Options {
    std::string command;
    std::vector<std::string> files;
    std::string observer_text;   // --observer as given
    std::string observer_id;     // --observer-id as given
    std::string illuminant_text;
    std::string pitch_text;
    bool csv = false;
    bool percent = false;
    bool help = false;

    // Resolved by Resolve().
    int observer = 0;
    int illuminant = 0;
    int pitch = 10;
};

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
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.size() < 2 || arg[0] != '-') {  // a file, or "-" for standard input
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
        else if (arg == "--illuminant") o.illuminant_text = take();
        else if (arg == "--pitch") o.pitch_text = take();
        else if (arg == "--csv") flag(&o.csv);
        else if (arg == "--percent") flag(&o.percent);
        else if (arg == "--help" || arg == "-h") flag(&o.help);
        else throw UsageError{"unknown option " + arg};
    }
    return o;
}

// Checks which options the command takes and turns names into library ids.
void Resolve(Options& o) {
    const std::string& c = o.command;
    const bool conditions = c == "weights" || c == "whitepoint" || c == "xyz";
    if (c != "observers" && c != "illuminants" && !conditions) throw UsageError{"unknown command '" + c + "'"};

    auto refuse = [&](bool present, const char* what) {
        if (present) throw UsageError{std::string(what) + " does not apply to '" + c + "'"};
    };
    refuse(c == "observers" && !o.pitch_text.empty(), "--pitch");
    refuse(!conditions && !o.observer_text.empty(), "--observer");
    refuse(!conditions && !o.observer_id.empty(), "--observer-id");
    refuse(!conditions && !o.illuminant_text.empty(), "--illuminant");
    refuse(!conditions && o.csv, "--csv");
    refuse(c != "xyz" && o.percent, "--percent");
    if (c == "xyz") {
        if (o.files.empty()) throw UsageError{"xyz needs a FILE of reflectance spectra"};
        if (o.files.size() > 1) throw UsageError{"xyz reads one FILE, got '" + o.files[1] + "' as well"};
    } else if (!o.files.empty()) {
        throw UsageError{"unexpected argument '" + o.files[0] + "'"};
    }

    if (!o.pitch_text.empty()) {
        if (!ParseInt(o.pitch_text, &o.pitch) || o.pitch < 1 || o.pitch > 32767)
            throw UsageError{"--pitch takes a whole number of nm, got '" + o.pitch_text + "'"};
        if (conditions && WeightCount(o.pitch) == 0)
            throw UsageError{"--pitch must be 10 or 1 for '" + c + "' (the library derives weight sets at those "
                             "pitches), got " + o.pitch_text};
    }
    if (!conditions) return;

    if (!o.observer_text.empty() && !o.observer_id.empty())
        throw UsageError{"give --observer or --observer-id, not both"};
    if (!o.observer_text.empty()) {
        o.observer = ParseObserverName(o.observer_text);
        if (o.observer == 0 && (o.observer_text == "2" || o.observer_text == "10"))
            throw UsageError{"--observer " + o.observer_text + " is ambiguous: say 2deg or 1931, 10deg or 1964; "
                             "for a library id use --observer-id"};
        if (o.observer == 0) throw UsageError{"unknown observer '" + o.observer_text + "' (1931, 2deg, 1964, 10deg)"};
    } else if (!o.observer_id.empty()) {
        if (!ParseId(o.observer_id, &o.observer))
            throw UsageError{"--observer-id takes a 16-bit whole number, got '" + o.observer_id + "'"};
    } else {
        throw UsageError{c + " needs --observer or --observer-id"};
    }

    if (o.illuminant_text.empty()) throw UsageError{c + " needs --illuminant"};
    if (ParseInt(o.illuminant_text, &o.illuminant)) {
        if (!ParseId(o.illuminant_text, &o.illuminant))
            throw UsageError{"an illuminant id is a 16-bit whole number, got " + o.illuminant_text};
    } else {
        o.illuminant = ParseIlluminantName(o.illuminant_text);
        if (o.illuminant == 0)
            throw UsageError{"unknown illuminant '" + o.illuminant_text + "' (a name such as D65, or a library id)"};
    }
}

// Fixed decimals, with no "-0.00" for a value that rounds to zero.
std::string Fixed(double v, int decimals, int width) {
    if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    return buf;
}

std::string Full(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string Shortest(double v) {
    char buf[32];
    return std::string(buf, static_cast<size_t>(FormatShortest(v, buf)));
}

std::string CsvCell(const std::string& s) {
    if (s.find_first_of(",\"") == std::string::npos) return s;
    std::string q = "\"";
    for (char ch : s) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
}

std::string Conditions(const Options& o) {
    return ObserverLabel(o.observer) + " under " + IlluminantLabel(o.illuminant, o.pitch) + " at pitch " +
           std::to_string(o.pitch) + " nm";
}

std::string WhiteLine(const Xyz& w) {
    double x = 0, y = 0;
    Chromaticity(w, w, &x, &y);
    return "X " + Fixed(w.X, 4, 0) + "  Y " + Fixed(w.Y, 4, 0) + "  Z " + Fixed(w.Z, 4, 0) + "  x " +
           Fixed(x, 5, 0) + "  y " + Fixed(y, 5, 0);
}

void PrintConditions(const Options& o, const WeightSet& w) {
    std::printf("# observer   %s\n", ObserverLabel(o.observer).c_str());
    std::printf("# illuminant %s\n", IlluminantLabel(o.illuminant, o.pitch).c_str());
    std::printf("# weights    pitch %d nm: %zu values per channel, %d-%d nm\n", w.pitch, w.y.size(), w.NmAt(0),
                w.NmAt(w.y.size() - 1));
    std::printf("# white      %s\n", WhiteLine(w.white).c_str());
}

int StartOrFail() {
    if (StartLibrary()) return kExitOk;
    std::fprintf(stderr, "tristim: the library failed to start (Initialize returned 0)\n");
    return kExitNoData;
}

// Copies the weight set of the options, or says why there is none.
int GetWeights(const Options& o, WeightSet* w) {
    if (o.illuminant == 11 && o.pitch != 1 && ParseIlluminantName(o.illuminant_text) == 11) {
        std::fprintf(stderr,
                     "tristim: the library has F12 weights at pitch 1 only: at pitch %d id 11 holds the tables "
                     "of a three-band lamp; use --pitch 1 for F12, or --illuminant 11 for the lamp\n",
                     o.pitch);
        return kExitNoData;
    }
    switch (FetchWeightSet(o.observer, o.illuminant, o.pitch, w)) {
    case FetchResult::kOk:
        return kExitOk;
    case FetchResult::kMissing:
        std::fprintf(stderr, "tristim: the library has no weight set for %s\n", Conditions(o).c_str());
        return kExitNoData;
    case FetchResult::kUnstable:
        break;
    }
    std::fprintf(stderr, "tristim: the shared current pitch kept changing under the queries (another process is "
                         "setting it); try again\n");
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
    WeightSet w;
    if (const int rc = GetWeights(o, &w)) return rc;
    if (o.csv) {
        std::printf("nm,x,y,z\n");
        for (size_t i = 0; i < w.y.size(); ++i)
            std::printf("%d,%s,%s,%s\n", w.NmAt(i), Full(w.x[i]).c_str(), Full(w.y[i]).c_str(), Full(w.z[i]).c_str());
        return kExitOk;
    }
    PrintConditions(o, w);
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
    WeightSet w;
    if (const int rc = GetWeights(o, &w)) return rc;
    double x = 0, y = 0;
    Chromaticity(w.white, w.white, &x, &y);
    if (o.csv) {
        std::printf("X,Y,Z,x,y\n%s,%s,%s,%s,%s\n", Full(w.white.X).c_str(), Full(w.white.Y).c_str(),
                    Full(w.white.Z).c_str(), Full(x).c_str(), Full(y).c_str());
        return kExitOk;
    }
    std::printf("# %s\n%s\n", Conditions(o).c_str(), WhiteLine(w.white).c_str());
    return kExitOk;
}

// Notes go into the comment lines of the table; --csv has none, so there they
// go to standard error.
void PrintNote(const Options& o, const std::string& note) {
    if (o.csv) std::fprintf(stderr, "tristim: note: %s\n", note.c_str());
    else std::printf("# note       %s\n", note.c_str());
}

int ComputeXyz(const Options& o) {
    const std::string& path = o.files[0];
    const std::string shown = path == "-" ? "<stdin>" : path;
    Spectra file;
    std::string error;
    {
        std::string text;
        ReadOptions read;
        read.shown_path = shown;
        read.percent = o.percent;
        if (!ReadInput(path, shown, &text, &error) || !ReadSpectra(text, read, &file, &error)) {
            std::fprintf(stderr, "tristim: %s\n", error.c_str());
            return kExitInput;
        }
    }
    int step_nm = 0;
    if (!CheckEvenGrid(file, Shown(shown), &step_nm, &error)) {
        std::fprintf(stderr, "tristim: %s\n", error.c_str());
        return kExitInput;
    }

    if (const int rc = StartOrFail()) return rc;
    WeightSet w;
    if (const int rc = GetWeights(o, &w)) return rc;
    GridReflectance grid;
    if (!SampleOnGrid(file, step_nm, Shown(shown), w, &grid, &error)) {
        std::fprintf(stderr, "tristim: %s\n", error.c_str());
        return kExitInput;
    }

    struct Row {
        Xyz v;
        double x, y, L, a, b;
    };
    std::vector<Row> rows(file.samples);
    for (size_t s = 0; s < file.samples; ++s) {
        Row& r = rows[s];
        r.v = Tristimulus(grid.samples[s], w);
        Chromaticity(r.v, w.white, &r.x, &r.y);
        CieLab(r.v, w.white, &r.L, &r.a, &r.b);
        const double all[] = {r.v.X, r.v.Y, r.v.Z, r.v.X + r.v.Y + r.v.Z, r.x, r.y, r.L, r.a, r.b};
        bool finite = true;
        for (const double v : all) finite = finite && std::isfinite(v);
        if (finite) continue;
        size_t largest = 0;
        for (size_t b = 1; b < file.bands(); ++b)
            if (std::fabs(file.At(s, b)) > std::fabs(file.At(s, largest))) largest = b;
        std::fprintf(stderr, "tristim: %s: %s: the value %s is too large to give a finite result\n",
                     Shown(shown).c_str(), file.Where(s, largest).c_str(), Shortest(file.At(s, largest) * file.scale).c_str());
        return kExitInput;
    }

    const int first = w.NmAt(0), last = w.NmAt(w.y.size() - 1);
    const int first_nm = static_cast<int>(file.nm.front()), last_nm = static_cast<int>(file.nm.back());
    if (!o.csv) {
        PrintConditions(o, w);
        std::printf("# file       %s: %zu sample%s, %d-%d nm every %d nm", Shown(shown).c_str(), file.samples,
                    file.samples == 1 ? "" : "s", first_nm, last_nm, step_nm);
        if (step_nm < w.pitch) std::printf("; read at its %d nm rows", w.pitch);
        std::printf("\n");
    }
    for (const std::string& note : file.notes) PrintNote(o, note);
    auto note_extension = [&](int from, int to, const char* side, int file_nm) {
        const std::string range = from == to ? std::to_string(from) + " nm takes"
                                             : std::to_string(from) + "-" + std::to_string(to) + " nm take";
        PrintNote(o, "no data " + std::string(side) + " " + std::to_string(file_nm) + " nm: " + range +
                         " the value at " + std::to_string(file_nm) + " nm (ASTM E308 practice)");
    };
    if (!o.csv) {
        if (grid.below_last_nm != 0) note_extension(first, grid.below_last_nm, "below", first_nm);
        if (grid.above_first_nm != 0) note_extension(grid.above_first_nm, last, "above", last_nm);
        if (grid.interpolated)
            PrintNote(o, "reflectance interpolated linearly from " + std::to_string(step_nm) + " nm to " +
                             std::to_string(w.pitch) + " nm");
        std::printf("# L*a*b*     CIE 1976, relative to the white point above\n");
    }

    size_t name_width = 6;
    for (size_t s = 0; s < file.samples; ++s) name_width = std::max(name_width, file.Label(s).size());
    if (o.csv) std::printf("sample,X,Y,Z,x,y,L*,a*,b*\n");
    else
        std::printf("%-*s  %9s  %9s  %9s  %8s  %8s  %7s  %7s  %7s\n", static_cast<int>(name_width), "sample", "X",
                    "Y", "Z", "x", "y", "L*", "a*", "b*");
    for (size_t s = 0; s < file.samples; ++s) {
        const Row& r = rows[s];
        if (o.csv) {
            std::printf("%s,%s,%s,%s,%s,%s,%s,%s,%s\n", CsvCell(file.Label(s)).c_str(), Full(r.v.X).c_str(),
                        Full(r.v.Y).c_str(), Full(r.v.Z).c_str(), Full(r.x).c_str(), Full(r.y).c_str(),
                        Full(r.L).c_str(), Full(r.a).c_str(), Full(r.b).c_str());
        } else {
            std::printf("%-*s  %s  %s  %s  %s  %s  %s  %s  %s\n", static_cast<int>(name_width),
                        file.Label(s).c_str(), Fixed(r.v.X, 4, 9).c_str(), Fixed(r.v.Y, 4, 9).c_str(),
                        Fixed(r.v.Z, 4, 9).c_str(), Fixed(r.x, 5, 8).c_str(), Fixed(r.y, 5, 8).c_str(),
                        Fixed(r.L, 2, 7).c_str(), Fixed(r.a, 2, 7).c_str(), Fixed(r.b, 2, 7).c_str());
        }
    }
    return kExitOk;
}

int Run(const Options& o) {
    if (o.command == "xyz") return ComputeXyz(o);
    if (const int rc = StartOrFail()) return rc;
    if (o.command == "observers") return ListObservers();
    if (o.command == "illuminants") return ListIlluminants(o);
    if (o.command == "weights") return PrintWeights(o);
    return PrintWhitePoint(o);
}

}  // namespace
}  // namespace tristim::cli

int main(int argc, char** argv) {
    using namespace tristim::cli;
    int rc = kExitOk;
    try {
        const std::string first = argc > 1 ? argv[1] : "";
        if (first == "--help" || first == "-h" || first == "help") {
            std::printf("%s%s", kUsage, kHelp);
            return kExitOk;
        }
        if (first == "--version") {
            std::printf("tristim %d.%d.%d\n", TRISTIM_VERSION_MAJOR, TRISTIM_VERSION_MINOR, TRISTIM_VERSION_RELEASE);
            return kExitOk;
        }
        Options o = ParseArguments(argc, argv);
        if (o.help) {
            std::printf("%s%s", kUsage, kHelp);
            return kExitOk;
        }
        Resolve(o);
        rc = Run(o);
    } catch (const UsageError& e) {
        std::fprintf(stderr,
                     "tristim: %s\nusage: tristim observers | illuminants | weights | whitepoint | xyz FILE "
                     "[options]; tristim --help for details\n",
                     e.message.c_str());
        rc = kExitInput;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tristim: %s\n", e.what());
        rc = kExitNoData;
    }
    RestoreSharedPitch();
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "tristim: writing the output failed\n");
        if (rc == kExitOk) rc = kExitNoData;
    }
    return rc;
}
