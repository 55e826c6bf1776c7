#include "options.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "library.h"
#include "number_text.h"
#include "observers_2015.h"
#include "text.h"

namespace tristim::cli {
namespace {

const char kExitTable[] =
    "Exit status\n"
    "  0  success\n"
    "  1  the library has no data for the request: an unknown observer or illuminant\n"
    "     (by name or by id), no weight set at the pitch, an illuminant held as tables\n"
    "     only for a user observer; or the library failed to start\n"
    "  2  a usage error, or an input file that cannot be read, is malformed or does\n"
    "     not fit the options (--pitch 5, --bandpass stearns); the message names file\n"
    "     and line\n"
    "  3  the results could not be written, to standard output or to --output\n"
    "  4  xyz --tolerance: a sample differs from its standard by more than the tolerance\n"
    "     (the results are written all the same)\n";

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
    {"weights", "weights    OBSERVER ILLUMINANT [--pitch 10|5|1] [--bandpass B] [--csv]",
     "a weight set: wavelength, x, y, z factors, their sums and the white point"},
    {"whitepoint", "whitepoint OBSERVER ILLUMINANT [--pitch 10|5|1] [--csv]",
     "the white point of a weight set: X, Y, Z, x, y"},
    {"xyz", "xyz FILE   OBSERVER ILLUMINANT [--pitch auto|10|5|1] [--percent]\n"
            "                          [--bandpass corrected|uncorrected|stearns]\n"
            "                          [--interpolation sprague|spline|linear]\n"
            "                          [--csv | --json | --cgats] [--output FILE] [--max-input SIZE]\n"
            "                          [--reference SAMPLE | --reference-file FILE[:SAMPLE]\n"
            "                           | --reference-lab L,a,b] [--de94 graphic|textiles]\n"
            "                          [--de00 kL:kC:kH] [--cmc l:c] [--also-under ILLUMINANT]\n"
            "                          [--tolerance X [--formula de00|de76|de94|cmc]]\n"
            "                          [--uncertainty FILE|U[%]] [--uncertainty-correlated U[%]]",
     "X, Y, Z, x, y and CIE 1976 L*, a*, b* of every sample in FILE\n"
     "(- reads standard input); with a standard, each sample's colour\n"
     "differences from it"},
    {"spectrum", "spectrum   --illuminant I [--csv]",
     "the spectrum stored under an illuminant, as --illuminant-file reads it"},
    {"cmf", "cmf        --observer O [--pitch 1|5] [--csv]",
     "the colour-matching functions of an observer at --pitch 1 (default) or 5"},
    {"source", "source FILE | --illuminant I [OBSERVER] [--csv | --json]",
     "light sources, a relative spectral power distribution per sample of\n"
     "FILE (- reads standard input) or the library's spectrum of I:\n"
     "X, Y, Z (Y = 100), x, y and CIE 1976 u', v' under OBSERVER (default\n"
     "CIE 1931 2°; the library's 1 nm functions, 380 to 780 nm); with the\n"
     "CIE 1931 2° observer whatever OBSERVER: the correlated colour\n"
     "temperature and Duv (Ohno, LEUKOS 10(1) 2014: the nearest point of\n"
     "the Planckian locus in the CIE 1960 UCS, c2 = 1.4388e-2 m K, the\n"
     "CIE 15 1 nm table from 360 to 780 nm over the wavelengths the data\n"
     "covers, by a cascade of tables from 1000 to 100000 K and a step\n"
     "beyond each end, so that both ends are served, the triangular\n"
     "solution where |Duv| < 0.002, else the parabolic one) and the CIE\n"
     "13.3-1995 colour rendering indices Ra (mean of R1-R8) and R1-R14 at\n"
     "5 nm from 380 to 780 nm: the 14 test-colour samples under the\n"
     "source and under its reference\n"
     "(Planck's radiator below 5000 K, else CIE daylight with M1, M2\n"
     "from the CCT as CIE 15 gives them), von Kries adaptation in the\n"
     "CIE 1960 UCS (c, d of CIE 13.3), CIE 1964 U*V*W*, Ri = 100 - 4.6 dEi.\n"
     "A source farther than dC = 5.4e-3 from its reference in the CIE\n"
     "1960 UCS, where CIE 13.3 defines no index, gets it with a note.\n"
     "A source whose largest value lies outside 1e-100 to 1e100 in\n"
     "magnitude, or that the observer sees no power of, is refused"},
};

struct OptionText {
    const char* commands;  // the commands that take it, each followed by a space
    const char* text;
};

const OptionText kOptions[] = {
    {"weights whitepoint xyz cmf source ",
     "  --observer 1931 | 2deg     CIE 1931 2° standard observer (library id 1)\n"
     "  --observer 1964 | 10deg    CIE 1964 10° standard observer (library id 2)\n"
     "  --observer 2015-2 | 2015-10  CIE 2015 2° or 10° observer (CIE 170-2), bundled, stored\n"
     "                             as user observer 10: 0 from 360 to 389 nm, 781-830 nm left out\n"
     "  --observer-id N            a library observer id as it is (1, 2; 10 to 12 are user\n"
     "                             observers)\n"},
    {"weights whitepoint xyz source ",
     "  --observer-file FILE       colour-matching functions (columns nm, x, y, z) stored as\n"
     "                             user observer 10\n"},
    {"weights whitepoint xyz spectrum source ",
     "  --illuminant NAME | ID     A B C D50 D55 D65 D75 E F2 F6 F7 F8 F10 F11 F12 ID50 ID65\n"
     "                             LED-B1 LED-B2 LED-B3 LED-B4 LED-B5 LED-BH1 LED-RGB1 LED-V1\n"
     "                             LED-V2 (any case), or a library id: 1 to 28, 40 to 42.\n"
     "                             Id 11 holds the tables of a three-band lamp at pitch 10\n"
     "                             and the CIE F12 spectrum at pitch 1, so F12 needs --pitch 1\n"
     "                             or 5 (xyz picks 1 for 10 nm data);\n"
     "                             id 14 is another three-band lamp, id 19 daylight 9500 K\n"},
    {"weights whitepoint xyz ",
     "  --illuminant-file FILE     a spectrum (columns nm and one value, or a one-sample CGATS\n"
     "                             file) stored as user illuminant 40: any spectrum whose\n"
     "                             y-weighted sum is not 0 (a note says where it is negative)\n"
     "                             and whose largest value lies from 1e-100 to 1e100 in\n"
     "                             magnitude (a relative spectrum: scale it into that range)\n"},
    {"illuminants weights whitepoint cmf ",
     "  --pitch 10 | 5 | 1         weights every 10 nm (43 values, 360 to 780 nm; the default),\n"
     "                             every 5 nm (85 values, formed from the 1 nm products of\n"
     "                             light source and observer) or every 1 nm (421 values);\n"
     "                             illuminants takes any pitch, cmf 1 or 5\n"},
    {"xyz ",
     "  --pitch auto | 10 | 5 | 1  the weights (default auto: the data's interval picks them):\n"
     "                             data every 10 nm on the 10 nm grid the 10 nm sets; every\n"
     "                             5 nm the 5 nm weights, the products of the light source's\n"
     "                             and the observer's 1 nm values at 360, 365, ... 780 nm\n"
     "                             normalised to Y = 100 for a perfect white; every 1 nm the\n"
     "                             1 nm sets; any other interval, or irregular data, brought\n"
     "                             to 1 nm. A light source held as tables only takes its\n"
     "                             10 nm sets (a note says so). --pitch 10 reads a finer file\n"
     "                             at its 10 nm rows; --pitch 5 takes data every 5 nm only\n"},
    {"weights xyz ",
     "  --bandpass B               corrected (default): the data are corrected for bandpass\n"
     "                             dependence, or measured with a negligible bandpass;\n"
     "                             uncorrected: they are not, and 10 nm data under A, C, D50,\n"
     "                             D55, D65, D75, F2, F7 or F11 and the 1931 or 1964 observer\n"
     "                             take the published ASTM E308 tables for such data (built\n"
     "                             in from data/published/astm/); other data as stearns;\n"
     "                             stearns: every measured point first corrected by the\n"
     "                             Stearns and Stearns formula of ASTM E308 for a triangular\n"
     "                             bandpass equal to the interval (ends 1.083 R1 - 0.083 R2,\n"
     "                             inner -0.083 R(i-1) + 1.166 Ri - 0.083 R(i+1)), then the\n"
     "                             corrected-data sets; the notes say which was done\n"},
    {"xyz ",
     "  --percent                  reflectance in FILE is in percent (default: factors, 0 to 1)\n"
     "  --interpolation M          sprague, spline or linear, for data between the weights'\n"
     "                             wavelengths (default: Sprague for uniform data, a natural\n"
     "                             cubic spline for irregular data)\n"},
    {"weights whitepoint xyz spectrum cmf source ",
     "  --csv                      comma-separated output, no comments; every number as\n"
     "                             printf's %.17g writes it (17 significant digits, trailing\n"
     "                             zeros dropped), which reads back exactly\n"},
    {"xyz source ",
     "  --json                     one JSON document: header and samples, numbers in their\n"
     "                             shortest form that reads back exactly\n"},
    {"xyz ",
     "  --uncertainty FILE|U[%]    standard uncertainties of the readings, uncorrelated between\n"
     "                             wavelengths: a FILE in the data's layout, wavelengths and\n"
     "                             samples (on the data's scale), or one value U for every\n"
     "                             reading, on the data's scale or with % in percent of it;\n"
     "                             adds u(X), u(Y), u(Z), r(X,Y), r(X,Z), r(Y,Z), u(L*),\n"
     "                             u(a*), u(b*), propagated by the GUM (JCGM 100): exactly\n"
     "                             through the bandpass correction, range completion,\n"
     "                             interpolation and weights (all linear), to first order\n"
     "                             through L*a*b*; with a standard, u of the difference by\n"
     "                             --formula (flagged where it is below 3 u). U, and every\n"
     "                             value of FILE, from 0 to 100 (or 0 to 100 %)\n"
     "  --uncertainty-correlated U[%]\n"
     "                             a part common to every wavelength (a calibration, say):\n"
     "                             fully correlated across them, on the data's scale or in\n"
     "                             percent of each reading; the same range as --uncertainty\n"
     "  --cgats                    CGATS: the input's with XYZ_X ... LAB_B fields, or a new\n"
     "                             CGATS.17 file for CSV input\n"
     "  --output FILE              write there instead of standard output\n"
     "  --threads N                the threads that read, compute and format (default: the\n"
     "                             CPUs the process may use); the results are the same\n"},
    {"weights whitepoint xyz ",
     "  --max-input SIZE           the most bytes held in memory of an input that cannot be\n"
     "                             mapped (standard input, a pipe), and of a file's values\n"
     "                             where they are kept whole (8 bytes each); K, M, G or T\n"
     "                             for 1024^1..4 (default 2G); beyond it the input is refused\n"},
    {"xyz ",
     "  --reference SAMPLE         the standard: the sample of FILE with this id or name; adds\n"
     "                             each sample's differences from it (sample - standard):\n"
     "                             dL*, da*, db*, dC*ab, dH*ab (CIE 15), the sample's C*ab and\n"
     "                             hab, dE*ab (CIE 1976), dE94 (CIE 116), dE00 (CIEDE2000,\n"
     "                             CIE 142) and dECMC (CMC(l:c), BS 6923); dE94 and dECMC weight\n"
     "                             by the standard, so they change when the two are swapped\n"
     "  --reference-file FILE[:SAMPLE]  the standard from another file (its only sample, or\n"
     "                             SAMPLE), under the same observer, light and pitch\n"
     "  --reference-lab L,a,b      the standard as CIE 1976 L*a*b*: L* from 0 to 1000, a* and\n"
     "                             b* from -1000 to 1000\n"
     "  --de94 graphic | textiles  dE94's constants: graphic arts kL 1, K1 0.045, K2 0.015 (the\n"
     "                             default) or textiles kL 2, K1 0.048, K2 0.014\n"
     "  --de00 kL:kC:kH            dE00's parametric factors (default 1:1:1), 0.01 to 100\n"
     "  --cmc l:c                  dECMC's lightness and chroma weights (default 2:1), 0.01 to\n"
     "                             100\n"
     "  --also-under ILLUMINANT    L*a*b* and the differences under a second light source too\n"
     "                             (a name or library id; the same observer): a pair that\n"
     "                             matches under one light and not the other shows. Named and\n"
     "                             weighted as --illuminant: where the data's pitch has no\n"
     "                             weights for it (F12 at 10 nm, a light source held as\n"
     "                             tables at 5 or 1 nm), the whole run goes to the pitch both\n"
     "                             light sources have, with a note; a --pitch without its\n"
     "                             weights is refused\n"
     "  --tolerance X              a pass or fail column: a sample fails where its difference\n"
     "                             exceeds X (under either light source); exit status 4 when\n"
     "                             any sample fails\n"
     "  --formula F                the difference --tolerance checks: de00 (the default), de76,\n"
     "                             de94 or cmc\n"},
    {"",
     "  --help                     this text; after a command, that command's usage and options\n"
     "  An option that takes a value refuses an empty one (exit status 2).\n"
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
    "    (SAMPLE_ID, id) and name (SAMPLE_NAME, name, sample) columns; a header whose\n"
    "    first cell names an id or name column is one whatever its other cells are;\n"
    "  - CGATS text: a first line such as CGATS.17 or CTI3, keywords, BEGIN_DATA_FORMAT\n"
    "    with SPEC_<nm>, nm<nm> or SPECTRAL_<nm> fields, BEGIN_DATA; SAMPLE_ID and\n"
    "    SAMPLE_NAME carried through; SPECTRAL_NORM gives the scale (100: percent);\n"
    "    NUMBER_OF_FIELDS must agree with the format; .INCLUDE is refused.\n"
    "  Wavelengths may lie on any grid, increasing; their interval picks the weights (see\n"
    "  --pitch). Data on the weights' own wavelengths is used as it is (a finer file at\n"
    "  --pitch 10 at its 10 nm rows); other data is interpolated inside its range (see\n"
    "  --interpolation). Where reflectance data begins above 360 nm or\n"
    "  ends below 780 nm, the missing wavelengths take the nearest measured value (ASTM E308\n"
    "  practice); a light source or observer is 0 there. The notes say all of it.\n"
    "  Limits: a header names at most 1000000 columns, and a row is refused at its first\n"
    "  cell beyond the header's count. Standard input is held up to --max-input. A message\n"
    "  quotes at most 80 bytes of a cell. A value too large to give a finite result (X, Y, Z,\n"
    "  L*a*b*, a difference or an uncertainty) is refused (line and column named); one too\n"
    "  small to represent reads as 0, with a note.\n"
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

}  // namespace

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
        const bool file = std::string(c.name) == "xyz" || std::string(c.name) == "source";
        std::printf("  %-15s%s\n", (std::string(c.name) + (file ? " FILE" : "")).c_str(),
                    about.c_str());
    }
    std::printf("\nOptions\n");
    for (const OptionText& option : kOptions) std::printf("%s", option.text);
    std::printf("%s\n%s", kHelp, kExitTable);
}

