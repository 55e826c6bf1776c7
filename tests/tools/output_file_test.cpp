// Where the program's results go: --output never names an input, a regular
// output file is replaced only by complete results (never left half written,
// nor a temporary file left beside it), links and devices are honoured, and
// JSON is written as it goes, in the layout a real JSON library gives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"

namespace tristim::testing {
namespace {

namespace fs = std::filesystem;

Output Tristim(const std::vector<std::string>& args, const RunOptions& options = {}) {
    return RunProgram(TRISTIM_CLI, args, options);
}

std::vector<std::string> Xyz(const std::string& input, std::vector<std::string> more) {
    std::vector<std::string> args = {"xyz", input, "--observer", "1931", "--illuminant", "D65"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Two samples every 10 nm, 380-780 nm, with names that need escaping in JSON.
std::string Measurements() {
    std::string text = "nm,\"quote \"\"q\"\" \\ back\",tab\tctl\x01 caf\xC3\xA9 bad\xFF\n";
    for (int nm = 380; nm <= 780; nm += 10)
        text += std::to_string(nm) + ",0." + std::to_string(2 + nm % 7) + ",0." + std::to_string(10 + nm % 89) + "\n";
    return text;
}

// A directory of its own for each test, so that what is left in it can be listed.
fs::path Dir(const std::string& name) {
    const fs::path dir = Scratch::Dir() / name;
    fs::create_directories(dir);
    return dir;
}

std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// ---- --output naming an input ----------------------------------------------------

struct OutputIsInput {
    const char* name;
    // The run's arguments and options, given the input file the output must not replace.
    std::function<std::vector<std::string>(const fs::path& input, RunOptions* options)> args;
};

const OutputIsInput kOutputIsInput[] = {
    {"SamePath", [](const fs::path& in, RunOptions*) { return Xyz(in, {"--csv", "--output", in}); }},
    {"SamePathCgats",
     [](const fs::path& in, RunOptions*) {
         // Written as CGATS first, then given as both input and output.
         const std::string cgats = in.string() + ".cgats";
         EXPECT_EQ(Tristim(Xyz(in, {"--cgats", "--output", cgats})).code, 0);
         fs::rename(cgats, in);
         return Xyz(in, {"--cgats", "--output", in});
     }},
    {"SymbolicLink",
     [](const fs::path& in, RunOptions*) {
         const fs::path link = in.parent_path() / "link.csv";
         fs::create_symlink(in.filename(), link);
         return Xyz(in, {"--json", "--output", link});
     }},
    {"HardLink",
     [](const fs::path& in, RunOptions*) {
         const fs::path link = in.parent_path() / "hard.csv";
         fs::create_hard_link(in, link);
         return Xyz(in, {"--output", link});
     }},
    {"StandardInputRedirectedFromIt",
     [](const fs::path& in, RunOptions* options) {
         options->stdin_path = in;
         return Xyz("-", {"--csv", "--output", in});
     }},
    {"ReferenceFile",
     [](const fs::path& in, RunOptions*) {
         const fs::path other = in.parent_path() / "batch.csv";
         fs::copy_file(in, other);
         return Xyz(other, {"--reference-file", in.string() + ":plain", "--output", in});
     }},
};

void PrintTo(const OutputIsInput& c, std::ostream* os) { *os << c.name; }

class OutputNamesAnInput : public ::testing::TestWithParam<OutputIsInput> {};

TEST_P(OutputNamesAnInput, IsRefusedAndTheInputKept) {
    const fs::path dir = Dir(std::string("input-") + GetParam().name);
    std::string text = "nm,plain,other\n";  // "plain": a sample the reference can name
    for (int nm = 380; nm <= 780; nm += 10) text += std::to_string(nm) + ",0.5,0.25\n";
    const fs::path input = dir / "measurements.csv";
    std::ofstream(input, std::ios::binary) << text;
    RunOptions options;
    const std::vector<std::string> args = GetParam().args(input, &options);
    const std::string before = ReadAll(input);
    const Output run = Tristim(args, options);
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find("the results would replace it"), std::string::npos) << run.err;
    EXPECT_EQ(ReadAll(input), before);
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputNamesAnInput, ::testing::ValuesIn(kOutputIsInput),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a run that fails beside an existing output file ---------------------------------

struct FailedRun {
    const char* name;
    std::vector<std::string> more;  // after the input
    int code;
    const char* message;
    bool limit_file_size = false;  // run with the files it writes limited to 4 KiB
};

const FailedRun kFailedRuns[] = {
    // Found after the results are computed.
    {"StandardNotInTheFile", {"--reference", "no-such-sample"}, 2, "no-such-sample"},
    // Writing fails part of the way (EFBIG past the file size limit).
    {"WriteFailsPartOfTheWay", {"--json"}, 3, "cannot write", true},
};

void PrintTo(const FailedRun& c, std::ostream* os) { *os << c.name; }

class FailedRunBesideOutput : public ::testing::TestWithParam<FailedRun> {};

TEST_P(FailedRunBesideOutput, LeavesItAsItWasAndNoTemporaryFile) {
    const FailedRun& c = GetParam();
    const fs::path dir = Dir(std::string("failed-") + c.name);
    const fs::path input = dir / "in.csv", output = dir / "results.txt";
    std::string big;  // results of some 30 KB
    for (int s = 0; s < 60; ++s) big += (s == 0 ? "nm" : "") + std::string(",s") + std::to_string(s);
    big += "\n";
    for (int nm = 380; nm <= 780; nm += 10) {
        big += std::to_string(nm);
        for (int s = 0; s < 60; ++s) big += ",0." + std::to_string(10 + (s * 7 + nm) % 89);
        big += "\n";
    }
    std::ofstream(input, std::ios::binary) << big;
    const std::string old = "old results, to be kept\n";
    std::ofstream(output, std::ios::binary) << old;
    ASSERT_EQ(chmod(output.c_str(), 0640), 0);

    std::vector<std::string> args = Xyz(input, c.more);
    args.insert(args.end(), {"--output", output});
    Output run;
    if (c.limit_file_size) {
        // The shell sets the limit and ignores SIGXFSZ, so a write past it fails with EFBIG.
        std::vector<std::string> shell = {"-c", "ulimit -f 8 && trap '' XFSZ && exec \"$0\" \"$@\"", TRISTIM_CLI};
        shell.insert(shell.end(), args.begin(), args.end());
        run = RunProgram("/bin/sh", shell);
    } else {
        run = Tristim(args);
    }
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(ReadAll(output), old);
    EXPECT_EQ(ModeOf(output), 0640u);
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"in.csv", "results.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedRunBesideOutput, ::testing::ValuesIn(kFailedRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what --output names -------------------------------------------------------------

// The results written to standard output, to compare with those written to a file.
std::string ToStandardOutput(const std::string& input, const std::vector<std::string>& more) {
    const Output run = Tristim(Xyz(input, more));
    EXPECT_EQ(run.code, 0) << run.err;
    return run.out;
}

TEST(OutputFile, ThroughASymbolicLinkReplacesItsTargetAndKeepsLinkAndMode) {
    const fs::path dir = Dir("symlink");
    const std::string input = WriteFixture("symlink-in.csv", Measurements());
    const fs::path target = dir / "target.csv", link = dir / "link.csv";
    std::ofstream(target, std::ios::binary) << "old\n";
    ASSERT_EQ(chmod(target.c_str(), 0604), 0);
    fs::create_symlink("target.csv", link);
    const Output run = Tristim(Xyz(input, {"--csv", "--output", link}));
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "target.csv");
    EXPECT_EQ(ReadAll(target), ToStandardOutput(input, {"--csv"}));
    EXPECT_EQ(ModeOf(target), 0604u);
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"link.csv", "target.csv"}));
}

TEST(OutputFile, NewFileTakesTheUmasksMode) {
    const fs::path dir = Dir("new");
    const std::string input = WriteFixture("new-in.csv", Measurements());
    const mode_t mask = umask(0);
    umask(mask);
    const Output run = Tristim(Xyz(input, {"--output", dir / "new.txt"}));
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadAll(dir / "new.txt"), ToStandardOutput(input, {}));
    EXPECT_EQ(ModeOf(dir / "new.txt"), 0666u & ~mask);
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"new.txt"}));
}

