// Tests of how the tristim program weights a file: the interval of the data
// picks the weight set, the bandpass options, and the edge cases of the
// colour-matching functions. Expected values are summed here from the
// published tables in data/published.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/published_csv.h"
#include "cli_output.h"
#include "reference_lab.h"
#include "run_program.h"

namespace tristim::testing {
namespace {

Output Tristim(const std::vector<std::string>& args) { return RunProgram(TRISTIM_CLI, args, {}); }

// A file of nm and one column per function, from first to last every step nm.
std::string ColumnsFile(const std::string& header, int first, int step, int last,
                        const std::vector<double (*)(int)>& columns) {
    std::string text = header + "\n";
    for (int nm = first; nm <= last; nm += step) {
        text += std::to_string(nm);
        for (auto f : columns) {
            char cell[40];
            std::snprintf(cell, sizeof cell, ",%.17g", f(nm));
            text += cell;
        }
        text += "\n";
    }
    return text;
}

// The rows of a program's "nm,..." CSV output as numbers, by column.
std::vector<std::vector<double>> CsvColumns(const std::string& csv) {
    std::vector<std::vector<double>> columns;
    const std::vector<std::string> lines = Lines(csv);
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = Split(lines[i], ',');
        columns.resize(std::max(columns.size(), cells.size()));
        for (size_t c = 0; c < cells.size(); ++c) columns[c].push_back(host::Number(cells[c]));
    }
    return columns;
}

// The library's spectrum of an illuminant on 360..780 nm at 1 nm, 0 where it
// has none (its spectra start at 380 nm).
std::vector<double> Spectrum(const std::string& illuminant) {
    const Output run = Tristim({"spectrum", "--illuminant", illuminant, "--csv"});
    EXPECT_EQ(run.code, 0) << run.err;
    std::vector<double> s(421, 0.0);
    const std::vector<std::vector<double>> c = CsvColumns(run.out);
    if (c.size() < 2) return s;
    for (size_t i = 0; i < c[0].size(); ++i) s[static_cast<size_t>(c[0][i]) - 360] = c[1][i];
    return s;
}

// A smooth reflectance, a quadratic in nm: Sprague interpolation reproduces
// it, so at 1 nm its 5 nm values give its 1 nm values exactly.
double Smooth(int nm) {
    const double t = (nm - 570) / 210.0;
    return 0.45 + 0.25 * t - 0.2 * t * t;
}

// X, Y, Z of the reflectance r (one value per nm from 360) summed here over
// the products of the spectrum and the published 1 nm functions at every
// step-th nm from 360 to 780, normalised so that sum(S y) = 100.
void ProductSums(const std::vector<double>& spectrum, const host::PublishedCsv& cmf, int step, double (*r)(int),
                 double xyz[3], double white[3]) {
    double norm = 0;
    for (int nm = 360; nm <= 780; nm += step) norm += spectrum[nm - 360] * cmf.At(static_cast<size_t>(nm - 360), 2);
    for (int c = 0; c < 3; ++c) xyz[c] = white[c] = 0;
    for (int nm = 360; nm <= 780; nm += step)
        for (int c = 0; c < 3; ++c) {
            const double w = 100 * spectrum[nm - 360] * cmf.At(static_cast<size_t>(nm - 360), c + 1) / norm;
            xyz[c] += r(nm) * w;
            white[c] += w;
        }
}

// ---- Colour-matching functions ----------------------------------------------

// The CIE 2015 observers are offered to 'cmf' as to every other command: it
// prints their functions, with no light source to check.
TEST(Cmf, PrintsTheCie2015Observers) {
    const host::PublishedCsv two = host::ReadPublishedCsv("cie2015/cmf_2015_2deg_1nm.csv");
    const host::PublishedCsv ten = host::ReadPublishedCsv("cie2015/cmf_2015_10deg_1nm.csv");
    struct Case {
        const char* observer;
        const host::PublishedCsv* table;
    };
    for (const Case& c : {Case{"2015-2", &two}, Case{"2015-10", &ten}})
        for (const char* pitch : {"1", "5"}) {
            SCOPED_TRACE(std::string(c.observer) + " at pitch " + pitch);
            const Output run = Tristim({"cmf", "--observer", c.observer, "--pitch", pitch, "--csv"});
            ASSERT_EQ(run.code, 0) << run.err;
            const std::vector<std::string> lines = Lines(run.out);
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[0], "nm,x,y,z");
            // 550 nm: a row of the published table (which starts at 390 nm).
            size_t found = 0;
            for (const std::string& l : lines)
                if (l.compare(0, 4, "550,") == 0) {
                    const std::vector<std::string> cells = Split(l, ',');
                    ASSERT_EQ(cells.size(), 4u);
                    for (int k = 0; k < 3; ++k)
                        EXPECT_NEAR(host::Number(cells[k + 1]), c.table->At(160, k + 1), 1e-12) << l;
                    ++found;
                }
            EXPECT_EQ(found, 1u);
        }
}