bool PrintCommandHelp(const std::string& command) {
    const CommandText* found = nullptr;
    for (const CommandText& c : kCommands)
        if (command == c.name) found = &c;
    if (found == nullptr) return false;
    const CommandText& c = *found;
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
    return true;
}

namespace {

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

// A size in bytes: a whole number, with K, M, G or T (any case) for
// 1024, 1024^2, 1024^3 or 1024^4 of them.
bool ParseSize(const std::string& text, size_t* bytes) {
    const char* b = text.data();
    const char* e = b + text.size();
    unsigned long long n = 0;
    const auto r = std::from_chars(b, e, n);
    if (b == e || r.ec != std::errc()) return false;
    const std::string unit = Lower(std::string_view(r.ptr, static_cast<size_t>(e - r.ptr)));
    const size_t shift = unit.empty() ? 0 : unit == "k" ? 10 : unit == "m" ? 20 : unit == "g" ? 30 : unit == "t" ? 40 : 64;
    if (shift == 64 || n > (SIZE_MAX >> shift)) return false;
    *bytes = static_cast<size_t>(n) << shift;
    return true;
}

}  // namespace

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
        // An empty value is refused, never taken for "not given": a script's
        // unset variable must not drop a check or a standard in silence.
        auto take = [&]() {
            if (!has_value && i + 1 >= argc) throw UsageError{arg + " needs a value"};
            std::string text = has_value ? value : std::string(argv[++i]);
            if (Trim(text).empty()) throw UsageError{arg + " needs a value, got an empty one"};
            return text;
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
        else if (arg == "--bandpass") o.bandpass_text = take();
        else if (arg == "--output") o.output = take();
        else if (arg == "--max-input") o.max_input_text = take();
        else if (arg == "--threads") o.threads_text = take();
        else if (arg == "--reference") o.compare.sample = take();
        else if (arg == "--reference-file") o.compare.file = take();
        else if (arg == "--reference-lab") o.compare.lab_text = take();
        else if (arg == "--de94") o.compare.de94_text = take();
        else if (arg == "--de00") o.compare.de00_text = take();
        else if (arg == "--cmc") o.compare.cmc_text = take();
        else if (arg == "--tolerance") o.compare.tolerance_text = take();
        else if (arg == "--formula") o.compare.formula_text = take();
        else if (arg == "--also-under") o.compare.also_under_text = take();
        else if (arg == "--uncertainty") o.uncertainty_text = take();
        else if (arg == "--uncertainty-correlated") o.uncertainty_correlated_text = take();
        else if (arg == "--csv") flag(&o.csv);
        else if (arg == "--json") flag(&o.json);
        else if (arg == "--cgats") flag(&o.cgats);
        else if (arg == "--percent") flag(&o.percent);
        else if (arg == "--help" || arg == "-h") flag(&o.help);
        else throw UsageError{"unknown option " + Shown(arg)};
    }
    return o;
}

