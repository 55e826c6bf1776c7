// Tests of the tristim program, run as a separate process the way a user runs
// it. Expected values come from the published tables in data/published,
// summed here directly, and from properties of the CIE formulas. The program
// always uses a pitch of its own, so these tests run in parallel; the tests
// of that give it a named block of their own, with another process on it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "block/shared_block.h"  // the layout version in the object's name
#include "tests/support/published_csv.h"
#include "cli_output.h"
#include "reference_lab.h"
#include "run_program.h"
#include "tristim.h"

namespace tristim::testing {
namespace {

const std::string kSampleTable = "samples/cie_tcs_5nm.csv";  // below data/published/
const std::string kSample = host::PublishedPath(kSampleTable);

Output Tristim(const std::vector<std::string>& args, const RunOptions& options = {}) {
    return RunProgram(TRISTIM_CLI, args, options);
}

std::vector<std::string> Conditions(const std::string& observer, const std::string& illuminant, int pitch) {
    return {"--observer", observer, "--illuminant", illuminant, "--pitch", std::to_string(pitch)};
}

std::vector<std::string> XyzArgs(const std::string& file, int pitch, std::vector<std::string> extra = {"--csv"}) {
    std::vector<std::string> args = {"xyz", file};
    for (const std::string& a : Conditions("1931", "D65", pitch)) args.push_back(a);
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// ---- The bundled sample ------------------------------------------------------

// At pitch 10 the program sums the 5 nm sample at its 10 nm rows against the
// published ASTM E308 weights of D65 and the 2° observer, which the library
// carries as its built-in table. Summed here from the CSV files, the result
// may differ only by the order of 43 additions (about 1e-14); 1e-9 still
// catches any single weight that is off by 0.001 (at least 3e-5 here).
TEST(SampleRun, TenNanometreXyzIsTheSumOverThePublishedAstmTable) {
    const host::PublishedCsv tcs = host::ReadPublishedCsv(kSampleTable);
    const host::PublishedCsv astm = host::ReadPublishedCsv("astm/e308_10nm_D65_2.csv");
    ASSERT_EQ(tcs.header.size(), 15u);
    ASSERT_EQ(astm.rows.size(), 43u);

    const Output run = Tristim(XyzArgs(kSample, 10));
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<Result> results = ParseResults(run.out);
    ASSERT_EQ(results.size(), 14u);
    const double white[3] = {95.047, 100.0, 108.883};  // the published white point of the table
    for (size_t s = 0; s < results.size(); ++s) {
        SCOPED_TRACE(results[s].name);
        EXPECT_EQ(results[s].name, tcs.header[s + 1]);
        double xyz[3] = {0, 0, 0};
        for (size_t i = 0; i < 43; ++i) {
            ASSERT_EQ(tcs.At(2 * i, 0), 360 + 10.0 * i);
            for (int c = 0; c < 3; ++c) xyz[c] += tcs.At(2 * i, s + 1) * astm.At(i, c + 1);
        }
        double lab[3];
        ReferenceLab(xyz, white, lab);
        const double sum = xyz[0] + xyz[1] + xyz[2];
        const double expected[8] = {xyz[0], xyz[1], xyz[2], xyz[0] / sum, xyz[1] / sum, lab[0], lab[1], lab[2]};
        for (int k = 0; k < 8; ++k) EXPECT_NEAR(results[s].v[k], expected[k], 1e-9) << "column " << k;
    }
}

// The table a user sees: the conditions in the header, then the same values
// as the full-precision run, rounded to 4, 5 and 2 decimals.
TEST(SampleRun, PrintsTheConditionsAndTheRoundedTable) {
    const Output full = Tristim(XyzArgs(kSample, 10));
    const Output table = Tristim(XyzArgs(kSample, 10, {}));
    ASSERT_EQ(table.code, 0) << table.err;
    EXPECT_NE(table.out.find("# observer   CIE 1931 2° (id 1)\n"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("# illuminant D65 (id 4)\n"), std::string::npos);
    EXPECT_NE(table.out.find("pitch 10 nm: 43 values per channel, 360-780 nm"), std::string::npos);
    EXPECT_NE(table.out.find("# white      X 95.0470  Y 100.0000  Z 108.8830  x 0.31273  y 0.32902\n"),
              std::string::npos);
    EXPECT_NE(table.out.find("14 samples, 360-830 nm every 5 nm; read at its 10 nm rows"), std::string::npos);

    const std::vector<Result> exact = ParseResults(full.out);
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : Lines(table.out))
        if (line[0] != '#') rows.push_back(Words(line));
    ASSERT_EQ(rows.size(), exact.size() + 1);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"sample", "X", "Y", "Z", "x", "y", "L*", "a*", "b*"}));
    const int decimals[8] = {4, 4, 4, 5, 5, 2, 2, 2};
    for (size_t s = 0; s < exact.size(); ++s) {
        ASSERT_EQ(rows[s + 1].size(), 9u);
        EXPECT_EQ(rows[s + 1][0], exact[s].name);
        for (int k = 0; k < 8; ++k) {
            const std::string& cell = rows[s + 1][k + 1];
            EXPECT_EQ(cell.size() - cell.find('.') - 1, static_cast<size_t>(decimals[k])) << cell;
            EXPECT_NEAR(std::strtod(cell.c_str(), nullptr), exact[s].v[k], 0.5 * std::pow(10.0, -decimals[k]) + 1e-12);
        }
    }
}

// At pitch 1 the program interpolates the 5 nm sample linearly to 1 nm and
// sums it against the library's 1 nm weights, derived from its D65 spectrum.
// Here D65 is built from the CIE daylight components (S0 + M1 S1 + M2 S2 at
// 10 nm, linear in between, from 380 nm where the library's spectrum starts)
// and X = 100 sum(R S x) / sum(S y) is formed from the CIE 1 nm table. The
// library's spectrum values carry seven significant digits, so each may be off
// by 1e-6 relative; with all terms positive the ratio stays within 2e-6.
TEST(SampleRun, OneNanometreXyzMatchesAnIndependentDaylightComputation) {
    const host::PublishedCsv tcs = host::ReadPublishedCsv(kSampleTable);
    const host::PublishedCsv cmf = host::ReadPublishedCsv("cie/cmf_1931_2deg_1nm.csv");
    const host::PublishedCsv daylight = host::ReadPublishedCsv("cie/daylight_components_10nm.csv");
    ASSERT_EQ(cmf.rows.size(), 421u);
    const double m1 = -0.294784, m2 = -0.689448;  // D65 (about 6504 K), as the library documents them

    auto daylight_at = [&](int nm) {
        for (size_t r = 0; r < daylight.rows.size(); ++r)
            if (daylight.At(r, 0) == nm) return daylight.At(r, 1) + m1 * daylight.At(r, 2) + m2 * daylight.At(r, 3);
        ADD_FAILURE() << "no daylight row at " << nm;
        return 0.0;
    };
    std::vector<double> d65(421, 0.0);
    for (int nm = 380; nm <= 780; ++nm) {
        const int below = nm - nm % 10;
        const double t = (nm % 10) / 10.0;
        const double s0 = daylight_at(below);
        d65[nm - 360] = t == 0 ? s0 : s0 + (daylight_at(below + 10) - s0) * t;
    }
    auto reflectance = [&](size_t s, int nm) {
        const size_t row = static_cast<size_t>(nm - 360) / 5;
        const double t = ((nm - 360) % 5) / 5.0;
        const double r0 = tcs.At(row, s + 1);
        return t == 0 ? r0 : r0 + (tcs.At(row + 1, s + 1) - r0) * t;
    };

    double norm = 0, white[3] = {0, 0, 0};
    for (size_t k = 0; k < 421; ++k) norm += d65[k] * cmf.At(k, 2);
    for (size_t k = 0; k < 421; ++k)
        for (int c = 0; c < 3; ++c) white[c] += 100 * d65[k] * cmf.At(k, c + 1) / norm;

    const Output run = Tristim(XyzArgs(kSample, 1, {"--csv", "--interpolation", "linear"}));
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<Result> results = ParseResults(run.out);
    ASSERT_EQ(results.size(), 14u);
    for (size_t s = 0; s < results.size(); ++s) {
        SCOPED_TRACE(results[s].name);
        double xyz[3] = {0, 0, 0};
        for (size_t k = 0; k < 421; ++k)
            for (int c = 0; c < 3; ++c)
                xyz[c] += reflectance(s, 360 + static_cast<int>(k)) * d65[k] * cmf.At(k, c + 1);
        for (int c = 0; c < 3; ++c) {
            xyz[c] = 100 * xyz[c] / norm;
            EXPECT_NEAR(results[s].v[c], xyz[c], 2e-6 * xyz[c]) << "channel " << c;
        }
        double lab[3];
        ReferenceLab(xyz, white, lab);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(results[s].v[5 + c], lab[c], 1e-3) << "L*a*b* " << c;
    }
    const Output header = Tristim(XyzArgs(kSample, 1, {"--interpolation", "linear"}));
    EXPECT_NE(header.out.find("# note       reflectance brought from 5 nm to 1 nm by linear interpolation\n"),
              std::string::npos) << header.out;
    // Without --interpolation uniform data takes Sprague's.
    EXPECT_NE(Tristim(XyzArgs(kSample, 1, {})).out.find(
                  "# note       reflectance brought from 5 nm to 1 nm by Sprague interpolation (CIE 167:2005)\n"),
              std::string::npos);
}