// A channel whose weights add up to 0 (here x̄ lives only where the light
// source is dark) gives X = 0 for every sample; L*a*b* and x, y have no value
// then, and the outputs leave them out rather than refusing the file.
TEST(ZeroChannel, GivesZeroAndLeavesTheUndefinedOut) {
    const std::string observer = WriteFixture(
        "observer.csv", ColumnsFile("nm,x,y,z", 360, 1, 780,
                                    {[](int nm) { return nm < 380 ? 1.0 : 0.0; },
                                     [](int nm) { return std::exp(-std::pow((nm - 555) / 60.0, 2)); },
                                     [](int nm) { return std::exp(-std::pow((nm - 450) / 30.0, 2)); }}));
    const std::string light = WriteFixture(
        "light.csv", ColumnsFile("nm,power", 360, 1, 780, {[](int nm) { return nm < 380 ? 0.0 : 1.0; }}));
    const std::string grey = WriteFixture("grey.csv", ColumnsFile("nm,grey", 380, 10, 730, {[](int) { return 0.5; }}));
    const std::vector<std::string> args = {"xyz", grey, "--observer-file", observer, "--illuminant-file", light};
    std::vector<std::string> csv = args;
    csv.push_back("--csv");
    const Output run = Tristim(csv);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<std::string> cells = Split(lines[1] + ",", ',');
    ASSERT_EQ(cells.size(), 9u) << lines[1];
    EXPECT_EQ(cells[1], "0");
    EXPECT_NEAR(host::Number(cells[2]), 50, 1e-9);
    for (int k = 4; k < 9; ++k) EXPECT_EQ(cells[k], "") << "column " << k;
    EXPECT_NE(run.err.find("the x weights add up to 0: X is 0 for every sample"), std::string::npos) << run.err;

    std::vector<std::string> json = args;
    json.push_back("--json");
    const Output j = Tristim(json);
    ASSERT_EQ(j.code, 0) << j.err;
    EXPECT_NE(j.out.find("\"x\": null"), std::string::npos) << j.out;
    EXPECT_NE(j.out.find("\"L\": null"), std::string::npos) << j.out;
    const Output table = Tristim(args);
    ASSERT_EQ(table.code, 0) << table.err;
    EXPECT_NE(table.out.find("  -  "), std::string::npos) << table.out;
    // CGATS: empty strings, which the program reads back.
    std::vector<std::string> cgats = args;
    cgats.insert(cgats.end(), {"--cgats", "--output", (Scratch::Dir() / "zero.cgats").string()});
    ASSERT_EQ(Tristim(cgats).code, 0);
    EXPECT_NE(ReadAll(cgats.back()).find("\t\"\"\t\"\"\t\"\"\n"), std::string::npos) << ReadAll(cgats.back());
    const Output back = Tristim({"xyz", cgats.back(), "--observer", "1931", "--illuminant", "D65", "--csv"});
    EXPECT_EQ(back.code, 0) << back.err;
}

// ---- The interval picks the weights ------------------------------------------

