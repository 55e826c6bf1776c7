// bench_probe: the measurements that need a process of their own.
//   bench_probe fresh              time the first and the second Initialize of this
//                                  process: "first_ns second_ns first_page_faults
//                                  peak_resident_kb_after_first"
//   bench_probe touch N            time writing one byte into each of N fresh pages of
//                                  one calloc'ed block in this fresh process: "ns"
//   bench_probe count WHAT         run WHAT with callgrind's collection on around it
//                                  only (init, set1, set5, query); see run.sh
//   bench_probe setlocale          time one setlocale(LC_ALL, "") in this fresh
//                                  process: "ns"
//   bench_probe samples FILE N wavelength-rows|sample-rows|cgats [SHAPE]
//                                  write a reflectance file of N samples at 10 nm,
//                                  360..780 nm, one wavelength or one sample per row
//                                  (CSV) or one set per sample (CGATS),
//                                  its cells of SHAPE: d4 (the default), d6, d8
//                                  (decimals), percent (2 decimals), g17 (17
//                                  significant digits, as --csv writes), exp
//                                  (exponent notation), crlf (d4, CRLF line ends)
//   bench_probe time RUNS CMD...   run CMD RUNS times (output to /dev/null); print
//                                  the median wall time in ns
//   bench_probe pair RUNS CMD... -- MORE...
//                                  run CMD and CMD MORE in turns, RUNS times each, so
//                                  that both meet the same moments of the machine;
//                                  print "cmd_ns more_ns ratio": the medians of each
//                                  and of the ratios of the runs side by side
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "tristim.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

long long NanosecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

rusage Usage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage;
}

int Fresh() {
    const long faults = Usage().ru_minflt;
    const auto t0 = Clock::now();
    const int first = Initialize("");
    const long long first_ns = NanosecondsSince(t0);
    const rusage after = Usage();
    const long first_faults = after.ru_minflt - faults;
    const auto t1 = Clock::now();
    const int second = Initialize("");
    const long long second_ns = NanosecondsSince(t1);
    if (first != 1 || second != 1) return 1;
    std::printf("%lld %lld %ld %ld\n", first_ns, second_ns, first_faults, after.ru_maxrss);
    return 0;
}

// What first-touching a page costs this process: the floor of a start-up
// that writes N fresh pages.
int Touch(long pages) {
    const size_t page = 4096;
    auto* block = static_cast<volatile char*>(std::calloc(static_cast<size_t>(pages) + 1, page));
    if (block == nullptr) return 1;
    const auto t0 = Clock::now();
    for (long p = 0; p < pages; ++p) block[static_cast<size_t>(p) * page] = 1;
    const long long ns = NanosecondsSince(t0);
    std::printf("%lld\n", ns);
    std::free(const_cast<char*>(block));
    return 0;
}

// Instructions are counted only between the toggles, so what callgrind reports
// is the call alone: not the loader, not this program's set-up.
int Count(const std::string& what) {
    std::vector<double> values(what == "set5" ? 85 : 421);
    for (size_t i = 0; i < values.size(); ++i) values[i] = 50.0 + 0.25 * static_cast<double>(i);
    const IlluminantRecord record{3, 360, 780, static_cast<int16_t>(what == "set5" ? 5 : 1),
                                  values.data()};
    if (what == "init") {
        CALLGRIND_TOGGLE_COLLECT;
        Initialize("");
        CALLGRIND_TOGGLE_COLLECT;
        return 0;
    }
    Initialize("");
    SetIlluminant(40, &record);  // later calls replace the sets the first one makes
    if (what == "set1" || what == "set5") {
        CALLGRIND_TOGGLE_COLLECT;
        SetIlluminant(40, &record);
        CALLGRIND_TOGGLE_COLLECT;
        return 0;
    }
    if (what == "query") {  // 1000 calls; run.sh divides
        XyzArrays a{};
        CALLGRIND_TOGGLE_COLLECT;
        for (int i = 0; i < 1000; ++i) GetWeightValue(1, 4, &a);
        CALLGRIND_TOGGLE_COLLECT;
        return a.x != nullptr ? 0 : 1;
    }
    return 2;
}

int SetLocale() {
    const auto t0 = Clock::now();
    const char* name = std::setlocale(LC_ALL, "");
    const long long ns = NanosecondsSince(t0);
    std::printf("%lld %s\n", ns, name != nullptr ? name : "(refused)");
    return 0;
}

// The reflectance of sample s at nm: between 0.05 and 0.95, differing from
// sample to sample and from wavelength to wavelength, written in the shape's
// notation (d4: the 4 decimals of a spectrophotometer's export).
void PrintReflectance(FILE* f, int s, int nm, const std::string& shape, char separator = ',') {
    const unsigned h = (static_cast<unsigned>(s) * 2654435761u) ^ (static_cast<unsigned>(nm) * 40503u);
    const double v = 0.05 + 0.9 * ((h >> 8) % 10000) / 10000.0;
    std::fputc(separator, f);
    if (shape == "d6") std::fprintf(f, "%.6f", v + (h % 97) * 1e-6);
    else if (shape == "d8") std::fprintf(f, "%.8f", v + (h % 9973) * 1e-8);
    else if (shape == "percent") std::fprintf(f, "%.2f", 100 * v);
    else if (shape == "g17") std::fprintf(f, "%.17g", v + h * 1e-14);
    else if (shape == "exp") std::fprintf(f, "%.4e", v);
    else std::fprintf(f, "%.4f", v);
}

