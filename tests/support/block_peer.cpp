// A process that has the library loaded and runs the commands of its command
// line, for the multi-process tests of the shared block. Built as a host of
// the shared library (exports only) and, with TRISTIM_PEER_INTERNALS, linked
// with the library's internals so that it can also read and write every
// buffer of the block.
//   pitch            print the current pitch
//   setpitch N       set the current pitch
//   zero?            print "zero" if the whole block is zero, else "dirty"          (internals)
//   fill             write a pattern into every buffer                               (internals)
//   filled?          print "filled" if every buffer holds the pattern, else "other" (internals)
//   touch PATH       create PATH (a signal to another process)
//   await PATH       wait until PATH exists (20 s at most, then exit 3)
//   hold             sleep until killed (60 s at most)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "include/tristim.h"
#if defined(TRISTIM_PEER_INTERNALS)
#include "api/shared_block.h"
#endif

namespace {

#if defined(TRISTIM_PEER_INTERNALS)
using tristim::api::kBufferDoubles;
using tristim::api::Shared;

double Pattern(int buffer, int i) { return 1000.0 * buffer + i + 0.25; }

template <class Visit>
void ForEachSlot(Visit visit) {
    double* white = &Shared().white_point.X;
    for (int i = 0; i < 3; ++i) visit(white[i], Pattern(-1, i));
    for (int b = 0; b < 3; ++b) {
        for (int i = 0; i < kBufferDoubles; ++i) {
            visit(Shared().cmf_buffers[b][i], Pattern(b, i));
            visit(Shared().weight_buffers[b][i], Pattern(b + 3, i));
        }
    }
}
#endif

}  // namespace

int main(int argc, char** argv) {
    using namespace std::chrono_literals;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    for (int i = 1; i < argc; ++i) {
        const char* cmd = argv[i];
        const char* arg = i + 1 < argc ? argv[i + 1] : "";
        if (std::strcmp(cmd, "pitch") == 0) {
            std::printf("%u\n", static_cast<unsigned>(GetWavelengthPitch()));
        } else if (std::strcmp(cmd, "setpitch") == 0) {
            SetWavelengthPitch(std::atoi(arg));
            ++i;
#if defined(TRISTIM_PEER_INTERNALS)
        } else if (std::strcmp(cmd, "zero?") == 0) {
            bool zero = Shared().pitch_from_10 == 0;
            ForEachSlot([&](double& v, double) { zero = zero && v == 0.0; });
            std::puts(zero ? "zero" : "dirty");
        } else if (std::strcmp(cmd, "fill") == 0) {
            ForEachSlot([](double& v, double p) { v = p; });
        } else if (std::strcmp(cmd, "filled?") == 0) {
            bool filled = true;
            ForEachSlot([&](double& v, double p) { filled = filled && v == p; });
            std::puts(filled ? "filled" : "other");
#endif
        } else if (std::strcmp(cmd, "touch") == 0) {
            if (FILE* f = std::fopen(arg, "w")) std::fclose(f);
            ++i;
        } else if (std::strcmp(cmd, "await") == 0) {
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            while (!std::filesystem::exists(arg)) {
                if (std::chrono::steady_clock::now() > deadline) return 3;
                std::this_thread::sleep_for(5ms);
            }
            ++i;
        } else if (std::strcmp(cmd, "hold") == 0) {
            std::this_thread::sleep_for(60s);
        } else {
            std::fprintf(stderr, "unknown command %s\n", cmd);
            return 2;
        }
    }
    return 0;
}