struct FiveNmCase {
    const char* observer;  // --observer
    const char* cmf;       // below data/published/
    const char* illuminant;
};

const FiveNmCase kFiveNmCases[] = {
    {"1931", "cie/cmf_1931_2deg_1nm.csv", "D65"},
    {"1931", "cie/cmf_1931_2deg_1nm.csv", "F11"},
    {"1964", "cie/cmf_1964_10deg_1nm.csv", "A"},
    {"1964", "cie/cmf_1964_10deg_1nm.csv", "D50"},
};

class FiveNmData : public ::testing::TestWithParam<FiveNmCase> {};

// 5 nm data at the default pitch is weighted at 5 nm: with the products of
// the spectrum and every fifth value of the 1 nm functions, summed here. At
// --pitch 1 the same file is brought to 1 nm (Sprague, exact for this
// quadratic) and gives the 1 nm products; at --pitch 10 its 10 nm rows give
// the 10 nm sets' sums, which for D65 / 2° are the published ASTM table's.
TEST_P(FiveNmData, IsWeightedAtItsOwnInterval) {
    const FiveNmCase& c = GetParam();
    const host::PublishedCsv cmf = host::ReadPublishedCsv(c.cmf);
    ASSERT_EQ(cmf.rows.size(), 421u);
    const std::vector<double> spectrum = Spectrum(c.illuminant);
    const std::string file = WriteFixture("smooth5.csv", ColumnsFile("nm,smooth", 360, 5, 780, {Smooth}));
    const std::vector<std::string> args = {"xyz", file, "--observer", c.observer, "--illuminant", c.illuminant, "--csv", "--verbose"};
    for (const int pitch : {0, 5, 1}) {  // 0: the default
        SCOPED_TRACE(pitch);
        std::vector<std::string> a = args;
        if (pitch != 0) a.insert(a.end(), {"--pitch", std::to_string(pitch)});
        const Output run = Tristim(a);
        ASSERT_EQ(run.code, 0) << run.err;
        const std::vector<Result> r = ParseResults(run.out);
        ASSERT_EQ(r.size(), 1u);
        double xyz[3], white[3], lab[3];
        ProductSums(spectrum, cmf, pitch == 1 ? 1 : 5, Smooth, xyz, white);
        ReferenceLab(xyz, white, lab);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[0].v[k], xyz[k], 1e-9 * xyz[k]) << "XYZ " << k;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[0].v[5 + k], lab[k], 1e-8) << "L*a*b* " << k;
        const std::string note = pitch == 1 ? "weights: the 1 nm weight sets (--pitch 1)"
                                 : pitch == 5 ? "weights: the 5 nm weights from the 1 nm products (--pitch 5)"
                                              : "weights: the 5 nm weights from the 1 nm products (the data is every 5 nm)";
        EXPECT_NE(run.err.find(note), std::string::npos) << run.err;
    }
    // At --pitch 10 the 10 nm rows alone, with the 10 nm sets.
    std::vector<std::string> ten = args;
    ten.insert(ten.end(), {"--pitch", "10"});
    const Output run = Tristim(ten);
    ASSERT_EQ(run.code, 0) << run.err;
    const Output weights = Tristim({"weights", "--observer", c.observer, "--illuminant", c.illuminant, "--csv"});
    const std::vector<std::vector<double>> w = CsvColumns(weights.out);
    ASSERT_EQ(w.size(), 4u);
    ASSERT_EQ(w[0].size(), 43u);
    const std::vector<Result> r = ParseResults(run.out);
    ASSERT_EQ(r.size(), 1u);
    for (int k = 0; k < 3; ++k) {
        double sum = 0;
        for (size_t i = 0; i < 43; ++i) sum += Smooth(360 + 10 * static_cast<int>(i)) * w[k + 1][i];
        EXPECT_NEAR(r[0].v[k], sum, 1e-9 * sum) << "XYZ " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FiveNmData, ::testing::ValuesIn(kFiveNmCases), [](const auto& info) {
    return std::string(info.param.illuminant) + "_" + info.param.observer;
});

