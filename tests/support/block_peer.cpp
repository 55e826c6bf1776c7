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
//   init             Initialize
//   race N           store N 1 nm spectra under 40, 41, 42 in turn
//   steady PATH      until PATH exists, check that the pitch stays what it was;
//                    print "steady", or "moved to N" at the first change
//   user40 SLOPE     store a 1 nm ramp of that slope under illuminant 40
//   hold40           take the pitch-10 weights of (1, 40) and remember their values
//   query40          ask for the weights of (1, 40) again
//   held40?          print "same" if the weights taken by hold40 still show their
//                    values, else "changed"
//   read421 ILL      read 421 values of every channel of (1, ILL) at the current
//                    pitch and print "read"
//   touch PATH       create PATH (a signal to another process)
//   await PATH       wait until PATH exists (20 s at most, then exit 3)
//   hold             sleep until killed (60 s at most)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "include/tristim.h"
#if defined(TRISTIM_PEER_INTERNALS)
#include "block/shared_block.h"
#include "store/illuminant_store.h"
#include "store/observer_store.h"
#include "store/weight_store.h"
#endif

namespace {

// A 1 nm spectrum from 360 to 780 nm rising with slope (a flat one for 0).
std::vector<double> Ramp(double slope) {
    std::vector<double> v(421);
    for (int i = 0; i < 421; ++i) v[static_cast<size_t>(i)] = 1.0 + slope * i / 420.0;
    return v;
}

int32_t StoreRamp(int illuminant, double slope) {
    std::vector<double> v = Ramp(slope);
    const IlluminantRecord r{3, 360, 780, 1, v.data()};
    return SetIlluminant(illuminant, &r);
}

XyzArrays g_held{};
std::vector<double> g_held_values;

std::vector<double> ValuesOf(const XyzArrays& a) {
    std::vector<double> v;
    for (const double* c : {a.x, a.y, a.z}) v.insert(v.end(), c, c + 421);
    return v;
}

#if defined(TRISTIM_PEER_INTERNALS)
using tristim::block::Shared;

// The block's words besides the pitch, which a later layout may use: shared
// like the pitch, and zero for a first loader.
int16_t Pattern(int i) { return static_cast<int16_t>(1000 + i); }

template <class Visit>
void ForEachSlot(Visit visit) {
    for (int i = 0; i < 3; ++i) visit(Shared().reserved[i], Pattern(i));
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
        } else if (std::strcmp(cmd, "choose") == 0) {
            // The block is settled at the first call: a choice made before
            // it counts, one made after it does not.
#if defined(_WIN32)
            SetEnvironmentVariableA("TRISTIM_SHARED_BLOCK", arg);
#else
            setenv("TRISTIM_SHARED_BLOCK", arg, 1);
#endif
            ++i;
#if defined(TRISTIM_PEER_INTERNALS)
        } else if (std::strcmp(cmd, "zero?") == 0) {
            bool zero = Shared().pitch_from_10 == 0;
            ForEachSlot([&](int16_t& v, int16_t) { zero = zero && v == 0; });
            std::puts(zero ? "zero" : "dirty");
        } else if (std::strcmp(cmd, "fill") == 0) {
            ForEachSlot([](int16_t& v, int16_t p) { v = p; });
        } else if (std::strcmp(cmd, "filled?") == 0) {
            bool filled = true;
            ForEachSlot([&](int16_t& v, int16_t p) { filled = filled && v == p; });
            std::puts(filled ? "filled" : "other");
        } else if (std::strcmp(cmd, "spin") == 0) {
            for (int n = 0; !std::filesystem::exists(arg); ++n) {
                SetWavelengthPitch(n % 2 == 0 ? 10 : 5);
                ForEachSlot([](int16_t& v, int16_t p) { v = p; });
            }
            ++i;
        } else if (std::strcmp(cmd, "derive-check") == 0) {
            std::puts(DerivedSetsComplete() ? "complete" : "incomplete");
#endif
        } else if (std::strcmp(cmd, "init") == 0) {
            if (Initialize("") != 1) return 4;
        } else if (std::strcmp(cmd, "race") == 0) {
            for (int n = 0; n < std::atoi(arg); ++n) StoreRamp(40 + n % 3, n % 7);
            ++i;
        } else if (std::strcmp(cmd, "steady") == 0) {
            const uint32_t pitch = GetWavelengthPitch();
            uint32_t now = pitch;
            while (now == pitch && !std::filesystem::exists(arg)) now = GetWavelengthPitch();
            if (now == pitch) {
                std::puts("steady");
            } else {
                std::printf("moved to %u\n", static_cast<unsigned>(now));
            }
            ++i;
        } else if (std::strcmp(cmd, "user40") == 0) {
            if (StoreRamp(40, std::atof(arg)) != 1) return 4;
            ++i;
        } else if (std::strcmp(cmd, "hold40") == 0) {
            GetWeightValue(1, 40, &g_held);
            if (g_held.y == nullptr) return 4;
            g_held_values = ValuesOf(g_held);
        } else if (std::strcmp(cmd, "query40") == 0) {
            XyzArrays again{};
            GetWeightValue(1, 40, &again);
        } else if (std::strcmp(cmd, "held40?") == 0) {
            std::puts(ValuesOf(g_held) == g_held_values ? "same" : "changed");
        } else if (std::strcmp(cmd, "read421") == 0) {
            XyzArrays a{};
            GetWeightValue(1, std::atoi(arg), &a);
            if (a.y == nullptr) return 4;
            volatile double sum = 0;
            for (double v : ValuesOf(a)) sum = sum + v;
            std::puts("read");
            ++i;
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
