// Threads as a demanding host has them: a real-time caller sharing a CPU with
// a busy normal thread, and fork() while another thread is inside an export.
// Each scenario runs in a child process that the test kills should it hang,
// so a lock that livelocks or stays taken shows as a failure, not a stuck run.
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "include/tristim.h"
#include "tests/support/fresh_library.h"
#include "tests/support/host.h"

namespace {

using namespace tristim;

// Runs scenario in a child process; its exit status, or -1 when it was still
// running after the watchdog's seconds (it is then killed). 77: skipped.
int RunInChild(int (*scenario)(), int watchdog_seconds) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(scenario());
    for (int waited_ms = 0; waited_ms < watchdog_seconds * 1000; waited_ms += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

bool PinToCpu(pthread_t thread, int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return pthread_setaffinity_np(thread, sizeof set, &set) == 0;
}

// A normal thread loops Initialize; a SCHED_FIFO thread on the same CPU asks
// the pitch every 200 µs. A lock whose waiter spins or yields never lets the
// holder run again once the real-time thread waits for it.
int RealTimeCallerOnTheCpuOfABusyThread() {
    if (Initialize("") != 1) return 2;
    cpu_set_t mine;
    if (sched_getaffinity(0, sizeof mine, &mine) != 0) return 2;
    int cpu = 0;
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &mine)) ++cpu;

    std::atomic<bool> done{false};
    std::thread busy([&] {
        while (!done.load()) Initialize("");
    });
    if (!PinToCpu(busy.native_handle(), cpu)) return 2;

    std::atomic<int> calls{0};
    std::thread realtime([&] {
        const timespec pause{0, 200000};
        for (int i = 0; i < 500; ++i) {
            if (GetWavelengthPitch() == 10) calls.fetch_add(1);
            nanosleep(&pause, nullptr);
        }
    });
    sched_param priority{};
    priority.sched_priority = 1;
    const bool raised = PinToCpu(realtime.native_handle(), cpu) &&
                        pthread_setschedparam(realtime.native_handle(), SCHED_FIFO, &priority) == 0;
    realtime.join();
    done = true;
    busy.join();
    if (!raised) return 77;
    return calls.load() == 500 ? 0 : 3;
}

TEST(HostileThreads, RealTimeCallerIsNotStarvedByANormalThread) {
    const int status = RunInChild(RealTimeCallerOnTheCpuOfABusyThread, 60);
    if (status == 77) GTEST_SKIP() << "this machine lets no thread run SCHED_FIFO (needs root or CAP_SYS_NICE)";
    EXPECT_EQ(status, 0) << (status == -1 ? "the real-time thread never got through (killed after 60 s)" : "");
}

// Every export once, with checks that show the stores are whole; 0 when all hold.
int CallEveryExportInChild() {
    alarm(20);  // a child that cannot take the lock dies here
    if (Initialize("") != 1) return 10;
    host::Spectrum flat = host::MakeSpectrum(360, 780, 1, [](int) { return 1.0; });
    IlluminantRecord spectrum = flat.record();
    if (SetIlluminant(40, &spectrum) != 1) return 11;
    std::vector<double> xyz{95.0, 100.0, 108.0};
    IlluminantRecord white{2, 0, 0, 7, xyz.data()};
    if (SetIlluminant(0, &white) != 1) return 12;
    const std::vector<double> ones(421, 0.01);
    const XyzArrays arrays{ones.data(), ones.data(), ones.data()};
    const CmfRecord cmf{360, 780, 1, 0, &arrays};
    if (SetCMF(10, &cmf) != 1) return 13;
    const XyzTriple wp{1, 100, 1};
    if (SetWeightValue(1, 41, 7, &wp, 421, &arrays) != 1) return 14;
    SetWavelengthPitch(10);
    if (GetWavelengthPitch() != 10) return 15;
    XyzArrays out{};
    GetWeightValue(1, 4, &out);
    const XyzTriple* d65 = GetWhitePoint(1, 4);
    if (out.y == nullptr || d65 == nullptr || d65->Z != 108.883) return 16;
    GetWeightValue(1, 40, &out);
    if (out.y == nullptr) return 17;
    SetWavelengthPitch(1);
    GetCMF(10, &out);
    if (out.y == nullptr || out.y[0] != 0.01) return 18;
    std::vector<double> room(421);
    IlluminantRecord back{0, 0, 0, 0, room.data()};
    GetIlluminant(40, &back);
    if (back.step != 1 || room[420] != 1.0) return 19;
    if (ClearUserIlluminant(40) != 1) return 20;
    if (MakeCapabilityList(10) != 1 || GetIlluminantListCount() < 1) return 21;
    ListItem item{};
    if (GetObserverListCount() < 5 || GetObserverItem(0, &item) != 1 || GetIlluminantItem(0, &item) != 1)
        return 22;
    const XyzTriple* registered = GetWhitePoint(1, 0);
    return registered != nullptr && registered->X == 95.0 ? 0 : 23;
}

// 20 children forked while another thread loops an export (a store and its
// derivation pass, the longest there is); each child calls every export.
int ForkWhileAnotherThreadIsInsideAnExport() {
    if (Initialize("") != 1) return 2;
    std::atomic<bool> done{false};
    std::thread busy([&] {
        host::Spectrum ramp = host::MakeSpectrum(360, 780, 1, [](int nm) { return nm / 500.0; });
        IlluminantRecord record = ramp.record();
        while (!done.load()) SetIlluminant(41, &record);
    });
    int failed = 0;
    for (int i = 0; i < 20; ++i) {
        usleep(1000 + 137 * i);  // land at different points of the pass
        const pid_t child = fork();
        if (child == 0) _exit(CallEveryExportInChild());
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "child %d: %s %d\n", i, WIFEXITED(status) ? "exit" : "signal",
                         WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
            ++failed;
        }
    }
    done = true;
    busy.join();
    return failed == 0 ? 0 : 3;
}

TEST(HostileThreads, ChildrenForkedDuringAnExportCanCallEveryExport) {
    EXPECT_EQ(RunInChild(ForkWhileAnotherThreadIsInsideAnExport, 120), 0);
}

}  // namespace