TEST(OutputFile, DevicesAreWrittenDirectly) {
    const std::string input = WriteFixture("device-in.csv", Measurements());
    const Output null = Tristim(Xyz(input, {"--output", "/dev/null"}));
    EXPECT_EQ(null.code, 0) << null.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // /dev/stdout is standard output, whatever that is (here a file).
    const Output stdout_link = Tristim(Xyz(input, {"--csv", "--output", "/dev/stdout"}));
    EXPECT_EQ(stdout_link.code, 0) << stdout_link.err;
    EXPECT_EQ(stdout_link.out, ToStandardOutput(input, {"--csv"}));
}

TEST(OutputFile, FifoIsWrittenDirectly) {
    const fs::path dir = Dir("fifo-out");
    const fs::path fifo = dir / "results";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string input = WriteFixture("fifo-out-in.csv", Measurements());
    std::string received;
    std::thread reader([&] { received = ReadAll(fifo); });
    const Output run = Tristim(Xyz(input, {"--json", "--output", fifo}));
    reader.join();
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(received, ToStandardOutput(input, {"--json"}));
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"results"}));
}

// The program stopped by SIGTERM while it waits for its input (a FIFO this
// test holds open): its output file was opened before the input, so the
// temporary file beside it exists, and must go.
TEST(OutputFile, SigtermLeavesNoTemporaryFile) {
    const fs::path dir = Dir("sigterm");
    const fs::path fifo = dir / "input", output = dir / "results.csv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(output, std::ios::binary) << "old\n";
    const Started started = StartProgram(TRISTIM_CLI, Xyz(fifo, {"--csv", "--output", output}));
    const int writer = open(fifo.c_str(), O_WRONLY);  // returns once the program has opened it
    ASSERT_GE(writer, 0);
    const std::string part = "nm,a\n380,0.5\n";
    ASSERT_EQ(write(writer, part.data(), part.size()), static_cast<ssize_t>(part.size()));
    ASSERT_EQ(kill(started.pid, SIGTERM), 0);
    // The input ends too: the signal is pending before the read can return,
    // and ThreadSanitizer, which holds a signal back until the call it came
    // in returns, would otherwise wait with the program for ever.
    close(writer);
    const Output run = WaitProgram(started);
    EXPECT_EQ(run.code, 128 + SIGTERM) << run.err;
    EXPECT_EQ(ReadAll(output), "old\n");
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"input", "results.csv"}));
}