// Which weights each kind of data takes, and what the notes, the JSON header
// and the CGATS keywords say of it.
struct IntervalCase {
    const char* name;
    int first, step, last;
    std::vector<std::string> extra;
    int pitch;           // of the weights used
    const char* method;  // the JSON header's "method"
    const char* note;    // a note the run gives
};

const IntervalCase kIntervalCases[] = {
    {"TenNm", 380, 10, 730, {}, 10, "10 nm weight sets", "the data is every 10 nm"},
    {"FiveNm", 380, 5, 730, {}, 5, "5 nm weights from the 1 nm products", "the data is every 5 nm"},
    {"OneNm", 400, 1, 700, {}, 1, "1 nm weight sets", "the data is every 1 nm"},
    {"TwentyNm", 380, 20, 720, {}, 1, "1 nm weight sets", "the data is at another interval, brought to 1 nm"},
    {"TenNmOffTheGrid", 385, 10, 725, {}, 1, "1 nm weight sets", "the data is at another interval"},
    {"FiveNmForcedToTen", 380, 5, 730, {"--pitch", "10"}, 10, "10 nm weight sets", "(--pitch 10)"},
    {"TablesOnlyLightSource", 380, 5, 730, {"--illuminant", "LED-B1"}, 10, "10 nm weight sets",
     "LED-B1 (id 20) has weight tables but no spectrum in the library, so its 10 nm sets serve"},
    {"UncorrectedTenNm", 380, 10, 730, {"--bandpass", "uncorrected"}, 10,
     "ASTM E308 10 nm table for data not corrected for bandpass", "which holds the correction"},
    {"UncorrectedFiveNm", 380, 5, 730, {"--bandpass", "uncorrected"}, 5, "5 nm weights from the 1 nm products",
     "no published table for data not corrected for bandpass here; every measured point corrected by the Stearns "
     "and Stearns formula (ASTM E308, a triangular bandpass of 5 nm)"},
    {"UncorrectedUnderF12", 380, 10, 730, {"--bandpass", "uncorrected", "--illuminant", "F12", "--pitch", "1"}, 1,
     "1 nm weight sets", "no published table for data not corrected for bandpass here"},
    {"Stearns", 380, 10, 730, {"--bandpass", "stearns"}, 10, "10 nm weight sets",
     "a triangular bandpass of 10 nm), then weighted with the corrected-data sets"},
};

