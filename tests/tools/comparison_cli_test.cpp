// tristim xyz against a standard, run as a separate process: the difference
// columns checked against Little CMS on the program's own L*a*b*, the
// forms of the standard against one another, the second light source
// against a run under it, the tolerance's column and exit status, the JSON
// and CGATS forms, and the refusals.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_output.h"
#include "run_program.h"

namespace tristim::testing {
namespace {

Output Tristim(const std::vector<std::string>& args) { return RunProgram(TRISTIM_CLI, args); }

// A batch of reflectance spectra, a sample per row, 380 to 780 nm every 10
// nm: the standard and samples that depart from it by growing amounts.
std::string Batch() {
    const struct {
        const char* id;
        const char* name;
        double tilt, bump;
    } samples[] = {{"1", "standard", 0, 0}, {"2", "close", 0.002, 0.001}, {"3", "near", -0.01, 0.004},
                   {"4", "off", 0.08, -0.03}};
    std::string text = "SAMPLE_ID,SAMPLE_NAME";
    for (int nm = 380; nm <= 780; nm += 10) text += "," + std::to_string(nm);
    text += "\n";
    for (const auto& s : samples) {
        text += std::string(s.id) + "," + s.name;
        for (int nm = 380; nm <= 780; nm += 10) {
            const double x = (nm - 580) / 200.0;
            char cell[32];
            std::snprintf(cell, sizeof cell, ",%.6f", 0.4 + 0.2 * std::sin(nm / 40.0) + s.tilt * x + s.bump * x * x);
            text += cell;
        }
        text += "\n";
    }
    return text;
}

const std::string& BatchFile() {
    static const std::string path = WriteFixture("batch.csv", Batch());
    return path;
}

std::vector<std::string> XyzRun(std::vector<std::string> more, const std::string& illuminant = "D65") {
    std::vector<std::string> args = {"xyz", BatchFile(), "--observer", "1931", "--illuminant", illuminant};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The CSV's rows by column name.
struct Table {
    std::vector<std::string> heads;
    std::vector<std::vector<std::string>> rows;
    double At(size_t row, const std::string& head) const {
        for (size_t c = 0; c < heads.size(); ++c)
            if (heads[c] == head) return std::strtod(rows[row][c].c_str(), nullptr);
        ADD_FAILURE() << "no column " << head;
        return NAN;
    }
    std::string Text(size_t row, const std::string& head) const {
        for (size_t c = 0; c < heads.size(); ++c)
            if (heads[c] == head) return rows[row][c];
        ADD_FAILURE() << "no column " << head;
        return "";
    }
};

Table ReadCsv(const std::string& text) {
    const std::vector<std::string> lines = Lines(text);
    Table t;
    if (lines.empty()) return t;
    t.heads = Split(lines[0], ',');
    for (size_t i = 1; i < lines.size(); ++i) t.rows.push_back(Split(lines[i], ','));
    return t;
}

cmsCIELab LabAt(const Table& t, size_t row, const std::string& suffix = "") {
    return {t.At(row, "L*" + suffix), t.At(row, "a*" + suffix), t.At(row, "b*" + suffix)};
}

// A QC run: the batch against its first sample with a tolerance of ΔE00 1.
// Every difference is Little CMS's on the program's own L*a*b*, the result
// column follows ΔE00, and a failed sample gives exit status 4.
TEST(QcRun, BatchAgainstItsStandardWithATolerance) {
    const Output run = Tristim(XyzRun({"--reference", "standard", "--tolerance", "1", "--csv"}));
    ASSERT_EQ(run.code, 4) << run.err;
    EXPECT_NE(run.err.find("1 of 4 samples beyond the tolerance"), std::string::npos) << run.err;
    const Table t = ReadCsv(run.out);
    ASSERT_EQ(t.rows.size(), 4u);
    EXPECT_EQ(t.heads.size(), 22u);  // id, sample, 8 results, 11 differences, result
    const cmsCIELab standard = LabAt(t, 0);
    const char* expected[] = {"pass", "pass", "pass", "fail"};
    for (size_t s = 0; s < 4; ++s) {
        SCOPED_TRACE(t.rows[s][1]);
        const cmsCIELab sample = LabAt(t, s);
        EXPECT_DOUBLE_EQ(t.At(s, "dL*"), sample.L - standard.L);
        EXPECT_DOUBLE_EQ(t.At(s, "db*"), sample.b - standard.b);
        EXPECT_NEAR(t.At(s, "dE*ab"), cmsDeltaE(&standard, &sample), 1e-12);
        EXPECT_NEAR(t.At(s, "dE00"), cmsCIE2000DeltaE(&standard, &sample, 1, 1, 1), 1e-9);
        EXPECT_NEAR(t.At(s, "dECMC"), cmsCMCdeltaE(&standard, &sample, 2, 1), 1e-9);
        EXPECT_NEAR(t.At(s, "C*ab"), std::hypot(sample.a, sample.b), 1e-12);
        EXPECT_EQ(t.Text(s, "result"), expected[s]);
        EXPECT_EQ(t.At(s, "dE00") <= 1, std::string(expected[s]) == "pass");
    }
    EXPECT_GT(t.At(2, "dE00"), 0.3);  // the near sample is not trivially near
    // A tolerance every sample meets: exit 0. The parameters reach the formulas.
    const Output wide = Tristim(XyzRun({"--reference", "1", "--tolerance", "100", "--de00", "2:1:1", "--cmc", "1:1",
                                     "--formula", "cmc", "--csv"}));
    ASSERT_EQ(wide.code, 0) << wide.err;
    const Table w = ReadCsv(wide.out);
    const cmsCIELab off = LabAt(w, 3);
    EXPECT_NEAR(w.At(3, "dE00"), cmsCIE2000DeltaE(&standard, &off, 2, 1, 1), 1e-9);
    EXPECT_NEAR(w.At(3, "dECMC"), cmsCMCdeltaE(&standard, &off, 1, 1), 1e-9);
}

// A batch big enough to be compared in parts: every sample's differences,
// under both lights, are Little CMS's on its own L*a*b*, and the count of
// failed samples is that of the result column.
TEST(QcRun, BigBatchComparedInParts) {
    constexpr int kSamples = 10007;  // parts of unequal size
    std::string text = "SAMPLE_ID";
    for (int nm = 380; nm <= 780; nm += 10) text += "," + std::to_string(nm);
    text += "\n";
    for (int s = 0; s < kSamples; ++s) {
        text += std::to_string(s + 1);
        for (int nm = 380; nm <= 780; nm += 10) {
            char cell[32];
            std::snprintf(cell, sizeof cell, ",%.5f", 0.5 + 0.3 * std::sin(nm / 50.0 + s * 0.001) + (s % 7) * 0.001);
            text += cell;
        }
        text += "\n";
    }
    const std::string path = WriteFixture("big_batch.csv", text);
    const Output run = Tristim({"xyz", path, "--observer", "1931", "--illuminant", "D65", "--reference", "1",
                                "--also-under", "A", "--tolerance", "2", "--csv"});
    ASSERT_EQ(run.code, 4) << run.err;
    const Table t = ReadCsv(run.out);
    ASSERT_EQ(t.rows.size(), static_cast<size_t>(kSamples));
    const cmsCIELab standard = LabAt(t, 0), standard_a = LabAt(t, 0, "@A");
    size_t failed = 0;
    for (size_t s = 0; s < t.rows.size(); ++s) {
        const cmsCIELab sample = LabAt(t, s), sample_a = LabAt(t, s, "@A");
        const double d65 = cmsCIE2000DeltaE(&standard, &sample, 1, 1, 1);
        const double light_a = cmsCIE2000DeltaE(&standard_a, &sample_a, 1, 1, 1);
        ASSERT_NEAR(t.At(s, "dE00"), d65, 1e-9) << "sample " << s + 1;
        ASSERT_NEAR(t.At(s, "dE00@A"), light_a, 1e-9) << "sample " << s + 1;
        ASSERT_EQ(t.Text(s, "result"), d65 <= 2 && light_a <= 2 ? "pass" : "fail") << "sample " << s + 1;
        failed += t.Text(s, "result") == "fail";
    }
    EXPECT_GT(failed, 0u);
    EXPECT_LT(failed, t.rows.size());
    EXPECT_NE(run.err.find(std::to_string(failed) + " of " + std::to_string(kSamples) + " samples beyond"),
              std::string::npos)
        << run.err;
}

// Results that could not be written are status 3, whatever the samples did.
TEST(QcRun, FailedWriteOutranksAFailedSample) {
    RunOptions full;
    full.stdout_path = "/dev/full";
    const Output run = RunProgram(TRISTIM_CLI, XyzRun({"--reference", "standard", "--tolerance", "1"}), full);
    EXPECT_EQ(run.code, 3) << run.err;
}

// The table: the standard and the formulas named, the result counted.
TEST(QcRun, TableNamesTheStandardFormulasAndResult) {
    const Output run = Tristim(XyzRun({"--reference", "standard", "--tolerance", "1", "--de94", "textiles"}));
    ASSERT_EQ(run.code, 4) << run.err;
    EXPECT_NE(run.out.find("# standard   sample standard of " + BatchFile()), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("dE94 CIE 116, textiles (kL 2, K1 0.048, K2 0.014)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("# result     1 of 4 samples beyond the tolerance"), std::string::npos) << run.out;
    const std::vector<std::string> lines = Lines(run.out);
    const std::vector<std::string> last = Words(lines.back());
    EXPECT_EQ(last[1], "off");
    EXPECT_EQ(last.back(), "fail");
}

// The standard by id, by name, from a file of its own (named, or its only
// sample) and as L*a*b* (the %.17g digits read back exactly) gives the same
// columns.
TEST(Reference, EveryFormOfTheStandardAgrees) {
    const Output by_name = Tristim(XyzRun({"--reference", "standard", "--csv"}));
    ASSERT_EQ(by_name.code, 0) << by_name.err;
    const Table t = ReadCsv(by_name.out);
    const std::string lab = t.rows[0][7] + "," + t.rows[0][8] + "," + t.rows[0][9];
    const std::vector<std::string> lines = Lines(Batch());
    const std::string alone = WriteFixture("standard.csv", lines[0] + "\n" + lines[1] + "\n");
    const std::vector<std::vector<std::string>> forms = {
        {"--reference", "1"}, {"--reference-file", BatchFile() + ":standard"}, {"--reference-file", alone},
        {"--reference-lab", lab}};
    for (const std::vector<std::string>& form : forms) {
        SCOPED_TRACE(form[0] + " " + form[1]);
        std::vector<std::string> more = form;
        more.push_back("--csv");
        const Output run = Tristim(XyzRun(more));
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, by_name.out);
    }
}

// Under a second light source the L*a*b* are those of a run under it, the
// differences Little CMS's of those, and a sample fails when it fails under
// either light.
TEST(Reference, AlsoUnderASecondLightSource) {
    const Output both = Tristim(XyzRun({"--reference", "standard", "--also-under", "A", "--csv"}));
    ASSERT_EQ(both.code, 0) << both.err;
    const Output under_a = Tristim(XyzRun({"--csv"}, "A"));
    ASSERT_EQ(under_a.code, 0) << under_a.err;
    const Table t = ReadCsv(both.out), a = ReadCsv(under_a.out);
    ASSERT_EQ(t.rows.size(), 4u);
    const cmsCIELab standard = LabAt(a, 0);
    for (size_t s = 0; s < 4; ++s) {
        const cmsCIELab sample = LabAt(a, s);
        EXPECT_EQ(t.At(s, "L*@A"), sample.L);
        EXPECT_EQ(t.At(s, "b*@A"), sample.b);
        EXPECT_NEAR(t.At(s, "dE00@A"), cmsCIE2000DeltaE(&standard, &sample, 1, 1, 1), 1e-9);
    }
    // A tolerance between the two lights' ΔE*ab of the near sample: it fails.
    const double d65 = t.At(2, "dE*ab"), light_a = t.At(2, "dE*ab@A");
    ASSERT_GT(std::fabs(d65 - light_a), 1e-3);
    const std::string between = std::to_string((d65 + light_a) / 2);
    const Output checked = Tristim(XyzRun({"--reference", "standard", "--also-under", "A", "--tolerance", between,
                                        "--formula", "de76", "--csv"}));
    EXPECT_EQ(checked.code, 4) << checked.err;
    EXPECT_EQ(ReadCsv(checked.out).Text(2, "result"), "fail");
}

// JSON and CGATS carry the same numbers as CSV; CGATS under the ISO 28178
// names where they exist.
TEST(Reference, JsonAndCgatsCarryTheDifferences) {
    const std::vector<std::string> common = {"--reference", "standard", "--tolerance", "1", "--also-under", "F11"};
    std::vector<std::string> args = common;
    args.push_back("--csv");
    const Table csv = ReadCsv(Tristim(XyzRun(args)).out);
    args.back() = "--json";
    const Output json_run = Tristim(XyzRun(args));
    ASSERT_EQ(json_run.code, 4) << json_run.err;
    const nlohmann::json doc = nlohmann::json::parse(json_run.out);
    EXPECT_EQ(doc["header"]["standard"]["failed"], 1);
    EXPECT_EQ(doc["header"]["standard"]["formula"], "dE00");
    for (size_t s = 0; s < 4; ++s) {
        const nlohmann::json& item = doc["samples"][s];
        EXPECT_EQ(item["difference"]["dE00"].get<double>(), csv.At(s, "dE00"));
        EXPECT_EQ(item["difference"]["h"].get<double>(), csv.At(s, "hab"));
        EXPECT_EQ(item["also_under"]["difference"]["dECMC"].get<double>(), csv.At(s, "dECMC@F11"));
        EXPECT_EQ(item["pass"].get<bool>(), csv.Text(s, "result") == "pass");
    }

    args.back() = "--cgats";
    const Output cgats = Tristim(XyzRun(args));
    ASSERT_EQ(cgats.code, 4) << cgats.err;
    const std::vector<std::string> lines = Lines(cgats.out);
    std::vector<std::string> fields;
    std::vector<std::vector<std::string>> sets;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "BEGIN_DATA_FORMAT") fields = Words(lines[i + 1]);
        if (lines[i] == "BEGIN_DATA")
            for (size_t j = i + 1; j < lines.size() && lines[j] != "END_DATA"; ++j) sets.push_back(Words(lines[j]));
    }
    ASSERT_EQ(sets.size(), 4u);
    const std::map<std::string, std::string> names = {
        {"DE_1976", "dE*ab"}, {"DE_1994", "dE94"},        {"DE_2000", "dE00"},       {"DE_CMC2", "dECMC"},
        {"LCH_C", "C*ab"},    {"LCH_H", "hab"},           {"LAB_DL", "dL*"},         {"DE_2000_2", "dE00@F11"},
        {"LAB_L_2", "L*@F11"}, {"QC_RESULT", "result"}};
    for (const auto& [field, head] : names) {
        SCOPED_TRACE(field);
        size_t f = 0;
        while (f < fields.size() && fields[f] != field) ++f;
        ASSERT_LT(f, fields.size());
        for (size_t s = 0; s < 4; ++s) {
            std::string cell = sets[s][f];
            if (cell.front() == '"') cell = cell.substr(1, cell.size() - 2);
            if (field == "QC_RESULT") EXPECT_EQ(cell, csv.Text(s, head));
            else EXPECT_EQ(std::strtod(cell.c_str(), nullptr), csv.At(s, head));
        }
    }
    EXPECT_NE(cgats.out.find("ILLUMINATION_NAME_2\t\"F11\""), std::string::npos) << cgats.out;
}

struct Refusal {
    const char* name;
    std::vector<std::string> more;
    int code;
    const char* message;
};

const Refusal kRefusals[] = {
    {"ReferenceNotInTheFile", {"--reference", "nope"}, 2, "no sample has the id or name 'nope'"},
    {"ReferenceFileSampleMissing", {"--reference-file", "FILE:nope"}, 2, "no sample has the id or name 'nope'"},
    {"ReferenceFileOfManySamples", {"--reference-file", "FILE"}, 2, "name one with --reference-file FILE:SAMPLE"},
    {"ReferenceLabOfTwoNumbers", {"--reference-lab", "50,0"}, 2, "--reference-lab takes L*,a*,b*"},
    {"ReferenceLabNotANumber", {"--reference-lab", "50,x,0"}, 2, "got '50,x,0'"},
    {"ReferenceLabOfFourNumbers", {"--reference-lab", "50,0,0,1"}, 2, "--reference-lab takes L*,a*,b*"},
    {"ToleranceZero", {"--reference", "1", "--tolerance", "0"}, 2, "--tolerance takes a colour difference above 0"},
    {"ToleranceNegative", {"--reference", "1", "--tolerance", "-1"}, 2, "got '-1'"},
    {"ToleranceWithoutStandard", {"--tolerance", "1"}, 2, "--tolerance needs a standard"},
    {"FormulaWithoutTolerance", {"--reference", "1", "--formula", "cmc"}, 2, "--formula goes with --tolerance"},
    {"UnknownFormula", {"--reference", "1", "--tolerance", "1", "--formula", "de2000"}, 2, "de00, de76, de94"},
    {"TwoStandards", {"--reference", "1", "--reference-lab", "50,0,0"}, 2, "not both"},
    {"UnknownDe94", {"--reference", "1", "--de94", "paint"}, 2, "graphic or textiles"},
    {"De00WeightZero", {"--reference", "1", "--de00", "1:0:1"}, 2, "kL:kC:kH"},
    {"AlsoUnderALabStandard", {"--reference-lab", "50,0,0", "--also-under", "A"}, 2, "needs a spectrum"},
    {"AlsoUnderUnknown", {"--reference", "1", "--also-under", "D66"}, 1, "unknown illuminant 'D66'"},
};

class Refused : public ::testing::TestWithParam<Refusal> {};

// Refused before any result is written: the file named where it is at fault.
TEST_P(Refused, ExitsWithTheMessage) {
    const Refusal& r = GetParam();
    std::vector<std::string> more = r.more;
    for (std::string& m : more)
        if (m.compare(0, 4, "FILE") == 0) m = BatchFile() + m.substr(4);
    const Output run = Tristim(XyzRun(more));
    EXPECT_EQ(run.code, r.code) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
    if (std::string(r.name).compare(0, 9, "Reference") == 0 && r.code == 2 && r.more[0] != "--reference-lab") {
        EXPECT_EQ(run.err.compare(0, 9 + BatchFile().size(), "tristim: " + BatchFile()), 0) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Refused, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Refused, ColourDifferenceOptionsBelongToXyz) {
    const Output run = Tristim({"whitepoint", "--observer", "1931", "--illuminant", "D65", "--reference", "1"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("does not apply to 'whitepoint'"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tristim::testing