namespace {

// "0.002" or "1%": a value from 0 to kMostUncertainty, relative with %;
// both uncertainty options read theirs here and refuse with the same words.
void ParseUncertainty(const char* option, const std::string& text, UncertaintyValue* out) {
    std::string_view t = Trim(text);
    out->relative = !t.empty() && t.back() == '%';
    if (out->relative) t.remove_suffix(1);
    double v = 0;
    if (t.empty() || ParseNumber(Trim(t), &v) != NumberRead::kOk || !(v >= 0 && v <= kMostUncertainty))
        throw UsageError{std::string(option) + " takes " + (std::strcmp(option, "--uncertainty") == 0 ? "a FILE, or " : "") +
                         "a value of 0 or more: at most " + ShortestText(kMostUncertainty) + " on the data's scale, or with % at most " +
                         ShortestText(kMostUncertainty) + " % of the reading, got '" + Shown(text) + "'"};
    out->value = out->relative ? v / 100 : v;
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

}  // namespace

void Resolve(Options& o) {
    const std::string& c = o.command;
    const bool conditions = c == "weights" || c == "whitepoint" || c == "xyz";
    const bool source = c == "source";  // observer and illuminant optional
    const bool known = conditions || source || c == "observers" || c == "illuminants" || c == "spectrum" || c == "cmf";
    if (!known) throw UsageError{"unknown command '" + Shown(c) + "'"};

    auto refuse = [&](bool present, const char* what) {
        if (present) throw UsageError{std::string(what) + " does not apply to '" + c + "'"};
    };
    const bool takes_observer = conditions || c == "cmf" || source;
    const bool takes_illuminant = conditions || c == "spectrum" || source;
    refuse((c == "observers" || c == "spectrum" || source) && !o.pitch_text.empty(), "--pitch");
    refuse(!takes_observer && !o.observer_text.empty(), "--observer");
    refuse(!takes_observer && !o.observer_id.empty(), "--observer-id");
    refuse(!conditions && !source && !o.observer_file.empty(), "--observer-file");
    refuse(!takes_illuminant && !o.illuminant_text.empty(), "--illuminant");
    refuse(!conditions && !o.illuminant_file.empty(), "--illuminant-file");
    refuse((c == "observers" || c == "illuminants") && o.csv, "--csv");
    refuse(c != "xyz" && o.percent, "--percent");
    refuse(c != "xyz" && !o.interpolation_text.empty(), "--interpolation");
    refuse(c != "xyz" && c != "weights" && !o.bandpass_text.empty(), "--bandpass");
    refuse(c != "xyz" && !(source && !o.cgats) && (o.json || o.cgats), o.json ? "--json" : "--cgats");
    refuse(c != "xyz" && !o.output.empty(), "--output");
    refuse(!conditions && !source && !o.max_input_text.empty(), "--max-input");
    if (!o.max_input_text.empty() && (!ParseSize(o.max_input_text, &o.max_input) || o.max_input == 0))
        throw UsageError{"--max-input takes a size in bytes such as 65536, 512M or 4G, got '" +
                         Shown(o.max_input_text) + "'"};
    refuse(c != "xyz" && !o.threads_text.empty(), "--threads");
    if (!o.threads_text.empty()) {
        double n = 0;
        if (ParseNumber(Trim(o.threads_text), &n) != NumberRead::kOk || !(n >= 1 && n <= 1024) || n != std::floor(n))
            throw UsageError{"--threads takes a count from 1 to 1024, got '" + Shown(o.threads_text) + "'"};
        o.threads = static_cast<int>(n);
    }
    refuse(c != "xyz" && !o.uncertainty_text.empty(), "--uncertainty");
    refuse(c != "xyz" && !o.uncertainty_correlated_text.empty(), "--uncertainty-correlated");
    if (!o.uncertainty_correlated_text.empty()) {
        ParseUncertainty("--uncertainty-correlated", o.uncertainty_correlated_text, &o.uncertainty_correlated);
        o.with_uncertainty = true;
    }
    if (!o.uncertainty_text.empty()) {  // a number (or one with %) is a value, anything else a file
        const std::string_view t = Trim(o.uncertainty_text);
        double number = 0;
        const bool numeric = (!t.empty() && t.back() == '%') || ParseNumber(t, &number) == NumberRead::kOk;
        if (!numeric) o.uncertainty_file = o.uncertainty_text;
        else ParseUncertainty("--uncertainty", o.uncertainty_text, &o.uncertainty);
        o.with_uncertainty = true;
    }
    if (o.csv + o.json + o.cgats > 1) throw UsageError{"give one of --csv, --json and --cgats"};
    o.format = o.csv ? Format::kCsv : o.json ? Format::kJson : o.cgats ? Format::kCgats : Format::kTable;
    if (c == "xyz") {
        if (o.files.empty()) throw UsageError{"xyz needs a FILE of reflectance spectra"};
        if (o.files.size() > 1) throw UsageError{"xyz reads one FILE, got '" + Shown(o.files[1]) + "' as well"};
    } else if (source) {
        if (o.files.size() > 1) throw UsageError{"source reads one FILE, got '" + Shown(o.files[1]) + "' as well"};
        if (o.files.empty() == o.illuminant_text.empty())
            throw UsageError{"source needs a FILE of light sources or --illuminant I, one of them"};
        if (!o.illuminant_file.empty())
            throw UsageError{"--illuminant-file does not apply to 'source': give the light source as FILE"};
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

    if (!o.bandpass_text.empty()) {
        const std::string& t = o.bandpass_text;
        o.bandpass = t == "corrected" ? Bandpass::kCorrected : t == "uncorrected" ? Bandpass::kUncorrected
                     : t == "stearns" ? Bandpass::kStearns : static_cast<Bandpass>(-1);
        if (o.bandpass == static_cast<Bandpass>(-1))
            throw UsageError{"--bandpass takes corrected, uncorrected or stearns, got '" + Shown(t) + "'"};
    }

    if (c == "cmf") o.pitch = 1;
    if (c == "xyz") o.pitch = kPitchAuto;
    if (c == "xyz" && o.pitch_text == "auto") {
        // the default
    } else if (!o.pitch_text.empty()) {
        if (!ParseInt(o.pitch_text, &o.pitch) || o.pitch < 1 || o.pitch > 32767)
            throw UsageError{"--pitch takes a whole number of nm" + std::string(c == "xyz" ? " or auto" : "") +
                             ", got '" + Shown(o.pitch_text) + "'"};
        if (conditions && WeightCount(o.pitch) == 0)
            throw UsageError{"--pitch must be 10, 5 or 1 for '" + c + "' (the library's weight sets at 10 and "
                             "1 nm, and 5 nm weights formed from the 1 nm ones), got " + o.pitch_text};
        if (c == "cmf" && o.pitch != 1 && o.pitch != 5)
            throw UsageError{"--pitch must be 1 or 5 for 'cmf' (the sets the library hands out), got " +
                             o.pitch_text};
    }
    const bool observer_given = !o.observer_text.empty() || !o.observer_id.empty() || !o.observer_file.empty();
    if (source && !observer_given) o.observer = 1;
    else if (takes_observer) ResolveObserver(o, conditions || source);
    if (takes_illuminant && !(source && o.illuminant_text.empty())) ResolveIlluminant(o, conditions);
    const CompareOptions& k = o.compare;
    refuse(c != "xyz" && !(k.sample + k.file + k.lab_text + k.de94_text + k.de00_text + k.cmc_text +
                           k.tolerance_text + k.formula_text + k.also_under_text).empty(),
           "--reference and the colour-difference options");
    ResolveComparison(o.compare);
    if (!o.compare.also_under_text.empty()) {
        Options under;
        under.command = c;
        under.illuminant_text = o.compare.also_under_text;
        ResolveIlluminant(under, false);
        o.compare.also_under = under.illuminant;
    }
}


}  // namespace tristim::cli
