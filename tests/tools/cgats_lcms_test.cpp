// The program's CGATS reader against a second one, Little CMS's IT8
// functions: every CGATS fixture, and the program's own --cgats output of
// them and of the CSV fixtures (up to 32,766 sets, Little CMS's limit), give
// both readers the same sheet type, keywords, fields and cells.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cgats_text.h"
#include "cli_output.h"
#include "readers.h"
#include "run_program.h"

namespace tristim::testing {
namespace {

using cli::CgatsHeader;
using cli::CgatsKeyword;
using cli::CgatsSets;

// What a reader found in the first table.
struct Table {
    std::string sheet;
    std::map<std::string, std::string> keywords;  // but NUMBER_OF_FIELDS and NUMBER_OF_SETS
    std::vector<std::string> fields;
    std::vector<std::vector<std::string>> sets;
};

bool Ours(const std::string& text, Table* t, std::string* error) {
    cli::Lines lines;
    lines.text = text;
    CgatsHeader h;
    if (!cli::ReadCgatsHeader(&lines, "fixture", &h, error)) return false;
    t->sheet = h.sheet;
    for (const CgatsKeyword& k : h.keywords) t->keywords[std::string(k.name)] = k.value;
    t->fields.assign(h.fields.begin(), h.fields.end());
    CgatsSets sets(&lines, h, "fixture", error);
    std::vector<std::string_view> cells;
    while (sets.Next(&cells)) t->sets.emplace_back(cells.begin(), cells.end());
    return !sets.Failed();
}

bool Theirs(const std::string& text, Table* t) {
    cmsContext context = cmsCreateContext(nullptr, nullptr);
    cmsHANDLE it8 = cmsIT8LoadFromMem(context, text.data(), static_cast<cmsUInt32Number>(text.size()));
    if (it8 == nullptr) {
        cmsDeleteContext(context);
        return false;
    }
    cmsIT8SetTable(it8, 0);
    t->sheet = cmsIT8GetSheetType(it8);
    char** names = nullptr;
    const cmsUInt32Number count = cmsIT8EnumProperties(it8, &names);
    for (cmsUInt32Number i = 0; i < count; ++i) {
        const std::string name = names[i];
        if (name == "NUMBER_OF_FIELDS" || name == "NUMBER_OF_SETS") continue;
        const char* value = cmsIT8GetProperty(it8, names[i]);
        t->keywords[name] = value != nullptr ? value : "";
    }
    char** format = nullptr;
    const int fields = cmsIT8EnumDataFormat(it8, &format);
    for (int f = 0; format != nullptr && f < fields; ++f) t->fields.emplace_back(format[f]);
    const int sets = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    for (int s = 0; s < sets; ++s) {
        std::vector<std::string> cells;
        for (int f = 0; f < fields; ++f) {
            const char* v = cmsIT8GetDataRowCol(it8, s, f);
            cells.emplace_back(v != nullptr ? v : "");
        }
        t->sets.push_back(std::move(cells));
    }
    cmsIT8Free(it8);
    cmsDeleteContext(context);
    return true;
}

// Little CMS keeps a number cell as "%.10g" writes its value: the same
// cell where ours, so written, reads as theirs.
bool SameCell(const std::string& ours, const std::string& theirs) {
    if (ours == theirs) return true;
    char* end = nullptr;
    const double v = std::strtod(ours.c_str(), &end);
    if (end == ours.c_str() || *end != '\0') return false;
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.10g", v);
    return std::strtod(shown, nullptr) == std::strtod(theirs.c_str(), nullptr);
}

void ExpectSame(const std::string& what, const std::string& text) {
    SCOPED_TRACE(what);
    Table ours, theirs;
    std::string error;
    ASSERT_TRUE(Ours(text, &ours, &error)) << error;
    ASSERT_TRUE(Theirs(text, &theirs));
    EXPECT_EQ(ours.sheet, theirs.sheet);
    EXPECT_EQ(ours.keywords, theirs.keywords);
    EXPECT_EQ(ours.fields, theirs.fields);
    ASSERT_EQ(ours.sets.size(), theirs.sets.size());
    for (size_t s = 0; s < ours.sets.size(); ++s) {
        ASSERT_EQ(ours.sets[s].size(), theirs.sets[s].size()) << "set " << s + 1;
        for (size_t f = 0; f < ours.sets[s].size(); ++f)
            ASSERT_TRUE(SameCell(ours.sets[s][f], theirs.sets[s][f]))
                << "set " << s + 1 << ", field " << f + 1 << ": " << ours.sets[s][f] << " and " << theirs.sets[s][f];
    }
}

// The fixtures as files: the fuzz seeds (and the fuzzed file) without their
// first byte, which chooses the fuzz target's options.
std::vector<std::pair<std::string, std::string>> Fixtures() {
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* dir : {"tests/fuzz/corpus/readers", "tests/tools/data"})
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(TRISTIM_SOURCE_DIR) / dir)) {
            const std::string text = ReadAll(e.path().string());
            const bool seed = std::string(dir).find("fuzz") != std::string::npos || e.path().extension() == ".bin";
            files.emplace_back(e.path().filename().string(), seed && !text.empty() ? text.substr(1) : text);
        }
    std::sort(files.begin(), files.end());
    return files;
}

// A file the program reads as CGATS (the hostile ones it refuses are not).
bool Readable(const std::string& text) {
    cli::ReadOptions options;
    options.shown_path = "fixture";
    cli::Spectra spectra;
    std::string error;
    return cli::LooksLikeCgats(text) && cli::ReadSpectra(text, options, &spectra, &error);
}

TEST(CgatsAgainstLittleCms, FixturesReadTheSame) {
    size_t compared = 0;
    for (const auto& [name, text] : Fixtures()) {
        if (!Readable(text)) continue;
        ExpectSame(name, text);
        ++compared;
    }
    EXPECT_GE(compared, 2u);
}

TEST(CgatsAgainstLittleCms, TheProgramsOutputReadsTheSame) {
    size_t compared = 0;
    for (const auto& [name, text] : Fixtures()) {
        const Output run = RunProgram(TRISTIM_CLI, {"xyz", WriteFixture(name, text), "--observer", "1931",
                                                    "--illuminant", "D65", "--cgats"});
        // Little CMS reads text as C strings: a NUL ends its file.
        if (run.code != 0 || run.out.find('\0') != std::string::npos) continue;
        ExpectSame(name + " --cgats", run.out);
        ++compared;
    }
    EXPECT_GE(compared, 5u);
    // As many sets as Little CMS takes, names with spaces among them.
    std::string csv = "name,400,410,420\n";
    for (int s = 0; s < 32766; ++s)
        csv += (s % 7 == 0 ? "\"sample " : "s") + std::to_string(s) + (s % 7 == 0 ? "\"" : "") + ",0.25,0." +
               std::to_string(s % 1000) + ",0.5\n";
    const std::string input = WriteFixture("many.csv", csv);
    const Output run = RunProgram(TRISTIM_CLI, {"xyz", input, "--observer", "1931", "--illuminant", "D65", "--cgats"});
    ASSERT_EQ(run.code, 0) << run.err;
    ExpectSame("32766 sets --cgats", run.out);
}

}  // namespace
}  // namespace tristim::testing
