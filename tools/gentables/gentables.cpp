// gentables: writes the library's built-in reference tables from the published
// CSV files, and a report on the weight tables it computes.
//
//   gentables <published dir> <tables .cpp> <report .md>
//
// Published numbers are written as their published strings. Computed numbers
// are written as decimal literals that the compiler reads back to exactly the
// double computed here: spectra at seven significant digits, weights at three
// decimals, everything else in the shortest form that reads back exactly. The
// output depends on nothing but the input files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "derive/resample.h"
#include "derive/weights.h"
#include "include/tristim.h"

namespace {

namespace derive = tristim::derive;

using Strings = std::vector<std::string>;

constexpr int kGrid1nm = 421;   // 360..780 nm
constexpr int kNodes = 43;      // 360, 370, ..., 780 nm
constexpr int kSpectrum = 401;  // 380..780 nm

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "gentables: %s\n", message.c_str());
    std::exit(1);
}

// ---- Reading ----------------------------------------------------------------

// A published CSV: a header row, then one row per wavelength whose first cell
// is the wavelength in nm. Cells stay strings so that published values can be
// written out as published; an empty cell means "not published".
struct Csv {
    std::string name;
    Strings header;
    std::vector<int> nm;
    std::vector<Strings> rows;
};

Strings SplitLine(const std::string& line) {
    Strings cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    return cells;
}

Csv ReadCsv(const std::string& dir, const std::string& name) {
    std::ifstream in(dir + "/" + name);
    if (!in) Fail("cannot read " + dir + "/" + name);
    Csv csv{name, {}, {}, {}};
    std::string line;
    if (!std::getline(in, line)) Fail(name + ": no header");
    csv.header = SplitLine(line);
    while (std::getline(in, line)) {
        Strings cells = SplitLine(line);
        if (cells.size() != csv.header.size()) Fail(name + ": ragged row '" + line + "'");
        csv.nm.push_back(std::atoi(cells[0].c_str()));
        csv.rows.push_back(cells);
    }
    return csv;
}

double Parse(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v)) Fail("not a number: '" + text + "'");
    return v;
}

size_t ColumnIndex(const Csv& csv, const std::string& column) {
    const size_t c = std::find(csv.header.begin(), csv.header.end(), column) - csv.header.begin();
    if (c == csv.header.size()) Fail(csv.name + ": no column " + column);
    return c;
}

// The cell of a column at nm; empty when the row is missing or not published.
std::string Cell(const Csv& csv, size_t column, int nm) {
    const size_t r = std::find(csv.nm.begin(), csv.nm.end(), nm) - csv.nm.begin();
    return r == csv.nm.size() ? std::string() : csv.rows[r][column];
}

// The cells of one column at first_nm, first_nm + step_nm, ..., last_nm; every
// one must be published.
Strings Column(const Csv& csv, const std::string& column, int first_nm, int last_nm, int step_nm) {
    const size_t c = ColumnIndex(csv, column);
    Strings cells;
    for (int nm = first_nm; nm <= last_nm; nm += step_nm) {
        cells.push_back(Cell(csv, c, nm));
        if (cells.back().empty())
            Fail(csv.name + ": " + column + " has no value at " + std::to_string(nm) + " nm");
        Parse(cells.back());
    }
    return cells;
}

std::vector<double> Values(const Strings& cells) {
    std::vector<double> v;
    for (const std::string& s : cells) v.push_back(Parse(s));
    return v;
}

// ---- Writing numbers ----------------------------------------------------------

