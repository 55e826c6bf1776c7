// Tests of the values the tristim program is given: every option value is
// checked (an empty one is refused, never taken for "not given"), a second
// light source is weighted as the first is, no run prints inf or NaN with
// exit 0, and the CCT serves its whole range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli_output.h"
#include "run_program.h"
#include "tests/support/published_csv.h"

namespace tristim::testing {
namespace {

Output Tristim(const std::vector<std::string>& args) { return RunProgram(TRISTIM_CLI, args); }

// Reflectance spectra in percent every 10 nm from 400 to 700 nm, a sample
// per row ("std", "a", "b", or the first of them); sample big_at has the
// value big at 400 nm where one is given.
std::string Batch(const std::string& big = "", int big_at = 1, int samples = 3) {
    std::string csv = "id,name";
    for (int nm = 400; nm <= 700; nm += 10) csv += "," + std::to_string(nm) + "nm";
    csv += "\n";
    const char* names[] = {"std", "a", "b"};
    for (int s = 0; s < samples; ++s) {
        csv += std::to_string(s + 1) + "," + names[s];
        for (int nm = 400; nm <= 700; nm += 10) {
            char cell[32];
            std::snprintf(cell, sizeof cell, ",%.4f", 30 + 20 * std::sin(nm / 50.0 + s));
            csv += s == big_at && nm == 400 && !big.empty() ? "," + big : cell;
        }
        csv += "\n";
    }
    return csv;
}

// One light source, nm and a value, every 10 nm from 380 to 780 nm.
std::string FlatSource(const char* value) {
    std::string csv = "nm,lamp\n";
    for (int nm = 380; nm <= 780; nm += 10) csv += std::to_string(nm) + "," + value + "\n";
    return csv;
}

// ---- Refusals ------------------------------------------------------------------

struct Refusal {
    const char* name;
    std::vector<std::string> args;  // "@" the fixture, "@u" the second one
    std::string fixture;
    int code;
    const char* word;               // the message must hold it
    std::string second = "";        // a second fixture (an uncertainty or light-source file)
};

const std::vector<std::string> kXyz = {"xyz", "@", "--observer", "1931", "--illuminant", "D65", "--percent"};

std::vector<std::string> Xyz(std::vector<std::string> more) {
    std::vector<std::string> args = kXyz;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

const Refusal kRefusals[] = {
    // An empty value, in both forms: a QC script's unset $TOL passes nothing.
    {"EmptyTolerance", Xyz({"--reference", "std", "--tolerance", ""}), Batch(), 2, "--tolerance"},
    {"EmptyToleranceJoined", Xyz({"--reference", "std", "--tolerance="}), Batch(), 2, "--tolerance"},
    {"BlankTolerance", Xyz({"--reference", "std", "--tolerance", " "}), Batch(), 2, "--tolerance"},
    {"EmptyReference", Xyz({"--reference", ""}), Batch(), 2, "--reference"},
    {"EmptyReferenceFile", Xyz({"--reference-file", ""}), Batch(), 2, "--reference-file"},
    {"EmptyReferenceLab", Xyz({"--reference-lab="}), Batch(), 2, "--reference-lab"},
    {"EmptyUncertainty", Xyz({"--uncertainty", ""}), Batch(), 2, "--uncertainty"},
    {"EmptyUncertaintyCorrelated", Xyz({"--uncertainty-correlated", ""}), Batch(), 2, "--uncertainty-correlated"},
    {"EmptyAlsoUnder", Xyz({"--reference", "std", "--also-under", ""}), Batch(), 2, "--also-under"},
    {"EmptyPitch", Xyz({"--pitch", ""}), Batch(), 2, "--pitch"},
    {"EmptyMaxInput", Xyz({"--max-input", ""}), Batch(), 2, "--max-input"},
    {"EmptyOutput", Xyz({"--output", ""}), Batch(), 2, "--output"},
    {"EmptyInterpolation", Xyz({"--interpolation", ""}), Batch(), 2, "--interpolation"},
    {"EmptyBandpass", Xyz({"--bandpass", ""}), Batch(), 2, "--bandpass"},
    {"EmptyDe94", Xyz({"--reference", "std", "--de94", ""}), Batch(), 2, "--de94"},
    {"EmptyDe00", Xyz({"--reference", "std", "--de00", ""}), Batch(), 2, "--de00"},
    {"EmptyCmc", Xyz({"--reference", "std", "--cmc", ""}), Batch(), 2, "--cmc"},
    {"EmptyFormula", Xyz({"--reference", "std", "--tolerance", "1", "--formula", ""}), Batch(), 2, "--formula"},
    {"EmptyObserver", {"xyz", "@", "--observer", "", "--illuminant", "D65"}, Batch(), 2, "--observer"},
    {"EmptyObserverId", {"xyz", "@", "--observer-id", "", "--illuminant", "D65"}, Batch(), 2, "--observer-id"},
    {"EmptyObserverFile", {"xyz", "@", "--observer-file", "", "--illuminant", "D65"}, Batch(), 2, "--observer-file"},
    {"EmptyIlluminant", {"xyz", "@", "--observer", "1931", "--illuminant", ""}, Batch(), 2, "--illuminant"},
    {"EmptyIlluminantFile", {"xyz", "@", "--observer", "1931", "--illuminant-file", ""}, Batch(), 2,
     "--illuminant-file"},
    {"EmptyIlluminantsPitch", {"illuminants", "--pitch", ""}, "", 2, "--pitch"},
    {"EmptySourceIlluminant", {"source", "--illuminant", ""}, "", 2, "--illuminant"},

    // --also-under: names and ids as --illuminant takes them, with its refusals.
    {"AlsoUnderZero", Xyz({"--reference", "std", "--also-under", "0"}), Batch(), 1, "illuminant 0"},
    {"AlsoUnderUnknown", Xyz({"--reference", "std", "--also-under", "Q9"}), Batch(), 1, "unknown illuminant"},
    {"AlsoUnderF12AtPitch10", Xyz({"--reference", "std", "--also-under", "F12", "--pitch", "10"}), Batch(), 1,
     "F12 weights at pitch 1 only"},
    {"AlsoUnderTablesOnlyAtPitch1", Xyz({"--reference", "std", "--also-under", "14", "--pitch", "1"}), Batch(), 1,
     "no weight set"},
    {"AlsoUnderNoCommonPitch",
     {"xyz", "@", "--observer", "1931", "--illuminant", "F12", "--percent", "--reference", "std", "--also-under",
      "LED-B1"},
     Batch(), 1, "no pitch has weights for both"},

    // Values whose results would leave the range of a double.
    {"ReferenceLabHuge", Xyz({"--reference-lab", "1e308,1e308,1e308"}), Batch(), 2, "--reference-lab"},
    {"ReferenceLabNegativeL", Xyz({"--reference-lab", "-1,0,0"}), Batch(), 2, "--reference-lab"},
    {"UncertaintyHuge", Xyz({"--uncertainty", "1e300"}), Batch(), 2, "--uncertainty takes"},
    {"UncertaintyCorrelatedHuge", Xyz({"--uncertainty-correlated", "1e300"}), Batch(), 2,
     "--uncertainty-correlated takes"},
    {"UncertaintyAbove100Percent", Xyz({"--uncertainty", "101%"}), Batch(), 2, "--uncertainty takes"},
    {"UncertaintyCorrelatedAbove100Percent", Xyz({"--uncertainty-correlated", "101%"}), Batch(), 2,
     "--uncertainty-correlated takes"},
    {"UncertaintyFileHuge", Xyz({"--uncertainty", "@u"}), Batch(), 2, "expected a standard uncertainty (0 or more, at most 100)",
     Batch("1e300")},
    {"HugeValueAgainstAStandard", Xyz({"--reference", "std"}), Batch("1e200"), 2, "the value 1e+200"},
    {"HugeValueAgainstLab", Xyz({"--reference-lab", "50,0,0"}), Batch("1e200"), 2, "the value 1e+200"},
    {"HugeValueWithUncertainty", Xyz({"--uncertainty", "1%"}), Batch("1e200"), 2, "the value 1e+200"},
    {"HugeValueWithCorrelatedUncertainty", Xyz({"--uncertainty-correlated", "1%"}), Batch("1e200"), 2,
     "the value 1e+200"},
    {"De00WeightTiny", Xyz({"--reference", "std", "--de00", "1e-308:1:1"}), Batch(), 2, "--de00"},
    {"De00WeightHuge", Xyz({"--reference", "std", "--de00", "1:1e300:1"}), Batch(), 2, "--de00"},
    {"CmcWeightTiny", Xyz({"--reference", "std", "--cmc", "1e-308:1"}), Batch(), 2, "--cmc"},
    // A huge standard is the cause, not the first sample compared with it.
    {"HugeStandardOfTheFile", Xyz({"--reference", "b"}), Batch("1e200", 2), 2,
     "line 4, column 3: the value 1e+200"},
    {"HugeStandardOfAnotherFile", Xyz({"--reference-file", "@u"}), Batch(), 2,
     "-2.csv: line 2, column 3: the value 1e+200", Batch("1e200", 0, 1)},
    {"IlluminantFileHuge", {"xyz", "@", "--observer", "1931", "--illuminant-file", "@u", "--percent"}, Batch(), 2,
     "1e+308", FlatSource("1e308")},
    {"IlluminantFileDenormal", {"xyz", "@", "--observer", "1931", "--illuminant-file", "@u", "--percent"}, Batch(),
     2, "5e-324", FlatSource("4.9e-324")},
    {"SourceDenormal", {"source", "@"}, FlatSource("4.9e-324"), 2, "5e-324"},
    {"SourceHuge", {"source", "@", "--json"}, FlatSource("1e308"), 2, "1e+308"},
};

class ValueRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(ValueRefused, ExitsWithTheMessageAndNoResults) {
    const Refusal& r = GetParam();
    const std::string path = r.fixture.empty() ? "" : WriteFixture(std::string(r.name) + ".csv", r.fixture);
    const std::string second = r.second.empty() ? "" : WriteFixture(std::string(r.name) + "-2.csv", r.second);
    std::vector<std::string> args;
    for (const std::string& a : r.args) args.push_back(a == "@" ? path : a == "@u" ? second : a);
    const Output run = Tristim(args);
    EXPECT_EQ(run.code, r.code) << run.err;
    EXPECT_NE(run.err.find(r.word), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueRefused, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& p) { return std::string(p.param.name); });

// ---- A second light source ------------------------------------------------------

// The cells of "xyz --csv" by column name, one map per sample.
std::vector<std::vector<std::string>> CsvCells(const std::string& csv, std::vector<std::string>* head) {
    const std::vector<std::string> lines = Lines(csv);
    std::vector<std::vector<std::string>> rows;
    if (lines.empty()) return rows;
    *head = Split(lines[0], ',');
    for (size_t i = 1; i < lines.size(); ++i) rows.push_back(Split(lines[i], ','));
    return rows;
}

std::string Cell(const std::vector<std::string>& head, const std::vector<std::string>& row, const std::string& name) {
    for (size_t c = 0; c < head.size() && c < row.size(); ++c)
        if (head[c] == name) return row[c];
    ADD_FAILURE() << "no column " << name;
    return "";
}

// F12 has weights at 1 nm only (id 11 at 10 nm is another lamp): 10 nm data
// with --also-under F12 goes to 1 nm as a whole, with a note, and its F12
// columns are those of --illuminant F12, its D65 ones those of D65 at 1 nm.
TEST(AlsoUnder, F12MovesTheWholeRunTo1nm) {
    const std::string file = WriteFixture("also-under.csv", Batch());
    const std::vector<std::string> base = {"xyz", file, "--observer", "1931", "--percent", "--csv"};
    auto run = [&](std::vector<std::string> more) {
        std::vector<std::string> args = base;
        args.insert(args.end(), more.begin(), more.end());
        return Tristim(args);
    };
    const Output both = run({"--illuminant", "D65", "--reference", "std", "--also-under", "F12"});
    ASSERT_EQ(both.code, 0) << both.err;
    EXPECT_NE(both.err.find("the 1 nm weight sets (the data is every 10 nm; --also-under F12: F12's weights are at 1 "
                            "nm, the whole run brought to 1 nm)"),
              std::string::npos)
        << both.err;
    const Output f12 = run({"--illuminant", "F12"}), d65 = run({"--illuminant", "D65", "--pitch", "1"});
    ASSERT_EQ(f12.code, 0) << f12.err;
    ASSERT_EQ(d65.code, 0) << d65.err;
    std::vector<std::string> head, f12_head, d65_head;
    const auto rows = CsvCells(both.out, &head), f12_rows = CsvCells(f12.out, &f12_head),
               d65_rows = CsvCells(d65.out, &d65_head);
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(f12_rows.size(), 3u);
    ASSERT_EQ(d65_rows.size(), 3u);
    for (size_t s = 0; s < rows.size(); ++s) {
        for (const char* lab : {"L*", "a*", "b*"}) {
            EXPECT_EQ(Cell(head, rows[s], std::string(lab) + "@F12"), Cell(f12_head, f12_rows[s], lab)) << s;
            EXPECT_EQ(Cell(head, rows[s], lab), Cell(d65_head, d65_rows[s], lab)) << s;
        }
    }
    // The standard against itself under F12.
    EXPECT_EQ(host::Number(Cell(head, rows[0], "dE00@F12")), 0);
}

// ---- The CCT over its whole range ------------------------------------------------

// Planck's radiator at the ends of the 1000-100,000 K range and just inside
// them (1 nm, 360-780 nm; c2 = 1.4388e-2 m·K, as the program's locus): the
// CCT is the temperature.
TEST(SourceCctRange, OfPlancksRadiatorAtTheEndsIsItsTemperature) {
    const double kelvins[] = {1000, 1001, 99500, 100000};
    std::string csv = "nm,T1000,T1001,T99500,T100000\n";
    for (int nm = 360; nm <= 780; ++nm) {
        csv += std::to_string(nm);
        const double m = nm * 1e-9;
        for (const double k : kelvins) {
            char cell[64];
            std::snprintf(cell, sizeof cell, ",%.17g", 1e-30 / (std::pow(m, 5) * std::expm1(1.4388e-2 / (m * k))));
            csv += cell;
        }
        csv += "\n";
    }
    const Output run = Tristim({"source", WriteFixture("planck-ends.csv", csv), "--csv"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    ASSERT_EQ(Split(lines[0], ',').at(8), "CCT");
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(kelvins[i]);
        const std::vector<std::string> cells = Split(lines[i + 1], ',');
        ASSERT_GT(cells.size(), 9u);
        EXPECT_NEAR(host::Number(cells[8]), kelvins[i], 0.002 * kelvins[i]);
        EXPECT_NEAR(host::Number(cells[9]), 0, 1e-5);  // Duv
    }
    EXPECT_EQ(run.err.find("no CCT"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tristim::testing