class Interval : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(Interval, PicksTheWeightsAndSaysSo) {
    const IntervalCase& c = GetParam();
    const std::string file = WriteFixture("data.csv", ColumnsFile("nm,smooth", c.first, c.step, c.last, {Smooth}));
    std::vector<std::string> args = {"xyz", file, "--observer", "1931", "--json"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    if (std::find(c.extra.begin(), c.extra.end(), "--illuminant") == c.extra.end())
        args.insert(args.end(), {"--illuminant", "D65"});
    const Output json = Tristim(args);
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_NE(json.out.find("\"pitch\": " + std::to_string(c.pitch) + ","), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"method\": \"" + std::string(c.method) + "\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find(c.note), std::string::npos) << json.out;
    args[4] = "--cgats";
    const Output cgats = Tristim(args);
    ASSERT_EQ(cgats.code, 0) << cgats.err;
    EXPECT_NE(cgats.out.find("WEIGHTING_METHOD\t\"" + std::string(c.method) + "\""), std::string::npos) << cgats.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, Interval, ::testing::ValuesIn(kIntervalCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Interval, PitchFiveRefusesDataAtAnotherInterval) {
    const std::string file = WriteFixture("ten.csv", ColumnsFile("nm,smooth", 380, 10, 730, {Smooth}));
    const Output run = Tristim({"xyz", file, "--observer", "1931", "--illuminant", "D65", "--pitch", "5"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("--pitch 5 takes data every 5 nm on the 5 nm grid; this file's is every 10 nm"),
              std::string::npos) << run.err;
}

// ---- Data not corrected for bandpass ------------------------------------------

struct UncorrectedCase {
    const char* illuminant;
    int angle;         // 2 or 10
    double X, Z;       // the pair's published white point (Y = 100)
};

const UncorrectedCase kUncorrectedCases[] = {
    {"A", 2, 109.850, 35.585},   {"A", 10, 111.144, 35.200},  {"C", 2, 98.074, 118.232},
    {"C", 10, 97.285, 116.145},  {"D50", 2, 96.422, 82.521},  {"D50", 10, 96.720, 81.427},
    {"D55", 2, 95.682, 92.149},  {"D55", 10, 95.799, 90.926}, {"D65", 2, 95.047, 108.883},
    {"D65", 10, 94.811, 107.304}, {"D75", 2, 94.972, 122.638}, {"D75", 10, 94.416, 120.641},
    {"F2", 2, 99.186, 67.393},   {"F2", 10, 103.279, 69.027}, {"F7", 2, 95.041, 108.747},
    {"F7", 10, 95.792, 107.686}, {"F11", 2, 100.962, 64.350}, {"F11", 10, 103.863, 65.607},
};

class UncorrectedTable : public ::testing::TestWithParam<UncorrectedCase> {};

// The table 'weights --bandpass uncorrected' prints is the published one,
// entry for entry, and its columns add up to the pair's white point within
// 0.006 (the largest published difference, F11 10°).
TEST_P(UncorrectedTable, IsThePublishedTableAndSumsToItsWhitePoint) {
    const UncorrectedCase& c = GetParam();
    const std::string name = "e308_10nm_" + std::string(c.illuminant) + "_" + std::to_string(c.angle);
    const host::PublishedCsv published = host::ReadPublishedCsv("astm/" + name + "_uncorrected.csv");
    const host::PublishedCsv corrected = host::ReadPublishedCsv("astm/" + name + ".csv");
    ASSERT_EQ(published.rows.size(), 43u);
    const Output run = Tristim({"weights", "--observer", c.angle == 2 ? "1931" : "1964", "--illuminant", c.illuminant,
                                "--bandpass", "uncorrected", "--csv"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::vector<double>> w = CsvColumns(run.out);
    ASSERT_EQ(w.size(), 4u);
    ASSERT_EQ(w[0].size(), 43u);
    double sums[3] = {0, 0, 0};
    bool differs = false;
    for (size_t i = 0; i < 43; ++i)
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(w[k + 1][i], published.At(i, k + 1)) << "row " << i << " column " << k;
            differs = differs || published.At(i, k + 1) != corrected.At(i, k + 1);
            sums[k] += w[k + 1][i];
        }
    EXPECT_TRUE(differs) << "the same as the corrected-data table";
    const double limit = 0.006 + 1e-9;  // and the rounding of the sums of three-decimal values in binary
    EXPECT_NEAR(sums[0], c.X, limit);
    EXPECT_NEAR(sums[1], 100, limit);
    EXPECT_NEAR(sums[2], c.Z, limit);
}

INSTANTIATE_TEST_SUITE_P(Pairs, UncorrectedTable, ::testing::ValuesIn(kUncorrectedCases), [](const auto& info) {
    return std::string(info.param.illuminant) + "_" + std::to_string(info.param.angle);
});

// The Stearns correction, seen through the results: 400-700 nm every 10 nm,
// corrected point by point and only then completed to 360-780 nm by the end
// values, summed here with the published ASTM D65 / 2° table. A linear
// reflectance keeps its inner points (the formula's weights add up to 1 and
// are symmetric), so only its ends move: by 0.083 of the step to the next
// point. Both layouts, two samples each, so that the samples' values do not
// mix.
TEST(Stearns, CorrectsEachMeasuredPointBeforeTheRangeIsCompleted) {
    const host::PublishedCsv astm = host::ReadPublishedCsv("astm/e308_10nm_D65_2.csv");
    ASSERT_EQ(astm.rows.size(), 43u);
    double (*const samples[2])(int) = {[](int nm) { return 0.2 + 0.001 * (nm - 400); }, Smooth};
    double expected[2][3] = {};
    for (int s = 0; s < 2; ++s) {
        std::vector<double> r, corrected;
        for (int nm = 400; nm <= 700; nm += 10) r.push_back(samples[s](nm));
        const size_t n = r.size();
        for (size_t i = 0; i < n; ++i)
            corrected.push_back(i == 0       ? 1.083 * r[0] - 0.083 * r[1]
                                : i == n - 1 ? 1.083 * r[n - 1] - 0.083 * r[n - 2]
                                             : -0.083 * r[i - 1] + 1.166 * r[i] - 0.083 * r[i + 1]);
        if (s == 0) {  // linear: the inner points unchanged, the ends moved by 0.083 of a step
            for (size_t i = 1; i + 1 < n; ++i) EXPECT_NEAR(corrected[i], r[i], 1e-15);
            EXPECT_NEAR(corrected[0], r[0] - 0.083 * 0.01, 1e-15);
            EXPECT_NEAR(corrected[n - 1], r[n - 1] + 0.083 * 0.01, 1e-15);
        }
        for (size_t i = 0; i < 43; ++i) {
            const size_t at = std::min<size_t>(std::max<size_t>(i, 4), 34) - 4;  // 360-390 take 400, 710-780 take 700
            for (int k = 0; k < 3; ++k) expected[s][k] += corrected[at] * astm.At(i, k + 1);
        }
    }
    std::string by_wavelength = "nm,linear,smooth\n", by_sample = "name";
    for (int nm = 400; nm <= 700; nm += 10) {
        char row[80];
        std::snprintf(row, sizeof row, "%d,%.17g,%.17g\n", nm, samples[0](nm), samples[1](nm));
        by_wavelength += row;
        by_sample += "," + std::to_string(nm);
    }
    for (int s = 0; s < 2; ++s) {
        by_sample += s == 0 ? "\nlinear" : "\nsmooth";
        for (int nm = 400; nm <= 700; nm += 10) {
            char cell[40];
            std::snprintf(cell, sizeof cell, ",%.17g", samples[s](nm));
            by_sample += cell;
        }
    }
    by_sample += "\n";
    for (const std::string& content : {by_wavelength, by_sample}) {
        const Output run = Tristim({"xyz", WriteFixture("stearns.csv", content), "--observer", "1931", "--illuminant",
                                    "D65", "--bandpass", "stearns", "--csv"});
        ASSERT_EQ(run.code, 0) << run.err;
        const std::vector<Result> r = ParseResults(run.out);
        ASSERT_EQ(r.size(), 2u);
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[s].v[k], expected[s][k], 1e-12) << r[s].name << " " << k;
    }
}

// E308 gives two ways for data not corrected for bandpass: its tables for
// such data, or the data corrected first and the corrected-data tables. On
// a smooth reflectance under D65 / 2° the two agree closely.
TEST(Stearns, AgreesWithThePublishedTableForUncorrectedData) {
    const std::string file = WriteFixture("smooth10.csv", ColumnsFile("nm,smooth", 360, 10, 780, {Smooth}));
    std::vector<Result> r[2];
    const char* ways[2] = {"uncorrected", "stearns"};
    for (int k = 0; k < 2; ++k) {
        const Output run = Tristim({"xyz", file, "--observer", "1931", "--illuminant", "D65", "--bandpass", ways[k],
                                    "--csv"});
        ASSERT_EQ(run.code, 0) << run.err;
        r[k] = ParseResults(run.out);
        ASSERT_EQ(r[k].size(), 1u);
    }
    for (int k = 0; k < 3; ++k) {
        std::printf("%c: uncorrected table %.6f, Stearns and corrected table %.6f, difference %.6f\n", "XYZ"[k],
                    r[0][0].v[k], r[1][0].v[k], r[0][0].v[k] - r[1][0].v[k]);
        EXPECT_NEAR(r[0][0].v[k], r[1][0].v[k], 0.01) << "XYZ " << k;
    }
}

}  // namespace
}  // namespace tristim::testing