// A literal that reads as a double, never as an int.
std::string AsDoubleLiteral(std::string s) {
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

std::string Shortest(double v) {
    char buf[40];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return AsDoubleLiteral(buf);
}

// v rounded to seven significant digits; the literal is the stored value.
std::string SevenDigits(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return AsDoubleLiteral(buf);
}

// A count of thousandths as a three-decimal literal; zero is never signed.
std::string Thousandths(long long n) {
    char buf[40];
    const long long a = n < 0 ? -n : n;
    std::snprintf(buf, sizeof buf, "%s%lld.%03lld", n < 0 ? "-" : "", a / 1000, a % 1000);
    return buf;
}

// 100 times a published value: the published decimal with its exponent moved,
// read back to the nearest double, so no binary product rounds in between.
std::string Hundredfold(const std::string& published) { return Shortest(Parse(published + "e2")); }

// ---- Spectra (380..780 nm at 1 nm) ------------------------------------------

// Illuminant A by Planck's law, 100 at 560 nm, c2 = 1.435e7 nm K.
Strings SpectrumOfA() {
    const double c2 = 1.435e7;
    Strings s;
    for (int nm = 380; nm <= 780; ++nm) {
        const double l = nm;
        const double v = 100.0 * std::pow(560.0 / l, 5) * (std::exp(c2 / (2848.0 * 560.0)) - 1.0) /
                         (std::exp(c2 / (2848.0 * l)) - 1.0);
        // The catalogue's value at 560 nm, one unit below the formula's 100.
        s.push_back(nm == 560 ? "99.99999" : SevenDigits(v));
    }
    return s;
}

// A daylight spectrum S0 + M1 S1 + M2 S2 at the 10 nm points of the daylight
// components, linear in between. M1 and M2 are used as given, not rounded to
// three decimals as CIE 15 does for its tables.
Strings SpectrumOfDaylight(const Csv& components, double m1, double m2) {
    const std::vector<double> s0 = Values(Column(components, "S0", 380, 780, 10));
    const std::vector<double> s1 = Values(Column(components, "S1", 380, 780, 10));
    const std::vector<double> s2 = Values(Column(components, "S2", 380, 780, 10));
    std::vector<double> node;
    for (size_t k = 0; k < s0.size(); ++k) node.push_back(s0[k] + m1 * s1[k] + m2 * s2[k]);
    Strings s;
    for (int i = 0; i < kSpectrum; ++i) {
        const int k = i / 10, j = i % 10;
        s.push_back(SevenDigits(j == 0 ? node[k] : node[k] + j * (node[k + 1] - node[k]) / 10));
    }
    return s;
}

// A published 5 nm table: its strings at 380, 385, ..., 780 nm, linear in
// between.
Strings SpectrumOf5nmTable(const Csv& table, const std::string& column) {
    const Strings published = Column(table, column, 380, 780, 5);
    const std::vector<double> v = Values(published);
    Strings s;
    for (int i = 0; i < kSpectrum; ++i) {
        const int k = i / 5, j = i % 5;
        s.push_back(j == 0 ? published[k] : SevenDigits(v[k] + j * (v[k + 1] - v[k]) / 5));
    }
    return s;
}

Strings SpectrumOfEqualEnergy() { return Strings(kSpectrum, "1.0"); }

// ---- Weight tables ------------------------------------------------------------

struct Cmf1nm {
    std::vector<double> x, y, z;  // 421 values, 360..780 nm
};

// A published 5 nm spectrum on the 1 nm grid 360..780 nm by the library's
// Lagrange resampling. A table published from 380 nm is resampled on its own
// range and leaves 360..379 nm zero.
std::vector<double> Lagrange1nm(const Csv& table, const std::string& column) {
    const int first = Cell(table, ColumnIndex(table, column), 360).empty() ? 380 : 360;
    const std::vector<double> in = Values(Column(table, column, first, 780, 5));
    std::vector<double> out(kGrid1nm, 0.0);
    const int ok = first == 360 ? derive::ResampleTo1nm(in.data(), out.data())
                                : derive::ResampleRangeTo1nm(first, static_cast<int>(in.size()),
                                                             in.data(), out.data() + (first - 360));
    if (!ok) Fail(table.name + ": resampling " + column + " failed");
    return out;
}

struct ComputedTable {
    Strings channel[3];     // x, y, z: 43 three-decimal literals
    XyzTriple raw_white;    // white point of the 10 nm method, before scaling
    double largest_change;  // largest |stored entry - factor of the 10 nm method|
    int corrections;        // entries moved by one thousandth to fix the column sum
};

// The 10 nm method on a 1 nm spectrum, each column scaled to sum to the
// catalogue's value and rounded to three decimals. Rounding leaves a column
// sum a few thousandths off; the entries whose rounding went furthest the
// wrong way move by one thousandth until the rounded column sums to the
// catalogue exactly.
ComputedTable ComputeTable(const std::vector<double>& spectrum, const Cmf1nm& cmf,
                           const double catalogue[3]) {
    double f[3][kNodes];
    ComputedTable t{};
    const XyzArrays in{cmf.x.data(), cmf.y.data(), cmf.z.data()};
    if (!derive::ComputeWeights10nm(spectrum.data(), in, {f[0], f[1], f[2]}, &t.raw_white))
        Fail("the 10 nm method refused a spectrum");
    const double raw[3] = {t.raw_white.X, t.raw_white.Y, t.raw_white.Z};
    for (int ch = 0; ch < 3; ++ch) {
        const double scale = catalogue[ch] / raw[ch];
        double scaled[kNodes];
        long long n[kNodes], sum = 0;
        for (int b = 0; b < kNodes; ++b) {
            scaled[b] = f[ch][b] * scale * 1000.0;
            n[b] = std::llround(scaled[b]);
            sum += n[b];
        }
        for (long long excess = sum - std::llround(catalogue[ch] * 1000.0); excess != 0;) {
            const int dir = excess > 0 ? 1 : -1;
            int pick = 0;
            for (int b = 1; b < kNodes; ++b)
                if (dir * (n[b] - scaled[b]) > dir * (n[pick] - scaled[pick])) pick = b;
            n[pick] -= dir;
            excess -= dir;
            ++t.corrections;
        }
        for (int b = 0; b < kNodes; ++b) {
            t.channel[ch].push_back(Thousandths(n[b]));
            t.largest_change = std::max(t.largest_change, std::fabs(n[b] / 1000.0 - f[ch][b]));
        }
    }
    return t;
}

// ---- What the tables hold -----------------------------------------------------

enum class Source {
    kAstm,            // the published ASTM E308 table, file stem in `column`
    kFluorescent5nm,  // computed from a column of illuminants_5nm.csv
    kCie2018,         // computed from a column of cie2018_illuminants.csv
};

// The 25 illuminants of the weight tables, in table order, with the
// catalogue's white points (X and Z; Y is 100) under observers 1 and 2.
struct WeightSource {
    int illuminant;
    const char* name;
    Source source;
    const char* column;
    double x1, z1, x2, z2;
};

const WeightSource kWeightSources[] = {
    {1,  "A",        Source::kAstm,           "A",        109.850, 35.585,  111.144, 35.200},
    {20, "LED-B1",   Source::kCie2018,        "LED-B1",   111.811, 33.406,  114.757, 33.356},
    {21, "LED-B2",   Source::kCie2018,        "LED-B2",   108.597, 40.671,  111.470, 40.657},
    {22, "LED-B3",   Source::kCie2018,        "LED-B3",   100.891, 67.718,  103.345, 68.014},
    {23, "LED-B4",   Source::kCie2018,        "LED-B4",   97.719,  87.865,  100.954, 88.844},
    {24, "LED-B5",   Source::kCie2018,        "LED-B5",   96.342,  112.641, 98.401,  112.097},
    {25, "LED-BH1",  Source::kCie2018,        "LED-BH1",  110.040, 35.912,  113.186, 36.804},
    {2,  "C",        Source::kAstm,           "C",        98.074,  118.232, 97.285,  116.145},
    {3,  "D50",      Source::kAstm,           "D50",      96.422,  82.521,  96.720,  81.427},
    {12, "D55",      Source::kAstm,           "D55",      95.682,  92.149,  95.799,  90.926},
    {4,  "D65",      Source::kAstm,           "D65",      95.047,  108.883, 94.811,  107.304},
    {13, "D75",      Source::kAstm,           "D75",      94.972,  122.638, 94.416,  120.641},
    {5,  "F2",       Source::kAstm,           "F2",       99.186,  67.393,  103.279, 69.027},
    {6,  "F6",       Source::kFluorescent5nm, "F6",       97.343,  60.262,  102.180, 62.109},
    {7,  "F7",       Source::kAstm,           "F7",       95.041,  108.747, 95.792,  107.686},
    {8,  "F8",       Source::kFluorescent5nm, "F8",       96.428,  82.420,  97.118,  81.186},
    {9,  "F10",      Source::kFluorescent5nm, "F10",      96.385,  82.354,  98.956,  83.286},
    {10, "F11",      Source::kAstm,           "F11",      100.962, 64.350,  103.863, 65.607},
    // The two three-band lamps have no spectrum of their own here: their
    // tables are the 10 nm method on a CIE three-band spectrum (F12, F10)
    // scaled to the catalogue's white point, so their entries follow the
    // lines of that spectrum.
    {11, "lamp 11",  Source::kFluorescent5nm, "F12",      104.337, 38.200,  107.824, 39.015},
    {15, "ID50",     Source::kCie2018,        "ID50",     95.282,  82.337,  95.679,  81.154},
    {16, "ID65",     Source::kCie2018,        "ID65",     93.950,  108.474, 93.811,  106.796},
    {26, "LED-RGB1", Source::kCie2018,        "LED-RGB1", 108.219, 29.257,  107.440, 27.661},
    {14, "lamp 14",  Source::kFluorescent5nm, "F10",      94.629,  77.449,  97.710,  78.656},
    {27, "LED-V1",   Source::kCie2018,        "LED-V1",   112.451, 34.835,  113.912, 37.227},
    {28, "LED-V2",   Source::kCie2018,        "LED-V2",   100.164, 64.756,  100.859, 66.171},
};

enum class Rule { kPlanck, kDaylight, kTable5nm, kEqualEnergy };

// The 16 spectra in table order. Daylight: the coefficients M1, M2 as the
// catalogue gives them, unrounded. 5 nm tables: the column in illuminants_5nm.csv.
struct SpectrumSource {
    int illuminant;
    const char* name;
    Rule rule;
    double m1, m2;
    const char* column;
};

const SpectrumSource kSpectrumSources[] = {
    {1,  "A",                    Rule::kPlanck,      0, 0, nullptr},
    {17, "B",                    Rule::kTable5nm,    0, 0, "B"},
    {2,  "C",                    Rule::kTable5nm,    0, 0, "C"},
    {3,  "D50",                  Rule::kDaylight,    -1.039146, 0.362823,  nullptr},
    {12, "D55",                  Rule::kDaylight,    -0.785146, -0.198072, nullptr},
    {4,  "D65",                  Rule::kDaylight,    -0.294784, -0.689448, nullptr},
    {13, "D75",                  Rule::kDaylight,    0.145361,  -0.760086, nullptr},
    {19, "daylight near 9500 K", Rule::kDaylight,    0.857606,  -0.469735, nullptr},
    {18, "equal energy",         Rule::kEqualEnergy, 0, 0, nullptr},
    {5,  "F2",                   Rule::kTable5nm,    0, 0, "F2"},
    {6,  "F6",                   Rule::kTable5nm,    0, 0, "F6"},
    {7,  "F7",                   Rule::kTable5nm,    0, 0, "F7"},
    {8,  "F8",                   Rule::kTable5nm,    0, 0, "F8"},
    {9,  "F10",                  Rule::kTable5nm,    0, 0, "F10"},
    {10, "F11",                  Rule::kTable5nm,    0, 0, "F11"},
    {11, "F12",                  Rule::kTable5nm,    0, 0, "F12"},
};

// ---- Output -------------------------------------------------------------------

// Values per line, each line led by the wavelength of its first value.
void WriteArray(std::ostream& out, const Strings& values, int first_nm, int step_nm, int per_line) {
    out << "    {\n";
    for (size_t i = 0; i < values.size(); i += per_line) {
        out << "        /* " << first_nm + static_cast<int>(i) * step_nm << " */";
        for (size_t j = i; j < std::min(values.size(), i + per_line); ++j)
            out << " " << values[j] << ",";
        out << "\n";
    }
    out << "    },\n";
}

std::string WeightName(int observer, int illuminant) {
    return "kWeights" + std::to_string(observer) + "_" + std::to_string(illuminant);
}

void WriteWeightRecord(std::ostream& out, int observer, const WeightSource& src,
                       const double white[3], const Strings (&ch)[3], const std::string& origin) {
    out << "// Observer " << observer << ", illuminant " << src.illuminant << " (" << src.name
        << "): " << origin << ".\n"
        << "const BuiltInWeightRecord " << WeightName(observer, src.illuminant) << " = {\n"
        << "    3, 360, 780, 10, " << observer << ", " << src.illuminant << ", {0, 0},\n"
        << "    {" << Thousandths(std::llround(white[0] * 1000)) << ", "
        << Thousandths(std::llround(white[1] * 1000)) << ", "
        << Thousandths(std::llround(white[2] * 1000)) << "},\n";
    for (const Strings& c : ch) WriteArray(out, c, 360, 10, 10);
    out << "};\n\n";
}

void WriteCmfRecord(std::ostream& out, int observer, int step, const Strings (&ch)[3],
                    const std::string& origin) {
    const int first = step == 1 ? 360 : 380;
    out << "// Observer " << observer << " at " << step << " nm, " << first
        << "..780 nm: " << origin << ".\n"
        << "const BuiltInCmfRecord kCmf" << observer << "_" << step << " = {\n"
        << "    1, " << first << ", 780, " << step << ", " << observer << ", {0, 0, 0},\n";
    for (const Strings& c : ch) WriteArray(out, c, first, step, step == 1 ? 6 : 8);
    out << "};\n\n";
}

void WriteSpectrumRecord(std::ostream& out, const SpectrumSource& src, const Strings& values,
                         const std::string& origin) {
    out << "// Illuminant " << src.illuminant << " (" << src.name << "): " << origin << ".\n"
        << "const BuiltInIlluminantRecord kSpectrum" << src.illuminant << " = {\n"
        << "    2, 3, 380, 780, 1, " << src.illuminant << ", {0, 0},\n";
    WriteArray(out, values, 380, 1, 10);
    out << "};\n\n";
}

std::string Fixed(double v, int decimals) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) Fail("cannot write " + path);
}