// ---- How a file meets the weights --------------------------------------------

// A reflectance curve with structure at every wavelength.
double Curve(int nm) { return 0.05 + 0.9 * (0.5 + 0.5 * std::sin(nm / 23.0)); }

std::string CurveFile(int first, int last, int step, double (*odd)(int) = nullptr, int odd_step = 10) {
    std::string text = "nm,curve,flat\n";
    for (int nm = first; nm <= last; nm += step) {
        const double r = (odd != nullptr && nm % odd_step != 0) ? odd(nm) : Curve(nm);
        char row[96];
        std::snprintf(row, sizeof row, "%d,%.17g,0.25\n", nm, r);
        text += row;
    }
    return text;
}

double Junk(int) { return 0.999; }

// At pitch 10 only the 10 nm rows of a finer file count: values between them
// (here nonsense) must not change a digit.
TEST(FileLayout, PitchTenReadsFinerFilesAtTheirTenNanometreRows) {
    const Output ten = Tristim(XyzArgs(WriteFixture("ten.csv", CurveFile(360, 780, 10)), 10));
    const Output five = Tristim(XyzArgs(WriteFixture("five.csv", CurveFile(360, 830, 5, Junk)), 10));
    const Output one = Tristim(XyzArgs(WriteFixture("one.csv", CurveFile(300, 800, 1, Junk)), 10));
    ASSERT_EQ(ten.code, 0) << ten.err;
    EXPECT_EQ(five.out, ten.out);
    EXPECT_EQ(one.out, ten.out);
}

// At pitch 1 a 5 or 10 nm file is interpolated linearly, which reproduces a
// straight line (here R = (nm - 300) / 1000, exact in the file's decimals)
// up to rounding.
TEST(FileLayout, PitchOneInterpolatesCoarserFilesLinearly) {
    auto line_file = [](int step) {
        std::string text = "nm,line\n";
        for (int nm = 360; nm <= 780; nm += step) {
            char row[32];
            std::snprintf(row, sizeof row, "%d,%.3f\n", nm, (nm - 300) / 1000.0);
            text += row;
        }
        return text;
    };
    const std::vector<Result> one = ParseResults(Tristim(XyzArgs(WriteFixture("l1.csv", line_file(1)), 1)).out);
    for (int step : {5, 10}) {
        const std::vector<Result> coarse =
            ParseResults(Tristim(XyzArgs(WriteFixture("l" + std::to_string(step) + ".csv", line_file(step)), 1)).out);
        ASSERT_EQ(coarse.size(), 1u);
        ASSERT_EQ(one.size(), 1u);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(coarse[0].v[k], one[0].v[k], 1e-9) << "step " << step;
    }
}

// A file that stops short of 360 or 780 nm is extended with its first and last
// values (ASTM E308), exactly as if those values had been measured there.
TEST(FileLayout, ShortRangeTakesTheNearestMeasuredValue) {
    std::string full = "nm,curve\n", part = "nm,curve\n";
    for (int nm = 360; nm <= 780; nm += 5) {
        const int clamped = nm < 400 ? 400 : nm > 700 ? 700 : nm;
        char row[64];
        std::snprintf(row, sizeof row, "%d,%.17g\n", nm, Curve(clamped));
        full += row;
        if (nm >= 400 && nm <= 700) part += row;
    }
    const std::string full_file = WriteFixture("full.csv", full), part_file = WriteFixture("part.csv", part);
    // Linear at pitch 1: Sprague's polynomials near 400 and 700 nm see the
    // points beyond them, which differ between the two files.
    for (int pitch : {10, 1}) {
        const std::vector<std::string> extra = {"--csv", "--interpolation", "linear"};
        const Output a = Tristim(XyzArgs(full_file, pitch, extra)), b = Tristim(XyzArgs(part_file, pitch, extra));
        ASSERT_EQ(b.code, 0) << b.err;
        EXPECT_EQ(b.out, a.out) << "pitch " << pitch;
    }
    const Output notes = Tristim(XyzArgs(part_file, 10, {}));
    EXPECT_NE(notes.out.find("no data below 400 nm: 360-390 nm take the value at 400 nm"), std::string::npos)
        << notes.out;
    EXPECT_NE(notes.out.find("no data above 700 nm: 710-780 nm take the value at 700 nm"), std::string::npos);
}