// Another process cuts the input short while the program holds it: the run
// fails, naming the file, and writes nothing. The program waits for its
// standard (a FIFO) after reading the input, and its CGATS output walks the
// input again after that.
// FIFO opened for writing once the program has opened it for reading; -1
// where the program ended first.
int OpenOnceReading(const fs::path& fifo, pid_t pid) {
    for (;;) {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) return fcntl(fd, F_SETFL, 0) == 0 ? fd : -1;
        siginfo_t ended {};
        if (errno != ENXIO || waitid(P_PID, pid, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid == pid)
            return -1;
        sched_yield();
    }
}

// A FIFO given as the input is read from its one opening: opened twice, what
// its writer wrote in between would be lost (and the second opening wait for
// a writer that is gone).
TEST(InputFile, FifoIsReadFromItsOneOpening) {
    const fs::path dir = Dir("fifo-in");
    const fs::path fifo = dir / "measurements";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string regular = WriteFixture("fifo-in.csv", Measurements());
    const Started started = StartProgram(TRISTIM_CLI, Xyz(fifo, {"--csv"}));
    signal(SIGPIPE, SIG_IGN);  // a reader gone shows as EPIPE
    const int writer = OpenOnceReading(fifo, started.pid);
    ASSERT_GE(writer, 0) << WaitProgram(started).err;
    const std::string text = Measurements();
    EXPECT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size())) << std::strerror(errno);
    close(writer);
    const Output run = WaitProgram(started);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, ToStandardOutput(regular, {"--csv"}));
}

TEST(InputFile, CutShortWhileReadFailsAndWritesNothing) {
    const fs::path dir = Dir("cut-short");
    const fs::path input = dir / "batch.cgats", fifo = dir / "standard", output = dir / "results.cgats";
    std::string standard = "nm,standard\n", batch = "nm,a,b\n";
    for (int nm = 380; nm <= 780; nm += 10) {
        standard += std::to_string(nm) + ",0.5\n";
        batch += std::to_string(nm) + ",0.25,0." + std::to_string(10 + nm % 89) + "\n";
    }
    ASSERT_EQ(Tristim(Xyz(WriteFixture("cut-short.csv", batch), {"--cgats", "--output", input})).code, 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Started started =
        StartProgram(TRISTIM_CLI, Xyz(input, {"--cgats", "--reference-file", fifo, "--output", output}));
    const int writer = OpenOnceReading(fifo, started.pid);  // the program has read the input
    ASSERT_GE(writer, 0) << WaitProgram(started).err;
    ASSERT_EQ(truncate(input.c_str(), 0), 0);
    ASSERT_EQ(write(writer, standard.data(), standard.size()), static_cast<ssize_t>(standard.size()));
    close(writer);
    const Output run = WaitProgram(started);
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find("batch.cgats: the file was cut short while it was read"), std::string::npos) << run.err;
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"batch.cgats", "standard"}));
}

// ---- CGATS words -------------------------------------------------------------------

