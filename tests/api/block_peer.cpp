// A process that has the library loaded and runs the commands of its command
// line against the shared block, for the multi-process tests:
//   pitch            print the current pitch
//   setpitch N       set the current pitch
//   zero?            print "zero" if every buffer of the block is zero, else "dirty"
//   fill             write a pattern into every buffer
//   filled?          print "filled" if every buffer holds the pattern, else "other"
//   touch PATH       create PATH (a signal to another process)
//   await PATH       wait until PATH exists (10 s at most, then exit 3)
//   hold             sleep until killed (30 s at most)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "api/shared_block.h"
#include "include/tristim.h"

namespace {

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

bool Exists(const char* path) { return access(path, F_OK) == 0; }

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    for (int i = 1; i < argc; ++i) {
        const std::string cmd = argv[i];
        const char* arg = i + 1 < argc ? argv[i + 1] : "";
        if (cmd == "pitch") {
            std::printf("%u\n", GetWavelengthPitch());
        } else if (cmd == "setpitch") {
            SetWavelengthPitch(std::atoi(arg));
            ++i;
        } else if (cmd == "zero?") {
            bool zero = Shared().pitch_from_10 == 0;
            ForEachSlot([&](double& v, double) { zero = zero && v == 0.0; });
            std::puts(zero ? "zero" : "dirty");
        } else if (cmd == "fill") {
            ForEachSlot([](double& v, double p) { v = p; });
        } else if (cmd == "filled?") {
            bool filled = true;
            ForEachSlot([&](double& v, double p) { filled = filled && v == p; });
            std::puts(filled ? "filled" : "other");
        } else if (cmd == "touch") {
            if (FILE* f = std::fopen(arg, "w")) std::fclose(f);
            ++i;
        } else if (cmd == "await") {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!Exists(arg)) {
                if (std::chrono::steady_clock::now() > deadline) return 3;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ++i;
        } else if (cmd == "hold") {
            std::this_thread::sleep_for(std::chrono::seconds(30));
        } else {
            std::fprintf(stderr, "unknown command %s\n", cmd.c_str());
            return 2;
        }
    }
    return 0;
}