// A flat reflectance c gives X, Y, Z = c times the white point of a 1 nm set,
// whose white point is its column sums: L* = 116 c^(1/3) - 16 above
// (24/116)^3 and 24389/27 c below, a* = b* = 0, x, y those of the white.
// A black sample has no chromaticity and gets the white point's.
TEST(FileLayout, FlatSpectraLandOnTheNeutralAxisInBothLightnessBranches) {
    struct Flat {
        double c, lightness;
    };
    const Flat flats[] = {{0.5, 116 * std::cbrt(0.5) - 16}, {0.005, 24389.0 / 27.0 * 0.005}, {0.0, 0.0}};
    std::string text = "nm,half,dark,black\n";
    for (int nm = 360; nm <= 780; nm += 10) text += std::to_string(nm) + ",0.5,0.005,0\n";
    const Output run = Tristim(XyzArgs(WriteFixture("flat.csv", text), 1));
    const Output white = Tristim({"whitepoint", "--observer", "1931", "--illuminant", "D65", "--pitch", "1", "--csv"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> w = Split(Lines(white.out).at(1), ',');
    const double wx = std::strtod(w.at(3).c_str(), nullptr), wy = std::strtod(w.at(4).c_str(), nullptr);
    const std::vector<Result> results = ParseResults(run.out);
    ASSERT_EQ(results.size(), 3u);
    for (size_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(results[s].name);
        EXPECT_NEAR(results[s].v[1], 100 * flats[s].c, 1e-9);
        EXPECT_NEAR(results[s].v[3], wx, 1e-12);
        EXPECT_NEAR(results[s].v[4], wy, 1e-12);
        EXPECT_NEAR(results[s].v[5], flats[s].lightness, 1e-9);
        EXPECT_NEAR(results[s].v[6], 0.0, 1e-9);
        EXPECT_NEAR(results[s].v[7], 0.0, 1e-9);
    }
}

// What spreadsheets write (byte-order mark, CRLF, quoted names, spaces, blank
// lines, "+" and exponents) reads as the plain file does; so does percent with
// --percent, and the same file on standard input.
TEST(FileLayout, AcceptsSpreadsheetExportsPercentAndStandardInput) {
    const std::string plain = WriteFixture("plain.csv", "nm,a,b\n400,0.5,0.25\n410,0.75,0.125\n420,0.5,0.25\n");
    const std::string messy = WriteFixture(
        "messy.csv", "\xEF\xBB\xBFnm , \"a\",b\r\n\r\n400, +0.5 ,2.5e-1\r\n410,0.75,0.125\r\n 420 ,5E-1,0.25\r\n\r\n");
    const std::string percent = WriteFixture("percent.csv", "nm,a,b\n400,50,25\n410,75,12.5\n420,50,25\n");
    const Output expected = Tristim(XyzArgs(plain, 10));
    ASSERT_EQ(expected.code, 0) << expected.err;
    EXPECT_EQ(Tristim(XyzArgs(messy, 10)).out, expected.out);
    EXPECT_EQ(Tristim(XyzArgs(percent, 10, {"--csv", "--percent"})).out, expected.out);
    RunOptions from_stdin;
    from_stdin.stdin_path = plain;
    EXPECT_EQ(Tristim(XyzArgs("-", 10), from_stdin).out, expected.out);
}

// The label cells of --csv: a name as it is, quoted where it holds a comma or
// a quote (quotes doubled), a long name whole, and the id or the sample's
// number where the file gives no name. The numbers after them are alike.
TEST(FileLayout, CsvLabelsAreNamesQuotedWhereNeededElseIdsOrNumbers) {
    const std::string long_name(100, 'n');
    const std::string spectrum = ",0.5,0.25,0.5\n";
    const std::string named = WriteFixture("labels.csv", "SAMPLE_ID,SAMPLE_NAME,400,410,420\n1,plain" + spectrum +
                                                             "2,\"a,b\"" + spectrum + "3,\"say \"\"hi\"\"\"" + spectrum +
                                                             "4," + spectrum + "5," + long_name + spectrum);
    const std::string unnamed = WriteFixture("numbered.csv", "400,410,420\n0.5,0.25,0.5\n0.5,0.25,0.5\n");
    const struct {
        std::string file;
        std::vector<std::string> labels;
    } cases[] = {{named, {"1,plain", "2,\"a,b\"", "3,\"say \"\"hi\"\"\"", "4,4", "5," + long_name}},
                 {unnamed, {"1", "2"}}};
    for (const auto& c : cases) {
        const Output out = Tristim(XyzArgs(c.file, 10));
        ASSERT_EQ(out.code, 0) << out.err;
        const std::vector<std::string> lines = Lines(out.out);
        ASSERT_EQ(lines.size(), c.labels.size() + 1) << out.out;
        const std::string numbers = lines[1].substr(c.labels[0].size());
        EXPECT_EQ(numbers.substr(0, 1), ",");
        for (size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ(lines[i + 1], c.labels[i] + numbers);
    }
}

// A file of more samples than one run of CSV lines (the program formats big
// files a few thousand lines at a time): every sample's line comes once, in
// the file's order, and is the line the same sample gets in a small file. The
// samples checked sit at the edges of runs.
TEST(FileLayout, CsvOfManySamplesKeepsEveryLineInOrder) {
    constexpr int kSamples = 2 * 8 * 2048 + 77;
    const auto value = [](int s, int row) { return std::to_string(1 + (s * 7 + row * 3) % 997) + "e-3"; };
    std::string names = "nm", rows[2] = {"500", "510"};
    for (int s = 0; s < kSamples; ++s) {
        names += ",s" + std::to_string(s);
        for (int r = 0; r < 2; ++r) rows[r] += "," + value(s, r);
    }
    const Output big = Tristim(XyzArgs(WriteFixture("many.csv", names + "\n" + rows[0] + "\n" + rows[1] + "\n"), 10));
    ASSERT_EQ(big.code, 0) << big.err;
    const std::vector<std::string> lines = Lines(big.out);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kSamples) + 1);
    for (int s = 0; s < kSamples; ++s) ASSERT_EQ(lines[s + 1].substr(0, lines[s + 1].find(',')), "s" + std::to_string(s));

    const int edges[] = {0, 1, 255, 256, 2047, 2048, 2049, 16383, 16384, 16385, 32767, 32768, kSamples - 1};
    std::string small_names = "nm", small_rows[2] = {"500", "510"};
    for (const int s : edges) {
        small_names += ",s" + std::to_string(s);
        for (int r = 0; r < 2; ++r) small_rows[r] += "," + value(s, r);
    }
    const Output small = Tristim(XyzArgs(
        WriteFixture("edges.csv", small_names + "\n" + small_rows[0] + "\n" + small_rows[1] + "\n"), 10));
    ASSERT_EQ(small.code, 0) << small.err;
    const std::vector<std::string> expected = Lines(small.out);
    ASSERT_EQ(expected.size(), std::size(edges) + 1);
    EXPECT_EQ(lines[0], expected[0]);
    for (size_t i = 0; i < std::size(edges); ++i) EXPECT_EQ(lines[edges[i] + 1], expected[i + 1]) << edges[i];
}

// ---- Malformed files ------------------------------------------------------------

struct Malformed {
    const char* name;
    const char* content;
    int line;
    const char* message;
};

const Malformed kMalformed[] = {
    {"EmptyFile", "", 1, "empty file"},
    {"BlankLinesOnly", "\n  \n", 1, "empty file"},
    {"NumbersWithoutHeader", "400,0.5\n410,0.5\n", 1, "the first row must name the columns"},
    {"NoSampleColumns", "nm\n400\n410\n", 1, "no sample columns"},
    {"UnnamedColumn", "nm,a,,b\n400,1,1,1\n410,1,1,1\n", 1, "column 3 of the header has no name"},
    {"HeaderOnly", "nm,a\n", 2, "no data rows"},
    {"SingleRow", "nm,a\n400,0.5\n", 3, "only one data row"},
    {"NonNumericCell", "nm,a,b\n400,0.5,0.4\n410,0.5,abc\n", 3, "column 3 (b): 'abc' is not a finite number"},
    {"EmptyCell", "nm,a\n400,0.5\n410,\n", 3, "column 2 (a): '' is not a finite number"},
    {"NotFinite", "nm,a\n400,nan\n410,0.5\n", 2, "'nan' is not a finite number"},
    {"NumberWithJunk", "nm,a\n400,0.5\n410,0.5x\n", 3, "'0.5x' is not a finite number"},
    {"TooFewCells", "nm,a,b\n400,0.5,0.4\n410,0.5\n", 3, "2 cells, expected 3"},
    {"TooManyCells", "nm,a\n400,0.5\n410,0.5,0.6\n", 3, "more than 2 cells, expected 2"},
    {"NonNumericWavelength", "nm,a\n400,1\nfoo,1\n", 3, "wavelength 'foo' is not a number"},
    {"WavelengthsDecrease", "nm,a\n400,1\n410,1\n405,1\n", 4, "405 nm does not increase"},
    {"WavelengthRepeated", "nm,a\n400,1\n400,1\n", 3, "400 nm does not increase"},
    {"OutsideTheWeights", "nm,a\n800,1\n810,1\n", 2, "covers 800-810 nm, nothing of the 360-780 nm"},
    {"LineCountsBlankLines", "nm,a\n\n400,1\n\n410,x\n", 5, "'x' is not a finite number"},
    {"CrLfLines", "nm,a\r\n400,1\r\n410,x\r\n", 3, "'x' is not a finite number\n"},
};

class MalformedFile : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedFile, IsRefusedWithFileAndLine) {
    const Malformed& m = GetParam();
    const std::string path = WriteFixture(std::string(m.name) + ".csv", m.content);
    const Output run = Tristim(XyzArgs(path, 10, {}));
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("tristim: " + path + ":" + std::to_string(m.line) + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(m.message), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MalformedFile, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Hostile files ----------------------------------------------------------------

// Files made to hurt: time and memory stay bounded by the data, values that
// cannot give a finite result are refused where they stand, and what a
// message repeats from the file is escaped.
struct Hostile {
    const char* name;
    std::string (*content)();  // null: the path itself is the case
    std::vector<std::string> extra;
    int code;
    const char* message;       // in standard error, or in the output's notes when the run succeeds
    bool by_stdin = false;     // the content on standard input ("-") rather than named
};

std::string TenNmRows(const char* value) {
    std::string text = "nm,a\n";
    for (int nm = 360; nm <= 780; nm += 10) text += std::to_string(nm) + "," + value + "\n";
    return text;
}

// A 10 MB row of commas under a two-column header (a split before the count
// took gigabytes for 50 MB); a header of a million and one columns.
std::string CommaLine() {
    std::string text = "nm,a\n400,0.5\n410";
    for (int i = 0; i < (5 << 20); ++i) text += ",0";
    return text + "\n";
}
std::string WideHeader() {
    std::string text = "nm";
    for (int i = 0; i <= 1000000; ++i) text += ",a";
    return text + "\n";
}
// A header of the most columns allowed, 9 MB of names, and no rows.
std::string HeaderOnly() {
    std::string text = "nm";
    char name[16];
    for (int i = 1; i < 1000000; ++i) {
        std::snprintf(name, sizeof name, ",s%07d", i);
        text += name;
    }
    return text + "\n";
}
// A 64 MiB cell that is no number.
std::string HugeCell() { return "nm,a\n400," + std::string(64 << 20, '9') + "x\n"; }
// Spectra every 7 nm, off the weights' wavelengths: 30,000 samples a row
// each, and 20,000 samples a column each.
std::string Cell4(int sample, int nm) {
    char cell[16];
    std::snprintf(cell, sizeof cell, ",%.4f", 0.5 + 0.4 * std::sin(nm / 40.0 + sample));
    return cell;
}
std::string SampleRowsOffTheGrid() {
    std::string text = "id";
    for (int nm = 383; nm < 780; nm += 7) text += "," + std::to_string(nm);
    text += "\n";
    for (int s = 0; s < 30000; ++s) {
        text += std::to_string(s);
        for (int nm = 383; nm < 780; nm += 7) text += Cell4(s, nm);
        text += "\n";
    }
    return text;
}
std::string WavelengthRowsOffTheGrid() {
    std::string text = "nm";
    for (int s = 0; s < 20000; ++s) text += ",s" + std::to_string(s);
    text += "\n";
    for (int nm = 383; nm < 780; nm += 7) {
        text += std::to_string(nm);
        for (int s = 0; s < 20000; ++s) text += Cell4(s, nm);
        text += "\n";
    }
    return text;
}
// A whole number of pages: mapped too, with the NUL after it.
std::string WholePages() {
    std::string text = TenNmRows("0.5");
    return text + std::string(8192 - text.size() - 1, ' ') + "\n";
}

const Hostile kHostile[] = {
    {"LongLineOfCommas", CommaLine, {}, 2, "3: more than 2 cells, expected 2"},
    {"HeaderOfTooManyColumns", WideHeader, {}, 2, "1: the header names more than 1000000 columns"},
    {"ValuesWithoutFiniteResult", [] { return TenNmRows("1e308"); }, {"--percent"}, 2,
     "line 2, column 2 (a): the value 1e+308 is too large to give a finite result"},
    {"NumberBeyondDoubles", [] { return TenNmRows("1e400"); }, {}, 2,
     "2: column 2 (a): '1e400' is too large for a number"},
    {"NumberBelowDoubles", [] { return TenNmRows("1e-400"); }, {}, 0,
     "line 2, column 2: '1e-400' is too small to represent and reads as 0 (as do 42 more)"},
    {"BytesThatAreNotUtf8", [] { return std::string("nm,a\n400,0.5\n410,\xFF\x01\xC3\xA9\n"); }, {}, 2,
     "'\\xFF\\x01\xC3\xA9' is not a finite number"},
    {"PercentReadAsFactors", [] { return TenNmRows("45.5"); }, {}, 2,
     "the largest value is 45.5, which is no reflectance factor (0 to 1): if the file is in percent, use --percent"},
    {"FactorsReadAsPercent", [] { return TenNmRows("0.5"); }, {"--percent"}, 0,
     "the values are read in percent, but the largest is 0.5: they look like factors"},
    {"MissingFile", nullptr, {}, 2, "no-such-file.csv: No such file or directory"},
    // The first byte of a mapped file is a separator: nothing before it is read.
    {"FirstByteIsASeparator", [] { return std::string(",a\n400,0.5\n410,0.5\n"); }, {}, 0, "# file"},
    // What is read into memory stops at --max-input; a file is mapped.
    {"StreamBeyondMaxInput", [] { return std::string(100000, 'y'); }, {"--max-input", "64K"}, 2,
     "<stdin>: longer than --max-input (65536 bytes)", true},
    {"StreamWithinMaxInput", [] { return TenNmRows("0.5"); }, {"--max-input", "1K"}, 0, "# file", true},
    {"FileBeyondMaxInput", [] { return TenNmRows("0.5"); }, {"--max-input", "64"}, 0, "# file"},
    {"FileOfWholePages", WholePages, {"--max-input", "64"}, 0, "# file"},
    // Values kept whole (CGATS output writes them back) count too, 8 bytes each.
    {"KeptValuesBeyondMaxInput", [] { return TenNmRows("0.5"); }, {"--cgats", "--max-input", "256"}, 2,
     ":34: the values of the file take more than --max-input (256 bytes, 8 a value)"},
    // A message quotes 80 bytes of a cell at most, never half a character.
    {"HugeCell", HugeCell, {}, 2,
     "2: column 2 (a): '9999999999999999999999999999999999999999"
     "9999999999999999999999999999999999999999\xE2\x80\xA6' is not a finite number"},
    {"LongCellCutBetweenCharacters",
     [] {
         std::string cell = "a";
         for (int i = 0; i < 100; ++i) cell += "\xC3\xA9";
         return "nm,a\n400," + cell + "\n";
     },
     {}, 2, "\xC3\xA9\xE2\x80\xA6' is not a finite number"},
    {"LongSampleNameInAMessage", [] { return "nm," + std::string(200, 'n') + TenNmRows("1e308").substr(4); },
     {"--percent"}, 2, "nnnn\xE2\x80\xA6): the value 1e+308 is too large to give a finite result"},
    {"HeaderOnlyOfAMillionColumns", HeaderOnly, {}, 2, "2: no data rows below the header"},
    // A first header cell naming ids: a sample per row, whatever the rest.
    {"IdColumnFirstWithNumericIds", [] { return std::string("id,380,780\n400,0.5,0.5\n500,0.4,0.4\n"); },
     {"--csv"}, 0, "id,sample,X,Y,Z,x,y,L*,a*,b*\n400,400,"},
    {"SampleRowsOffTheGrid", SampleRowsOffTheGrid, {"--csv"}, 0, "\n29999,29999,"},
    {"WavelengthRowsOffTheGrid", WavelengthRowsOffTheGrid, {"--csv"}, 0, "\ns19999,"},
};

// The program's own memory: a run on a file of one sample. A child's peak
// as wait4 reports it counts the pages it shared with this process when
// forked, so it is measured beside each case, in the same state.
long BaselineKb() {
    return Tristim({"xyz", WriteFixture("baseline.csv", TenNmRows("0.5")), "--observer", "1931", "--illuminant", "D65"})
        .max_rss_kb;
}

class HostileFile : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileFile, IsBoundedAndSaysWhatItFound) {
    const Hostile& h = GetParam();
    const std::string path = h.content ? WriteFixture(std::string(h.name) + ".csv", h.content())
                                       : (Scratch::Dir() / "no-such-file.csv").string();
    std::vector<std::string> args = {"xyz", h.by_stdin ? "-" : path, "--observer", "1931", "--illuminant", "D65"};
    args.insert(args.end(), h.extra.begin(), h.extra.end());
    RunOptions options;
    if (h.by_stdin) options.stdin_path = path;
    [[maybe_unused]] const long baseline_kb = BaselineKb();  // unused under the sanitizers
    const Output run = Tristim(args, options);
    EXPECT_EQ(run.code, h.code) << run.err.substr(0, 1000);
    EXPECT_NE((h.code == 0 ? run.out : run.err).find(h.message), std::string::npos)
        << run.out.substr(0, 1000) << run.err.substr(0, 1000);
    EXPECT_EQ(run.err.find("\xFF"), std::string::npos) << "raw bytes echoed";
    EXPECT_LT(run.err.size(), 500u) << "a message repeats the file";
    // Memory: twice the file at most, beside the program's own (tens of MB
    // under the sanitizers).
#if !defined(TRISTIM_SANITIZED)  // whose shadow memory grows with every page touched
    const long file_kb = h.content ? static_cast<long>(std::filesystem::file_size(path) / 1024) : 0;
    EXPECT_LT(run.max_rss_kb, baseline_kb + 1024 + 2 * file_kb) << "file " << file_kb << " KB";
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFile, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// A path that cannot be read as a file says why.
TEST(HostileFile, DirectoryIsRefusedWithTheSystemsReason) {
    const Output run = Tristim(XyzArgs(Scratch::Dir().string(), 10));
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find(Scratch::Dir().string() + ": Is a directory"), std::string::npos) << run.err;
}

// ---- Usage errors and refused look-ups -----------------------------------------

struct Refusal {
    const char* name;
    std::vector<std::string> args;
    int code;
    const char* message;
};

const std::vector<std::string> kWp = {"whitepoint", "--observer", "1931"};
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& more) {
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

const Refusal kRefusals[] = {
    // Usage errors: exit 2 with a usage line.
    {"NoCommand", {}, 2, "no command given"},
    {"UnknownCommand", {"convert"}, 2, "unknown command 'convert'"},
    {"UnknownOption", With(kWp, {"--illuminant", "D65", "--gamma"}), 2, "unknown option --gamma"},
    {"OptionWithoutValue", {"whitepoint", "--illuminant"}, 2, "--illuminant needs a value"},
    {"FlagWithValue", {"observers", "--csv=yes"}, 2, "--csv takes no value"},
    {"OptionOfAnotherCommand", {"observers", "--pitch", "10"}, 2, "--pitch does not apply to 'observers'"},
    {"PercentOutsideXyz", With(kWp, {"--illuminant", "D65", "--percent"}), 2, "--percent does not apply"},
    {"StrayArgument", {"observers", "extra"}, 2, "unexpected argument 'extra'"},
    {"XyzWithoutFile", {"xyz", "--observer", "1931", "--illuminant", "D65"}, 2, "xyz needs a FILE"},
    {"XyzWithTwoFiles", {"xyz", "a.csv", "b.csv", "--observer", "1931", "--illuminant", "D65"}, 2, "one FILE"},
    {"NoObserver", {"weights", "--illuminant", "D65"}, 2, "needs --observer, --observer-id or --observer-file"},
    {"NoIlluminant", kWp, 2, "needs --illuminant"},
    {"ObserverTwoIsAmbiguous", {"weights", "--observer", "2", "--illuminant", "D65"}, 2, "ambiguous"},
    {"ObserverTenIsAmbiguous", {"weights", "--observer", "10", "--illuminant", "D65"}, 2, "ambiguous"},
    {"BothObserverForms", With(kWp, {"--observer-id", "1", "--illuminant", "D65"}), 2, "not both"},
    {"ObserverIdNotANumber", {"weights", "--observer-id", "one", "--illuminant", "D65"}, 2, "16-bit whole number"},
    {"ObserverIdBeyond16Bits", {"weights", "--observer-id", "65537", "--illuminant", "4"}, 2, "16-bit whole number"},
    {"IlluminantIdBeyond16Bits", With(kWp, {"--illuminant", "65540"}), 2, "16-bit whole number"},
    {"WeightsAtPitchTwo", With(kWp, {"--illuminant", "D65", "--pitch", "2"}), 2, "must be 10, 5 or 1"},
    {"XyzAtPitchAutoOfAnotherCommand", With(kWp, {"--illuminant", "D65", "--pitch", "auto"}), 2,
     "--pitch takes a whole number of nm, got 'auto'"},
    {"UnknownBandpass", {"xyz", kSample, "--observer", "1931", "--illuminant", "D65", "--bandpass", "none"}, 2,
     "--bandpass takes corrected, uncorrected or stearns"},
    {"BandpassOfWhitepoint", With(kWp, {"--illuminant", "D65", "--bandpass", "stearns"}), 2,
     "--bandpass does not apply to 'whitepoint'"},
    {"NegativeUncertainty", {"xyz", kSample, "--observer", "1931", "--illuminant", "D65", "--uncertainty", "-1"}, 2,
     "--uncertainty takes a FILE, or a value of 0 or more"},
    {"UncertaintyPercentNotANumber",
     {"xyz", kSample, "--observer", "1931", "--illuminant", "D65", "--uncertainty-correlated", "x%"}, 2,
     "--uncertainty-correlated takes a value of 0 or more"},
    {"UncertaintyOfWhitepoint", With(kWp, {"--illuminant", "D65", "--uncertainty", "1%"}), 2,
     "--uncertainty does not apply to 'whitepoint'"},

    {"PitchNotANumber", {"illuminants", "--pitch", "ten"}, 2, "--pitch takes a whole number"},
    {"PitchZero", {"illuminants", "--pitch", "0"}, 2, "--pitch takes a whole number"},
    {"MaxInputNotASize", With(kWp, {"--illuminant", "D65", "--max-input", "2X"}), 2, "--max-input takes a size"},
    {"MaxInputBeyondBytes", With(kWp, {"--illuminant", "D65", "--max-input", "99999999999T"}), 2,
     "--max-input takes a size"},
    {"MaxInputOfAnotherCommand", {"observers", "--max-input", "1G"}, 2, "--max-input does not apply to 'observers'"},
    {"OptionsEndedBeforeAnOption", {"observers", "--", "--csv"}, 2, "unexpected argument '--csv'"},
    {"HelpOfAnUnknownCommand", {"convert", "--help"}, 2, "unknown command 'convert'"},
    // The library has nothing for the request: exit 1, a name it does not
    // know as an id it has nothing under.
    {"UnknownObserverName", {"weights", "--observer", "1932", "--illuminant", "D65"}, 1, "unknown observer '1932'"},
    {"UnknownIlluminantName", With(kWp, {"--illuminant", "D66"}), 1, "unknown illuminant 'D66'"},
    {"UnknownIlluminantNameOfXyz", {"xyz", kSample, "--observer", "1931", "--illuminant", "D66"}, 1,
     "unknown illuminant 'D66'"},
    {"IlluminantOutsideRange", With(kWp, {"--illuminant", "29"}), 1,
     "no weight set for CIE 1931 2° (id 1) under illuminant 29"},
    {"IlluminantZero", With(kWp, {"--illuminant", "0"}), 1, "no weight set"},
    {"NegativeIlluminant", With(kWp, {"--illuminant", "-1"}), 1, "no weight set"},
    {"UserIlluminantNotStored", With(kWp, {"--illuminant", "40"}), 1, "under user illuminant 40 at pitch 10 nm"},
    {"UserObserverNotStored", {"weights", "--observer-id", "10", "--illuminant", "D65"}, 1,
     "no weight set for user observer 10"},
    {"ObserverOutsideRange", {"weights", "--observer-id", "3", "--illuminant", "D65"}, 1,
     "no weight set for observer 3"},
    {"TablesOnlyAtPitchOne", With(kWp, {"--illuminant", "LED-V1", "--pitch", "1"}), 1,
     "under LED-V1 (id 27) at pitch 1 nm"},
    {"LampOnlyAtPitchTen", With(kWp, {"--illuminant", "14", "--pitch", "1"}), 1,
     "three-band lamp (id 14) at pitch 1 nm"},
    {"F12AtPitchTen", With(kWp, {"--illuminant", "F12"}), 1, "F12 weights at pitch 1 only"},
    {"XyzUnderUnknownIlluminant", {"xyz", kSample, "--observer", "1931", "--illuminant", "33"}, 1, "no weight set"},
    // The results cannot be written: exit 3.
    {"OutputInAMissingFolder",
     {"xyz", kSample, "--observer", "1931", "--illuminant", "D65", "--output", "/nonexistent/out.csv"}, 3,
     "cannot write /nonexistent/out.csv: No such file or directory"},
};

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, ExitsWithTheMessage) {
    const Refusal& r = GetParam();
    const Output run = Tristim(r.args);
    EXPECT_EQ(run.code, r.code) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("usage: tristim") != std::string::npos, r.code == 2) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, Refused, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// "--" ends the options: a file named like an option is read as a file.