// A name goes into CGATS only as a word that reads back as that name; CGATS
// has no escape for a quote inside a quoted word, so such a name is refused
// before anything is written.
TEST(CgatsOutput, NamesReadBackOrAreRefused) {
    const struct {
        const char* csv_cell;  // the name, as a CSV cell
        const char* name;      // as read
        bool written;
    } kNames[] = {
        {"a\"b", "a\"b", true},        {"\"#x\"", "#x", true},          {"\"two words\"", "two words", true},
        {"\"x \"\"y\"\" z\"", "x \"y\" z", false}, {"\"\"\"q\"", "\"q", false},
    };
    for (const auto& c : kNames) {
        SCOPED_TRACE(c.name);
        std::string csv = std::string("nm,") + c.csv_cell + "\n";
        for (int nm = 400; nm <= 700; nm += 10) csv += std::to_string(nm) + ",0.5\n";
        const std::string input = WriteFixture("cgats-name.csv", csv);
        const Output cgats = Tristim(Xyz(input, {"--cgats"}));
        if (!c.written) {
            EXPECT_EQ(cgats.code, 1);
            EXPECT_EQ(cgats.out, "");
            EXPECT_NE(cgats.err.find("holds a double quote"), std::string::npos) << cgats.err;
            continue;
        }
        ASSERT_EQ(cgats.code, 0) << cgats.err;
        const Output back = Tristim(Xyz(WriteFixture("cgats-name.cgats", cgats.out), {"--json"}));
        ASSERT_EQ(back.code, 0) << back.err;
        EXPECT_EQ(nlohmann::json::parse(back.out)["samples"][0]["name"], c.name);
    }
}

// ---- JSON written as it goes -----------------------------------------------------------

// The program's JSON is the document nlohmann-json reads from it, laid out
// again by nlohmann-json's own dump(2): every byte, escapes and numbers included.
void ExpectJsonLaidOutAsItsParse(const Output& run) {
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(run.out);
    EXPECT_EQ(run.out, doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
}

TEST(JsonOutput, IsLaidOutAsAJsonLibraryLaysItOut) {
    const std::string input = WriteFixture("json-in.csv", Measurements());
    ExpectJsonLaidOutAsItsParse(Tristim(Xyz(input, {"--json"})));
    ExpectJsonLaidOutAsItsParse(Tristim(Xyz(input, {"--json", "--reference", "quote \"q\" \\ back", "--also-under",
                                                    "A", "--tolerance", "100", "--uncertainty", "1%"})));
    ExpectJsonLaidOutAsItsParse(Tristim(Xyz(input, {"--json", "--reference-lab", "50,0,0"})));
    ExpectJsonLaidOutAsItsParse(Tristim({"source", "--illuminant", "D65", "--json"}));
    const std::string sources = WriteFixture("json-sources.csv", Tristim({"spectrum", "--illuminant", "A", "--csv"}).out);
    ExpectJsonLaidOutAsItsParse(Tristim({"source", sources, "--json"}));
    // Bytes that are not UTF-8 are U+FFFD, as the library's replacement gives them.
    const Output run = Tristim(Xyz(input, {"--json"}));
    EXPECT_NE(run.out.find("\"tab\\tctl\\u0001 caf\xC3\xA9 bad\xEF\xBF\xBD\""), std::string::npos) << run.out;
}

// Peak memory of every output form on a generated file of 100,000 samples:
// within twice the file and the samples' results (the JSON document was held
// whole, five times the file).
TEST(JsonOutput, EveryFormTakesAtMostTwiceTheFile) {
    constexpr int kSamples = 100000;
    std::string t = "id";
    for (int nm = 380; nm <= 780; nm += 10) t += "," + std::to_string(nm);
    t += "\n";
    t.reserve(static_cast<size_t>(kSamples) * 320);
    char cell[16];
    for (int s = 0; s < kSamples; ++s) {
        t += "s" + std::to_string(s);
        for (int b = 0; b < 41; ++b) {
            std::snprintf(cell, sizeof cell, ",0.%04d", (s * 7919 + b * 104729) % 10000);
            t += cell;
        }
        t += "\n";
    }
    const std::string path = WriteFixture("memory.csv", t);
    [[maybe_unused]] const long file_kb = static_cast<long>(t.size() / 1024);
    t = std::string();
    for (const char* form : {"--json", "--csv", "--cgats", ""}) {
        std::vector<std::string> more = {"--output", "/dev/null"};
        if (*form != '\0') more.push_back(form);
        const Output run = Tristim(Xyz(path, more));
        ASSERT_EQ(run.code, 0) << form << ": " << run.err;
#if !defined(TRISTIM_SANITIZED)  // whose shadow memory grows with every page touched
        EXPECT_LT(run.max_rss_kb, 2 * file_kb + 32 * 1024) << form << ": file " << file_kb << " kB";
#endif
    }
}

}  // namespace
}  // namespace tristim::testing