// A sample's name without digits (S, then its number in letters a..j), so that
// no reader takes it for a wavelength label such as "R380".
std::string SampleName(int s) {
    std::string name = std::to_string(s + 1);
    for (char& c : name) c = static_cast<char>('a' + (c - '0'));
    return "S" + name;
}

// N samples at 10 nm, 360..780 nm: one wavelength per row (a column per
// sample), one sample per row (a column per wavelength), or CGATS (a set per
// sample: SAMPLE_ID, SAMPLE_NAME, SPEC_360 ... SPEC_780, a space between).
int Samples(const char* path, int n, const std::string& layout, const std::string& shape) {
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return 1;
    const char* const eol = shape == "crlf" ? "\r\n" : "\n";
    if (layout == "cgats") {
        std::fprintf(f, "CGATS.17%sORIGINATOR \"bench_probe\"%s", eol, eol);
        if (shape == "percent") std::fprintf(f, "SPECTRAL_NORM 100%s", eol);
        std::fprintf(f, "NUMBER_OF_FIELDS 45%sBEGIN_DATA_FORMAT%sSAMPLE_ID SAMPLE_NAME", eol, eol);
        for (int nm = 360; nm <= 780; nm += 10) std::fprintf(f, " SPEC_%d", nm);
        std::fprintf(f, "%sEND_DATA_FORMAT%sNUMBER_OF_SETS %d%sBEGIN_DATA%s", eol, eol, n, eol, eol);
        for (int s = 0; s < n; ++s) {
            std::fprintf(f, "%d %s", s + 1, SampleName(s).c_str());
            for (int nm = 360; nm <= 780; nm += 10) PrintReflectance(f, s, nm, shape, ' ');
            std::fputs(eol, f);
        }
        std::fprintf(f, "END_DATA%s", eol);
    } else if (layout == "sample-rows") {
        std::fputs("name", f);
        for (int nm = 360; nm <= 780; nm += 10) std::fprintf(f, ",%d", nm);
        std::fputs(eol, f);
        for (int s = 0; s < n; ++s) {
            std::fputs(SampleName(s).c_str(), f);
            for (int nm = 360; nm <= 780; nm += 10) PrintReflectance(f, s, nm, shape);
            std::fputs(eol, f);
        }
    } else {
        std::fputs("nm", f);
        for (int s = 0; s < n; ++s) std::fprintf(f, ",%s", SampleName(s).c_str());
        std::fputs(eol, f);
        for (int nm = 360; nm <= 780; nm += 10) {
            std::fprintf(f, "%d", nm);
            for (int s = 0; s < n; ++s) PrintReflectance(f, s, nm, shape);
            std::fputs(eol, f);
        }
    }
    return std::fclose(f) == 0 ? 0 : 1;
}

// The wall time of one run of command (output to /dev/null) in ns; -1 where
// it could not start or failed.
long long RunOnce(char** command) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto t0 = Clock::now();
    const bool started = posix_spawnp(&pid, command[0], &actions, nullptr, command, environ) == 0;
    int status = 0;
    if (started) waitpid(pid, &status, 0);
    const long long ns = NanosecondsSince(t0);
    posix_spawn_file_actions_destroy(&actions);
    if (!started || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", command[0]);
        return -1;
    }
    return ns;
}

template <typename T>
T Median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int Time(int runs, char** command) {
    std::vector<long long> times;
    for (int r = 0; r < runs; ++r) {
        times.push_back(RunOnce(command));
        if (times.back() < 0) return 1;
    }
    std::printf("%lld\n", Median(times));
    return 0;
}

int Pair(int runs, int argc, char** argv) {
    std::vector<char*> plain, more;
    int i = 0;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) plain.push_back(argv[i]);
    more = plain;
    for (++i; i < argc; ++i) more.push_back(argv[i]);
    if (plain.empty() || more.size() == plain.size()) {
        std::fprintf(stderr, "usage: bench_probe pair RUNS CMD... -- MORE...\n");
        return 2;
    }
    plain.push_back(nullptr);
    more.push_back(nullptr);
    std::vector<long long> a, b;
    std::vector<double> ratios;
    for (int r = 0; r < runs; ++r) {
        a.push_back(RunOnce(plain.data()));
        b.push_back(RunOnce(more.data()));
        if (a.back() < 0 || b.back() < 0) return 1;
        ratios.push_back(static_cast<double>(b.back()) / static_cast<double>(a.back()));
    }
    std::printf("%lld %lld %.4f\n", Median(a), Median(b), Median(ratios));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "fresh") return Fresh();
    if (mode == "touch" && argc == 3) return Touch(std::atol(argv[2]));
    if (mode == "count" && argc == 3) return Count(argv[2]);
    if (mode == "setlocale") return SetLocale();
    if (mode == "samples" && (argc == 5 || argc == 6))
        return Samples(argv[2], std::atoi(argv[3]), argv[4], argc == 6 ? argv[5] : "d4");
    if (mode == "time" && argc >= 4) return Time(std::atoi(argv[2]), argv + 3);
    if (mode == "pair" && argc >= 6) return Pair(std::atoi(argv[2]), argc - 3, argv + 3);
    std::fprintf(stderr, "usage: see bench/probe.cpp\n");
    return 2;
}