TEST(Help, DoubleDashEndsTheOptions) {
    const std::string path = WriteFixture("--csv", ReadAll(kSample));
    const Output table = Tristim({"xyz", "--observer", "1931", "--illuminant", "D65", "--", path});
    const Output plain = Tristim({"xyz", kSample, "--observer", "1931", "--illuminant", "D65"});
    ASSERT_EQ(table.code, 0) << table.err;
    EXPECT_NE(table.out.find("# observer"), std::string::npos) << "read as --csv";
    const auto rows = [](const std::string& out) { return out.substr(out.find("\nsample ")); };
    EXPECT_EQ(rows(table.out), rows(plain.out));
}

// A command's help: its own usage line and the options it takes, none of
// another command's.
TEST(Help, OfACommandIsItsUsageAndOptions) {
    struct Case {
        const char* command;
        const char* has;
        const char* lacks;
    };
    for (const Case& c : {Case{"xyz", "--interpolation M", "--version"}, Case{"cmf", "--pitch", "--illuminant-file"},
                          Case{"observers", "Exit status", "--csv"}, Case{"spectrum", "--illuminant NAME", "--percent"}}) {
        const Output run = Tristim({c.command, "--help"});
        EXPECT_EQ(run.code, 0) << c.command;
        EXPECT_EQ(run.out.rfind("usage: tristim " + std::string(c.command), 0), 0u) << run.out;
        EXPECT_EQ(run.out.find("usage:", 1), std::string::npos) << c.command << ": another command's usage";
        EXPECT_NE(run.out.find(c.has), std::string::npos) << c.command << ": " << c.has;
        EXPECT_EQ(run.out.find(c.lacks), std::string::npos) << c.command << ": " << c.lacks;
    }
}

