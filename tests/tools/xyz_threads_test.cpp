// xyz on several threads gives what it gives on one, byte for byte: its
// standard output, standard error and exit status, for each layout, option
// set and output form, and for the refusals and notes that name a line. The
// files are small and cut into pieces of a few hundred bytes, and blocks,
// batches and parts of a few samples (the TRISTIM_PIECE_BYTES and
// TRISTIM_PART_SAMPLES hooks), so that a piece or a block begins in the
// middle of each of them and a fault or a standard falls in a late one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/tools/run_program.h"

namespace tristim::testing {
namespace {

constexpr int kSamples = 60;

// The reflectance of sample s at band b, as a cell: 4 decimals, or what the
// fault asks at its place.
struct Fault {
    int sample = -1, band = -1;
    const char* cell = nullptr;
};

std::string Cell(int s, int b, const std::vector<Fault>& faults) {
    for (const Fault& f : faults)
        if (f.sample == s && f.band == b) return f.cell;
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", 0.05 + 0.9 * ((s * 37 + b * 11) % 100) / 100.0);
    return text;
}

constexpr int kBands = 41;  // 380-780 nm every 10 nm

std::string SampleRows(const std::vector<Fault>& faults, const std::string& extra_row = "") {
    std::string t = "id,name";
    for (int b = 0; b < kBands; ++b) t += "," + std::to_string(380 + 10 * b);
    t += "\n";
    for (int s = 0; s < kSamples; ++s) {
        t += std::to_string(s + 1) + ",s" + std::to_string(s);
        for (int b = 0; b < kBands; ++b) t += "," + Cell(s, b, faults);
        t += s % 7 == 3 ? "\r\n" : s % 11 == 5 ? "\r" : "\n";
        if (s == kSamples / 2 && !extra_row.empty()) t += extra_row + "\n";
    }
    return t;
}

// A wavelength per row; row_end: what ends the row of that band (a cell
// too many, or too few) instead of its line end. samples: more, for a
// header long enough to be cut into pieces; unnamed: a sample whose header
// cell is empty.
std::string WavelengthRows(const std::vector<Fault>& faults, int short_band = -1, const std::string& row_end = "",
                           int samples = kSamples, int unnamed = -1) {
    std::string t = "nm";
    for (int s = 0; s < samples; ++s) t += s == unnamed ? std::string(",") : ",s" + std::to_string(s);
    t += "\n";
    for (int b = 0; b < kBands; ++b) {
        t += std::to_string(380 + 10 * b);
        for (int s = 0; s < samples - (b == short_band ? 1 : 0); ++s) t += "," + Cell(s, b, faults);
        t += b == short_band ? row_end + "\n" : b % 5 == 2 ? "\r\n" : "\n";
    }
    return t;
}

// sets_a_line: sets written on one line together (0: a set over two lines).
std::string Cgats(const std::vector<Fault>& faults, int sets_a_line = 1) {
    std::string t = "CGATS.17\nNUMBER_OF_FIELDS " + std::to_string(kBands + 2) +
                    "\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_NAME";
    for (int b = 0; b < kBands; ++b) t += " SPEC_" + std::to_string(380 + 10 * b);
    t += "\nEND_DATA_FORMAT\nNUMBER_OF_SETS " + std::to_string(kSamples) + "\nBEGIN_DATA\n";
    for (int s = 0; s < kSamples; ++s) {
        t += std::to_string(s + 1) + " s" + std::to_string(s);
        for (int b = 0; b < kBands; ++b) t += (sets_a_line == 0 && b == kBands / 2 ? "\n" : " ") + Cell(s, b, faults);
        t += sets_a_line > 1 && s % sets_a_line != sets_a_line - 1 ? " " : "\n";
    }
    return t + "END_DATA\n";
}

struct Case {
    const char* name;
    std::string text;
};

std::vector<Case> Cases() {
    const std::vector<Fault> none;
    // Two faults: the first in the file's order is the one refused.
    const std::vector<Fault> bad = {{41, 7, "0.5x"}, {9, 30, "nan"}};
    const std::vector<Fault> underflows = {{3, 2, "1e-320"}, {20, 9, "2e-330"}, {50, 40, "-3e-400"}, {58, 1, "1e-999"}};
    const std::vector<Fault> large = {{33, 5, "1e308"}, {47, 2, "1e308"}};
    // Large enough for the differences from a standard, not for X, Y, Z.
    const std::vector<Fault> huge = {{52, 12, "1e200"}, {12, 30, "-1e250"}};
    const std::vector<Fault> quoted = {{2, 3, "\"0.25\""}, {44, 20, " 0.5 "}, {58, 40, "\"1e-400\""}};
    return {
        {"SampleRows", SampleRows(none)},
        {"SampleRowsBadCells", SampleRows(bad)},
        {"SampleRowsUnderflows", SampleRows(underflows)},
        {"SampleRowsTooLarge", SampleRows(large)},
        {"SampleRowsTooManyCells", SampleRows(bad, "99,x" + std::string(kBands + 1, ','))},
        {"SampleRowsTooFewCells", SampleRows(none, "99,x,0.5,0.5")},
        {"SampleRowsQuoteOpen", SampleRows(none, "99,\"x,0.5")},
        {"SampleRowsHuge", SampleRows(huge)},
        {"SampleRowsBlankLines", SampleRows(underflows, "\n  \n\t")},
        {"WavelengthRows", WavelengthRows(none)},
        {"WavelengthRowsBadCells", WavelengthRows(bad)},
        {"WavelengthRowsUnderflows", WavelengthRows(underflows)},
        {"WavelengthRowsTooLarge", WavelengthRows(large)},
        {"WavelengthRowsHuge", WavelengthRows(huge)},
        {"WavelengthRowsQuoted", WavelengthRows(quoted)},
        {"WavelengthRowsTooFewCells", WavelengthRows(bad, 20)},
        {"WavelengthRowsTooManyCells", WavelengthRows(none, 33, ",0.5,0.5")},
        {"WavelengthRowsBadWavelength", WavelengthRows(bad, 3, ",0.5\n200,0.5")},
        {"WavelengthRowsWide", WavelengthRows(bad, -1, "", 400)},  // a header of several pieces
        {"WavelengthRowsWideUnnamed", WavelengthRows(none, -1, "", 400, 333)},
        {"WavelengthRowsWideUnnamedBadCells", WavelengthRows(bad, 20, "", 400, 7)},
        {"Cgats", Cgats(none)},
        {"CgatsBadCells", Cgats(bad)},
        {"CgatsUnderflows", Cgats(underflows)},
        {"CgatsTooLarge", Cgats(large)},
        {"CgatsHuge", Cgats(huge)},
        {"CgatsSetsOverLines", Cgats(underflows, 0)},
        {"CgatsSetsShareLines", Cgats(bad, 3)},
        {"CgatsSetsShareLinesUnderflows", Cgats(underflows, 4)},
    };
}

// With the 1931 observer and D65 unless they name others.
const std::vector<std::vector<std::string>> kOptionSets = {
    {},
    {"--reference", "s5", "--tolerance", "1"},
    {"--reference", "s55", "--also-under", "A", "--formula", "de76", "--tolerance", "1"},
    {"--uncertainty", "1%", "--uncertainty-correlated", "0.5%"},
    {"--reference", "s50", "--uncertainty", "0.01", "--de00", "1:1:1"},
    {"--pitch", "1", "--interpolation", "linear"},
    {"--bandpass", "uncorrected"},
    {"--bandpass", "uncorrected", "--pitch", "1"},  // Stearns
    {"--reference-lab", "50,0,0", "--cmc", "2:1"},
    // In percent, so that a large value is not refused as no reflectance
    // factor but found too large as the samples are computed.
    {"--percent", "--reference", "s20", "--tolerance", "1"},
    {"--percent", "--uncertainty", "1%", "--bandpass", "uncorrected", "--pitch", "1"},
    {"--observer", "1964", "--illuminant", "A"},
};
const std::vector<std::string> kForms = {"", "--csv", "--json", "--cgats"};

// cut: pieces, blocks and parts cut small (the reference, one thread with
// them whole, reads the file in one piece and one block).
Output Xyz(const std::string& file, const std::vector<std::string>& options, const std::string& form, int threads,
           bool cut = true) {
    std::vector<std::string> args = {"xyz", file, "--threads", std::to_string(threads)};
    if (std::find(options.begin(), options.end(), "--observer") == options.end())
        args.insert(args.end(), {"--observer", "1931", "--illuminant", "D65"});
    args.insert(args.end(), options.begin(), options.end());
    if (form == "--csv") args.push_back("--verbose");  // the method notes too
    if (!form.empty()) args.push_back(form);
    RunOptions run;
    if (cut) run.env = {"TRISTIM_PIECE_BYTES=300", "TRISTIM_PART_SAMPLES=7"};
    return RunProgram(TRISTIM_CLI, args, run);
}

class Threads : public ::testing::TestWithParam<Case> {};

TEST_P(Threads, SameAsOneThread) {
    const std::string file = WriteFixture(std::string(GetParam().name) + ".csv", GetParam().text);
    for (const std::vector<std::string>& options : kOptionSets)
        for (const std::string& form : kForms) {
            const Output one = Xyz(file, options, form, 1, false);
            for (const int threads : {1, 2, 3, 8}) {
                const Output many = Xyz(file, options, form, threads);
                std::string shown = form;
                for (const std::string& o : options) shown += " " + o;
                SCOPED_TRACE(shown + " --threads " + std::to_string(threads));
                EXPECT_EQ(many.code, one.code);
                EXPECT_EQ(many.err, one.err);
                EXPECT_TRUE(many.out == one.out) << "standard output differs";
            }
        }
}

// With --output the file written on threads (its runs made in a ring and put
// in order) holds what one thread writes, for every form, CGATS from CGATS too.
TEST(ThreadsOutput, FileSameAsOneThread) {
    for (const Case& c : {Case{"OutSampleRows", SampleRows({})}, Case{"OutCgats", Cgats({})}}) {
        const std::string file = WriteFixture(std::string(c.name) + ".csv", c.text);
        for (const std::string& form : kForms) {
            std::string written[2];
            for (const int threads : {1, 8}) {
                const std::string out = file + ".out" + std::to_string(threads);
                const Output run = Xyz(file, {"--output", out}, form, threads);
                ASSERT_EQ(run.code, 0) << run.err;
                EXPECT_EQ(run.out, "");
                written[threads > 1] = ReadAll(out);
            }
            EXPECT_GT(written[0].size(), 1000u) << c.name << " " << form;
            EXPECT_TRUE(written[1] == written[0]) << c.name << " " << form;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Threads, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace tristim::testing