// ---- The three tables -----------------------------------------------------------

struct Published {
    Csv cmf_1nm[2];  // observers 1 and 2
    Csv cmf_1931_5nm;
    Csv illuminants_5nm;
    Csv daylight;
    Csv cie2018;
    std::string astm_dir;
};

const char* const kChannels[3] = {"x", "y", "z"};

// Colour-matching functions: 1 nm as published, 5 nm on the Y = 100 scale.
// Fills cmf with the 1 nm values the weight tables are computed with.
void WriteCmfRecords(std::ostream& out, const Published& p, Cmf1nm (&cmf)[2]) {
    for (int o = 0; o < 2; ++o) {
        Strings one[3], five[3];
        for (int ch = 0; ch < 3; ++ch) {
            one[ch] = Column(p.cmf_1nm[o], kChannels[ch], 360, 780, 1);
            const Strings source = o == 0 ? Column(p.cmf_1931_5nm, kChannels[ch], 380, 780, 5)
                                          : Strings(one[ch].begin() + 20, one[ch].end());
            for (size_t i = 0; i < source.size(); i += o == 0 ? 1 : 5)
                five[ch].push_back(Hundredfold(source[i]));
        }
        cmf[o] = {Values(one[0]), Values(one[1]), Values(one[2])};
        WriteCmfRecord(out, o + 1, 1, one, "the CIE 1 nm table (" + p.cmf_1nm[o].name + ")");
        WriteCmfRecord(out, o + 1, 5, five,
                       o == 0 ? "100 x the CIE 5 nm table (cmf_1931_2deg_5nm.csv)"
                              : "100 x the 1 nm table at 380, 385, ..., 780 nm");
    }
}