TEST(Help, VersionIsThatOfTheHeader) {
    const Output run = Tristim({"--version"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "tristim " + std::to_string(TRISTIM_VERSION_MAJOR) + "." + std::to_string(TRISTIM_VERSION_MINOR) +
                           "." + std::to_string(TRISTIM_VERSION_RELEASE) + "\n");
}

TEST(Help, DescribesTheFileRulesAndExitsZero) {
    const Output run = Tristim({"--help"});
    EXPECT_EQ(run.code, 0);
    for (const char* text : {"usage: tristim", "nearest measured value", "Sprague", "--observer-id",
                             "Exit status"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

// ---- Listings, weights and white points -------------------------------------------

// Rows of a listing: the lines that do not start with '#', split into words,
// without the column header.
std::vector<std::vector<std::string>> ListingRows(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : Lines(out))
        if (!line.empty() && line[0] != '#') rows.push_back(Words(line));
    if (!rows.empty()) rows.erase(rows.begin());
    return rows;
}

TEST(Listing, ObserversAppearOncePerRegistration) {
    const Output run = Tristim({"observers"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::vector<std::string>> expected = {
        {"0", "1", "40001", "CIE", "1931", "2°"},
        {"1", "1", "40001", "CIE", "1931", "2°"},
        {"2", "2", "40002", "CIE", "1964", "10°"},
        {"3", "2", "40002", "CIE", "1964", "10°"},
    };
    EXPECT_EQ(ListingRows(run.out), expected);
    EXPECT_NE(run.out.find("4 items, one per registration"), std::string::npos);
}

TEST(Listing, CapabilityListFollowsThePitch) {
    struct Case {
        int pitch;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {10, {1, 20, 21, 22, 23, 24, 25, 2, 3, 12, 4, 13, 5, 6, 7, 8, 9, 10, 11, 15, 16, 26, 14, 27, 28, 17, 19, 18}},
        {1, {1, 2, 3, 12, 4, 13, 5, 6, 7, 8, 9, 10, 11, 17, 19, 18}},
        {5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        const Output run = Tristim({"illuminants", "--pitch", std::to_string(c.pitch)});
        ASSERT_EQ(run.code, 0) << run.err;
        std::vector<int> ids;
        for (const std::vector<std::string>& row : ListingRows(run.out)) {
            ids.push_back(std::atoi(row.at(1).c_str()));
            EXPECT_EQ(std::atoi(row.at(2).c_str()), ids.back() + 40100);
        }
        EXPECT_EQ(ids, c.ids);
    }
    // White points at the listed pitch: the published ones of D65 at 10 nm;
    // then the CCT and Duv of the spectrum (CIE 15: D65 is about 6504 K).
    const Output ten = Tristim({"illuminants"});
    const std::vector<std::string> d65 = {"10",       "4",       "40104",   "D65",      "95.0470",  "100.0000",
                                          "108.8830", "94.8110", "100.0000", "107.3040", "6504",     "0.00320"};
    EXPECT_EQ(ListingRows(ten.out).at(10), d65);
    EXPECT_NE(ten.out.find("three-band lamp (id 11)"), std::string::npos);
    EXPECT_NE(Tristim({"illuminants", "--pitch", "1"}).out.find(" F12 "), std::string::npos);
}

// The weights the program prints for the nine ASTM E308 illuminants under both
// observers are the published three-decimal factors, row for row.
struct AstmTable {
    const char* illuminant;
    const char* observer;  // program name
    const char* file_observer;
};

class PublishedWeights : public ::testing::TestWithParam<AstmTable> {};

TEST_P(PublishedWeights, AreThoseOfTheAstmTable) {
    const AstmTable& t = GetParam();
    const host::PublishedCsv astm =
        host::ReadPublishedCsv(std::string("astm/e308_10nm_") + t.illuminant + "_" + t.file_observer + ".csv");
    const Output run = Tristim({"weights", "--observer", t.observer, "--illuminant", t.illuminant, "--csv"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 44u);
    EXPECT_EQ(lines[0], "nm,x,y,z");
    for (size_t i = 0; i < 43; ++i) {
        const std::vector<std::string> cells = Split(lines[i + 1], ',');
        ASSERT_EQ(cells.size(), 4u);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(std::strtod(cells[c].c_str(), nullptr), astm.At(i, c)) << lines[i + 1];
    }
}

const AstmTable kAstmTables[] = {
    {"A", "1931", "2"},   {"C", "1931", "2"},   {"D50", "1931", "2"}, {"D55", "1931", "2"},  {"D65", "1931", "2"},
    {"D75", "1931", "2"}, {"F2", "1931", "2"},  {"F7", "1931", "2"},  {"F11", "1931", "2"},  {"A", "10deg", "10"},
    {"C", "10deg", "10"}, {"D50", "10deg", "10"}, {"D55", "10deg", "10"}, {"D65", "10deg", "10"},
    {"D75", "10deg", "10"}, {"F2", "10deg", "10"}, {"F7", "10deg", "10"}, {"F11", "10deg", "10"},
};

INSTANTIATE_TEST_SUITE_P(E308, PublishedWeights, ::testing::ValuesIn(kAstmTables), [](const auto& info) {
    return std::string(info.param.illuminant) + "_" + info.param.file_observer;
});

TEST(Weights, OneNanometreSetsRunFrom360To780AndSumTo100) {
    const Output run = Tristim({"weights", "--observer", "1964", "--illuminant", "A", "--pitch", "1", "--csv"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 422u);
    double y = 0;
    for (size_t i = 0; i < 421; ++i) {
        const std::vector<std::string> cells = Split(lines[i + 1], ',');
        EXPECT_EQ(cells.at(0), std::to_string(360 + i));
        y += std::strtod(cells.at(2).c_str(), nullptr);
    }
    EXPECT_NEAR(y, 100.0, 1e-9);
    const Output table = Tristim({"weights", "--observer", "1964", "--illuminant", "A", "--pitch", "1"});
    EXPECT_NE(table.out.find("# weights    pitch 1 nm: 421 values per channel, 360-780 nm"), std::string::npos);
}

TEST(WhitePoint, NamesTheConditionsOfIdEleven) {
    const Output lamp = Tristim({"whitepoint", "--observer", "2deg", "--illuminant", "11"});
    EXPECT_EQ(lamp.out, "# CIE 1931 2° (id 1) under three-band lamp (id 11) at pitch 10 nm\n"
                        "X 104.3370  Y 100.0000  Z 38.2000  x 0.43019  y 0.41231\n");
    const Output f12 = Tristim({"whitepoint", "--observer", "2deg", "--illuminant", "f12", "--pitch", "1"});
    EXPECT_EQ(f12.code, 0) << f12.err;
    EXPECT_EQ(Lines(f12.out).at(0), "# CIE 1931 2° (id 1) under F12 (id 11) at pitch 1 nm");
}

// ---- The user's light source ---------------------------------------------------------

// Light sources unlike any lamp, given with --illuminant-file: power only in
// the violet, a faint source in absolute units, and a violet one measured
// with a dark reading taken off, slightly negative from 400 nm on. Each
// gives the XYZ of a reflectance R formed here from the CIE 1 nm table,
// X = 100 sum(R S x) / sum(S y) over 360-780 nm (likewise Y and Z), and
// L*a*b* relative to the same sums for R = 1. R is a quadratic: the 10 nm
// weights (ASTM E2022) interpolate R from its 10 nm values with Lagrange
// polynomials, which reproduce a quadratic, so pitch 10 gives the same sums
// as pitch 1.
struct LightSource {
    const char* name;
    double (*power)(int nm);
    const char* note;  // the note the run prints, or null for none
};

const LightSource kUnusualSources[] = {
    {"Violet", [](int nm) { return nm < 400 ? 1.0 : 0.0; }, nullptr},
    {"Dim", [](int nm) { return 1e-9 * (1 + (nm - 360) / 420.0); }, nullptr},
    {"PartlyNegative", [](int nm) { return nm < 400 ? 1.0 : -1e-5; },
     "light source: negative at 381 of 421 wavelengths, the first at 400 nm"},
};

double Quadratic(int nm) {
    const double t = (nm - 570) / 210.0;
    return 0.5 + 0.3 * t - 0.15 * t * t;
}

// A file of one column of values at 1 nm from 360 to 780 nm.
std::string OneNmFile(const std::string& column, double (*value)(int nm)) {
    std::string text = "nm," + column + "\n";
    for (int nm = 360; nm <= 780; ++nm) {
        char row[64];
        std::snprintf(row, sizeof row, "%d,%.17g\n", nm, value(nm));
        text += row;
    }
    return text;
}

class UnusualLightSource : public ::testing::TestWithParam<LightSource> {};

TEST_P(UnusualLightSource, GivesTheXyzOfTheOneNanometreSums) {
    const LightSource& s = GetParam();
    const host::PublishedCsv cmf = host::ReadPublishedCsv("cie/cmf_1931_2deg_1nm.csv");
    ASSERT_EQ(cmf.rows.size(), 421u);
    double norm = 0, xyz[3] = {0, 0, 0}, white[3] = {0, 0, 0}, scale[3] = {0, 0, 0};
    for (int k = 0; k < 421; ++k) norm += s.power(360 + k) * cmf.At(k, 2);
    for (int k = 0; k < 421; ++k)
        for (int c = 0; c < 3; ++c) {
            const double term = 100 * s.power(360 + k) * cmf.At(k, c + 1) / norm;
            white[c] += term;
            xyz[c] += Quadratic(360 + k) * term;
            scale[c] += std::fabs(term);
        }
    double lab[3];
    ReferenceLab(xyz, white, lab);

    const std::string source = WriteFixture(std::string(s.name) + ".csv", OneNmFile("power", s.power));
    const std::string samples = WriteFixture("quadratic.csv", OneNmFile("quadratic", Quadratic));
    for (int pitch : {10, 1}) {
        SCOPED_TRACE(pitch);
        const Output run = Tristim({"xyz", samples, "--observer", "1931", "--illuminant-file", source, "--pitch",
                                    std::to_string(pitch), "--csv", "--verbose"});
        if (run.code != 0) {
            ADD_FAILURE() << "exit " << run.code << ": " << run.err;
            continue;
        }
        const std::vector<Result> results = ParseResults(run.out);
        ASSERT_EQ(results.size(), 1u);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(results[0].v[c], xyz[c], 1e-9 * scale[c]) << "channel " << c;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(results[0].v[5 + c], lab[c], 1e-6) << "L*a*b* " << c;
        const std::string method = "tristim: note: weights: the " + std::to_string(pitch) + " nm weight sets (--pitch " +
                                   std::to_string(pitch) + ")\n";
        EXPECT_EQ(run.err.substr(0, method.size()), method);
        if (s.note != nullptr) EXPECT_NE(run.err.find(s.note), std::string::npos) << run.err;
        else EXPECT_EQ(run.err, method);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusualLightSource, ::testing::ValuesIn(kUnusualSources),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The host around the numbers ----------------------------------------------------

// Initialize leaves the environment's locale in force; under a locale with a
// decimal comma the output must not change (nor the reading of the file).
TEST(Host, OutputDoesNotDependOnTheLocale) {
    const std::string locales = (Scratch::Dir() / "locales").string();
    std::filesystem::create_directories(locales);
    const std::string command = "localedef -i de_DE -f UTF-8 " + locales + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 here";
    // Asked of a separate process: newlocale with LOCPATH leaks inside glibc.
    RunOptions german_run;
    german_run.env = {"LC_ALL=de_DE.UTF-8", "LOCPATH=" + locales};
    const Output probe = RunProgram("/usr/bin/locale", {"decimal_point"}, german_run);
    if (probe.code != 0 || probe.out != ",\n") GTEST_SKIP() << "de_DE.UTF-8 does not load: " << probe.out << probe.err;

    RunOptions c_run;
    c_run.env = {"LC_ALL=C"};
    for (const std::vector<std::string>& args : {XyzArgs(kSample, 10, {}), XyzArgs(kSample, 1)}) {
        const Output a = Tristim(args, c_run), b = Tristim(args, german_run);
        ASSERT_EQ(a.code, 0) << a.err;
        EXPECT_EQ(b.out, a.out);
    }
}

// Programs started together, each with its Initialize and queries: every run
// must give the output of a run on its own.
TEST(Host, RunsStartedTogetherAgreeWithARunAlone) {
    const std::vector<std::vector<std::string>> commands = {
        {"illuminants", "--pitch", "1"},
        XyzArgs(kSample, 1),
        {"weights", "--observer", "1964", "--illuminant", "C", "--pitch", "1", "--csv"},
        XyzArgs(kSample, 10),
    };
    std::vector<std::string> alone;
    for (const auto& command : commands) alone.push_back(Tristim(command).out);
    std::vector<Started> started;
    for (size_t i = 0; i < 48; ++i) started.push_back(StartProgram(TRISTIM_CLI, commands[i % commands.size()]));
    for (size_t i = 0; i < started.size(); ++i) {
        const Output run = WaitProgram(started[i]);
        EXPECT_EQ(run.code, 0) << "run " << i << ": " << run.err;
        EXPECT_EQ(run.out, alone[i % commands.size()]) << "run " << i;
    }
}

TEST(Host, FailedWriteIsNotSuccess) {
    RunOptions full;
    full.stdout_path = "/dev/full";
    const Output run = Tristim({"observers"}, full);
    EXPECT_EQ(run.code, 3);
    EXPECT_NE(run.err.find("writing the output failed"), std::string::npos) << run.err;
}

// ---- Other processes of the user ----------------------------------------------------

// A block of the user's, named for this test process, removed at the end
// (the library never removes one).
struct NamedBlock {
    std::string name = "tests-" + std::to_string(getpid());
    std::string Setting() const { return "TRISTIM_SHARED_BLOCK=" + name; }
    ~NamedBlock() { shm_unlink(("/tristim-u" + std::to_string(geteuid()) + "-v" + std::to_string(tristim::block::kSharedBlockVersion) + "-" + name).c_str()); }
};

// The pitch mover (pitch_mover.c) on a block. Its standard output is a FIFO,
// so the constructor returns once the mover has printed its first line.
class Peer {
  public:
    Peer(const std::string& mode, const NamedBlock& block) {
        static int peers = 0;
        const std::string fifo = (Scratch::Dir() / ("peer" + std::to_string(++peers))).string();
        if (mkfifo(fifo.c_str(), 0600) != 0) std::abort();
        RunOptions options;
        options.env = {block.Setting()};
        options.stdout_path = fifo;
        started_ = StartProgram(TRISTIM_PITCH_MOVER, Words(mode), options);
        out_ = std::fopen(fifo.c_str(), "r");  // returns once the mover has opened its end
        if (out_ == nullptr) std::abort();
        first_line_ = Line();
    }
    ~Peer() {
        if (out_ != nullptr) Stop();
    }
    const std::string& first_line() const { return first_line_; }

    // Waits for the mover to end by itself, or ends it (SIGTERM): its exit
    // status and the lines it printed after the first.
    Output Wait() { return Finish(); }
    Output Stop() {
        kill(started_.pid, SIGTERM);
        return Finish();
    }

  private:
    std::string Line() {
        char line[256];
        if (std::fgets(line, sizeof line, out_) == nullptr) return "";
        std::string text = line;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    Output Finish() {
        Output output;
        for (std::string line; !(line = Line()).empty();) output.out += line + "\n";
        const Output ended = WaitProgram(started_);
        std::fclose(out_);
        out_ = nullptr;
        output.code = ended.code;
        output.err = ended.err;
        return output;
    }
    Started started_;
    std::FILE* out_ = nullptr;
    std::string first_line_;
};

// The runs of the program most exposed to a pitch moved under it: with a
// light source of the user's (its sets derived by SetIlluminant) and with a
// CIE 2015 observer (stored, then Initialize), both at pitch 10, where a
// query answered at pitch 1 hands out the other set and white point.
std::vector<std::vector<std::string>> UserDataRuns() {
    const std::string source =
        WriteFixture("ramp.csv", OneNmFile("power", [](int nm) { return 1 + (nm - 360) / 420.0; }));
    return {{"xyz", kSample, "--observer", "1931", "--illuminant-file", source, "--pitch", "10", "--csv"},
            {"xyz", kSample, "--observer", "2015-2", "--illuminant", "D65", "--pitch", "10", "--csv"}};
}

// Another process of the user moves the pitch of its block as fast as it
// can. The program, given that block, uses a pitch of its own: every run
// prints what a run without the mover prints.
TEST(Host, AnotherProcessMovingThePitchChangesNoResult) {
    const NamedBlock block;
    RunOptions in_block;
    in_block.env = {block.Setting()};
    const std::vector<std::vector<std::string>> runs = UserDataRuns();
    std::vector<std::string> alone;
    for (const std::vector<std::string>& args : runs) {
        const Output run = Tristim(args, in_block);
        ASSERT_EQ(run.code, 0) << run.err;
        alone.push_back(run.out);
    }

    Peer mover("move", block);
    ASSERT_EQ(mover.first_line(), "moving");
    {  // The block is the one the program would share: a process on it sees the pitch move.
        Peer watcher("watch 100000000", block);
        ASSERT_EQ(watcher.first_line(), "watching");
        EXPECT_EQ(watcher.Wait().out.compare(0, 9, "moved to "), 0);
    }
    for (size_t r = 0; r < runs.size(); ++r) {
        SCOPED_TRACE(runs[r][2] + " " + runs[r][3] + " " + runs[r][4]);
        int wrong = 0, refused = 0;
        std::string first_fault;
        for (int i = 0; i < 30; ++i) {
            const Output run = Tristim(runs[r], in_block);
            refused += run.code != 0;
            wrong += run.code == 0 && run.out != alone[r];
            if (first_fault.empty() && (run.code != 0 || run.out != alone[r]))
                first_fault = run.err + run.out.substr(0, run.out.find('\n', run.out.find('\n') + 1));
        }
        EXPECT_EQ(wrong, 0) << first_fault;
        EXPECT_EQ(refused, 0) << first_fault;
    }
    EXPECT_EQ(mover.Stop().code, 128 + SIGTERM);  // it was still moving the pitch
}

// Initialize and the queries set pitches 10 and 1: none may reach another
// process of the user, here one that watches the pitch of the block the
// program is given until it is stopped.
TEST(Host, SetsNoPitchOfAnotherProcess) {
    const NamedBlock block;
    RunOptions in_block;
    in_block.env = {block.Setting()};
    Peer watcher("watch", block);
    ASSERT_EQ(watcher.first_line(), "watching");
    std::vector<std::vector<std::string>> runs = UserDataRuns();
    runs.push_back(XyzArgs(kSample, 1));
    runs.push_back({"cmf", "--observer", "1931", "--pitch", "5"});
    for (const std::vector<std::string>& args : runs) {
        const Output run = Tristim(args, in_block);
        EXPECT_EQ(run.code, 0) << run.err;
    }
    const Output watched = watcher.Stop();
    EXPECT_EQ(watched.out, "");
    EXPECT_EQ(watched.code, 128 + SIGTERM);  // still watching: it never read another pitch
}

}  // namespace
}  // namespace tristim::testing
