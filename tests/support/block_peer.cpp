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
//   spin PATH        until PATH exists, keep moving the pitch and refilling every
//                    buffer, as busy peers do                                   (internals)
//   derive-check     Initialize, add a user observer equal to observer 1 and a user
//                    illuminant, and print "complete" if every set the pass should
//                    derive is there and the user observer's sets equal observer
//                    1's, else "incomplete"                                       (internals)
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
#include <vector>

#include "block/shared_block.h"
#include "store/illuminant_store.h"
#include "store/observer_store.h"
#include "store/weight_store.h"
#endif

namespace {

#if defined(TRISTIM_PEER_INTERNALS)
using tristim::block::kBufferDoubles;
using tristim::block::Shared;

double Pattern(int buffer, int i) { return 1000.0 * buffer + i + 0.25; }

template <class Visit>
void ForEachSlot(Visit visit) {
    double* white = &Shared().unused_white_point.X;
    for (int i = 0; i < 3; ++i) visit(white[i], Pattern(-1, i));
    for (int b = 0; b < 3; ++b) {
        for (int i = 0; i < kBufferDoubles; ++i) {
            visit(Shared().unused_buffers[b][i], Pattern(b, i));
            visit(Shared().unused_buffers[b + 3][i], Pattern(b + 3, i));
        }
    }
}

bool SameSet(int16_t a, int16_t b, int16_t illuminant, int16_t pitch) {
    const tristim::store::WeightSet* x = tristim::store::FindWeightSet(a, illuminant, pitch);
    const tristim::store::WeightSet* y = tristim::store::FindWeightSet(b, illuminant, pitch);
    return x != nullptr && y != nullptr && x->channels[0] == y->channels[0] &&
           x->channels[1] == y->channels[1] && x->channels[2] == y->channels[2];
}

bool DerivedSetsComplete() {
    using namespace tristim::store;
    if (Initialize("") != 1) return false;
    const CmfSet* nm1 = FindCmfSetNode(1, 1);
    const XyzArrays arrays{nm1->channels[0].data(), nm1->channels[1].data(), nm1->channels[2].data()};
    const CmfRecord cmf{360, 780, 1, 0, &arrays};
    std::vector<double> flat(421, 1.0);
    const IlluminantRecord spectrum{3, 360, 780, 1, flat.data()};
    if (SetCMF(10, &cmf) != 1 || SetIlluminant(40, &spectrum) != 1) return false;
    for (const IlluminantSpd* s = IlluminantStore().head; s != nullptr; s = s->next) {
        for (int16_t obs : {1, 2}) {
            if (FindWeightSet(obs, s->id, 1) == nullptr || FindWeightSet(obs, s->id, 10) == nullptr) {
                return false;
            }
        }
    }
    return SameSet(10, 1, 40, 1) && SameSet(10, 1, 40, 10);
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
        } else if (std::strcmp(cmd, "spin") == 0) {
            for (int n = 0; !std::filesystem::exists(arg); ++n) {
                SetWavelengthPitch(n % 2 == 0 ? 10 : 5);
                ForEachSlot([](double& v, double p) { v = p; });
            }
            ++i;
        } else if (std::strcmp(cmd, "derive-check") == 0) {
            std::puts(DerivedSetsComplete() ? "complete" : "incomplete");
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