void WriteSpectra(std::ostream& out, const Published& p) {
    for (const SpectrumSource& src : kSpectrumSources) {
        switch (src.rule) {
            case Rule::kPlanck:
                WriteSpectrumRecord(out, src, SpectrumOfA(), "Planck's law, 2848 K, 100 at 560 nm");
                break;
            case Rule::kDaylight:
                WriteSpectrumRecord(out, src, SpectrumOfDaylight(p.daylight, src.m1, src.m2),
                                    "S0 + M1 S1 + M2 S2 at 10 nm, linear in between");
                break;
            case Rule::kTable5nm:
                WriteSpectrumRecord(out, src, SpectrumOf5nmTable(p.illuminants_5nm, src.column),
                                    "the CIE 5 nm table, linear in between");
                break;
            case Rule::kEqualEnergy:
                WriteSpectrumRecord(out, src, SpectrumOfEqualEnergy(), "1.0 everywhere");
                break;
        }
    }
}

void WriteWeightTables(std::ostream& out, std::ostream& report, const Published& p,
                       const Cmf1nm (&cmf)[2]) {
    for (int observer = 1; observer <= 2; ++observer) {
        for (const WeightSource& src : kWeightSources) {
            const double white[3] = {observer == 1 ? src.x1 : src.x2, 100.0,
                                     observer == 1 ? src.z1 : src.z2};
            if (src.source == Source::kAstm) {
                const std::string file = std::string("e308_10nm_") + src.column +
                                         (observer == 1 ? "_2" : "_10") + ".csv";
                const Csv table = ReadCsv(p.astm_dir, file);
                const Strings ch[3] = {Column(table, "x", 360, 780, 10),
                                       Column(table, "y", 360, 780, 10),
                                       Column(table, "z", 360, 780, 10)};
                WriteWeightRecord(out, observer, src, white, ch, "ASTM E308, " + file);
                continue;
            }
            const Csv& csv = src.source == Source::kFluorescent5nm ? p.illuminants_5nm : p.cie2018;
            const ComputedTable t =
                ComputeTable(Lagrange1nm(csv, src.column), cmf[observer - 1], white);
            const std::string origin = csv.name + " " + src.column;
            WriteWeightRecord(out, observer, src, white, t.channel,
                              "10 nm method on " + origin + ", scaled to the catalogue");
            report << "| " << observer << " | " << src.illuminant << " | " << src.name << " | "
                   << origin << " | " << Fixed(t.raw_white.X, 4) << ", " << Fixed(t.raw_white.Y, 4)
                   << ", " << Fixed(t.raw_white.Z, 4) << " | " << Fixed(white[0], 3) << ", "
                   << Fixed(white[2], 3) << " | " << Fixed(t.largest_change, 4) << " | "
                   << t.corrections << " |\n";
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) Fail("usage: gentables <published dir> <tables .cpp> <report .md>");
    const std::string cie = std::string(argv[1]) + "/cie";
    const Published p{
        {ReadCsv(cie, "cmf_1931_2deg_1nm.csv"), ReadCsv(cie, "cmf_1964_10deg_1nm.csv")},
        ReadCsv(cie, "cmf_1931_2deg_5nm.csv"),
        ReadCsv(cie, "illuminants_5nm.csv"),
        ReadCsv(cie, "daylight_components_10nm.csv"),
        ReadCsv(cie, "cie2018_illuminants.csv"),
        std::string(argv[1]) + "/astm"};

    std::ostringstream out, report;
    out << "// GENERATED by tools/gentables from data/published/cie/*.csv and\n"
           "// data/published/astm/*.csv. Do not edit: change the generator or the\n"
           "// published files and regenerate (build target tristim_regenerate_tables).\n"
           "#include \"data/builtin_tables.h\"\n\n"
           "namespace tristim::data {\n"
           "namespace {\n\n";
    report << "# Computed weight tables\n\n"
              "Written by tools/gentables with data/builtin_tables.cpp; do not edit.\n\n"
              "Each table below is the 10 nm method applied to the 1 nm spectrum that Lagrange\n"
              "resampling makes of the published 5 nm table, with the CIE 1 nm colour-matching\n"
              "functions of the observer. Its columns are then scaled to the catalogue's X, 100,\n"
              "Z and rounded to three decimals; the entries whose rounding went furthest the\n"
              "wrong way move by 0.001 until each column sums to the catalogue exactly.\n\n"
              "- Before scaling: the white point of the 10 nm method.\n"
              "- Largest change: the largest difference between a stored entry and the 10 nm\n"
              "  method's factor, from scaling and rounding together.\n"
              "- Corrections: entries moved by 0.001 to fix the column sums.\n\n"
              "| Observer | Id | Illuminant | Spectrum | Before scaling X, Y, Z | "
              "Catalogue X, Z | Largest change | Corrections |\n"
              "|---|---|---|---|---|---|---|---|\n";
    Cmf1nm cmf[2];
    WriteCmfRecords(out, p, cmf);
    WriteSpectra(out, p);
    WriteWeightTables(out, report, p, cmf);

    out << "}  // namespace\n\n"
           "const BuiltInWeightRecord* const BuiltInWeightTables[kBuiltInWeightCount] = {\n";
    for (int observer = 1; observer <= 2; ++observer)
        for (const WeightSource& src : kWeightSources)
            out << "    &" << WeightName(observer, src.illuminant) << ",\n";
    out << "};\n\n"
           "const BuiltInCmfRecord* const BuiltInCmfTables[kBuiltInCmfCount] = {\n"
           "    &kCmf1_1,\n    &kCmf1_5,\n    &kCmf2_1,\n    &kCmf2_5,\n};\n\n"
           "const BuiltInIlluminantRecord* const "
           "BuiltInIlluminantTables[kBuiltInIlluminantCount] = {\n";
    for (const SpectrumSource& src : kSpectrumSources)
        out << "    &kSpectrum" << src.illuminant << ",\n";
    out << "};\n\n}  // namespace tristim::data\n";

    WriteFile(argv[2], out.str());
    WriteFile(argv[3], report.str());
    std::fputs(report.str().c_str(), stdout);
    return 0;
}
