// The floor: the numerical kernels alone, on the very inputs that Initialize
// and SetIlluminant hand them, without stores, look-ups or locale calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/builtin_tables.h"
#include "derive/resample.h"
#include "derive/weights.h"
#include "include/tristim.h"

namespace {

using namespace tristim;
using Grid1nm = std::array<double, derive::kPoints1nm>;

// The 10 nm kernel as it was before its sums ran side by side: one channel at
// a time, one node after the other, every addition waiting for the one before.
// The baseline of the kernel's speed-up, and a check that the bits are the same.
int SerialWeights10nm(const double* spectrum, const XyzArrays& cmf, const derive::FactorArrays& out,
                      XyzTriple* white) {
    double sum = 0.0;
    for (int k = 0; k < derive::kPoints1nm; ++k) sum = sum + cmf.y[k] * spectrum[k];
    if (sum == 0.0) return 0;
    const double d = sum / 100.0;
    const double* const cbar[3] = {cmf.x, cmf.y, cmf.z};
    double* const factor[3] = {out.x, out.y, out.z};
    double* const total_of[3] = {&white->X, &white->Y, &white->Z};
    for (int c = 0; c < 3; ++c) {
        double channel_total = 0.0;
        for (int b = 0; b < derive::kNodes10nm; ++b) {
            const double* t = derive::CoefficientTableOfNode(b);
            double total = 0.0;
            for (int j = 0; j < 41; ++j) {
                const int k = 10 * b - 20 + j;
                if (k < 0 || k >= derive::kPoints1nm) continue;
                total = total + (spectrum[k] * t[j]) * cbar[c][k];
            }
            factor[c][b] = total / d;
            channel_total = channel_total + factor[c][b];
        }
        *total_of[c] = channel_total;
    }
    return 1;
}

struct Observer {
    int16_t id;
    XyzArrays cmf;
};

// The built-in observers' 1 nm colour-matching functions, as the pass reads them.
std::vector<Observer> Observers1nm() {
    std::vector<Observer> observers;
    for (const data::BuiltInCmfRecord* r : data::BuiltInCmfTables)
        if (r->step == 1) observers.push_back({r->observer, XyzArrays{r->x, r->y, r->z}});
    return observers;
}

// One set Initialize derives: a built-in spectrum on the grid, an observer,
// and whether the 10 nm form is computed too (no built-in table of the pair).
struct StartUpSet {
    Grid1nm spectrum;
    XyzArrays cmf;
    bool with10nm;
};

bool HasBuiltInTable(int16_t observer, int16_t illuminant) {
    return std::any_of(std::begin(data::BuiltInWeightTables), std::end(data::BuiltInWeightTables),
                       [&](const data::BuiltInWeightRecord* r) {
                           return r->observer == observer && r->illuminant == illuminant;
                       });
}

std::vector<StartUpSet> StartUpSets() {
    std::vector<StartUpSet> sets;
    for (const data::BuiltInIlluminantRecord* r : data::BuiltInIlluminantTables) {
        Grid1nm spectrum{};  // 380 nm spectra: 360..379 nm stay zero
        std::copy_n(r->values, derive::kPoints1nm - (r->first_wavelength - 360),
                    spectrum.begin() + (r->first_wavelength - 360));
        for (const Observer& o : Observers1nm())
            sets.push_back({spectrum, o.cmf, !HasBuiltInTable(o.id, r->illuminant)});
    }
    return sets;
}

// A smooth positive spectrum at 5 nm, 360..780 nm, and the same one at 1 nm:
// what the SetIlluminant benchmarks store.
std::array<double, derive::kPoints5nm> Spectrum5nm() {
    std::array<double, derive::kPoints5nm> s{};
    for (int i = 0; i < derive::kPoints5nm; ++i) s[i] = 50.0 + 0.25 * i;
    return s;
}

struct Factors {
    double x[derive::kPoints1nm], y[derive::kPoints1nm], z[derive::kPoints1nm];
    XyzTriple white;
    derive::FactorArrays Arrays() { return {x, y, z}; }
};

void BM_Resample5nmTo1nm(benchmark::State& state) {
    const auto in = Spectrum5nm();
    Grid1nm out{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(derive::ResampleTo1nm(in.data(), out.data()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Resample5nmTo1nm);

template <int (*Kernel)(const double*, const XyzArrays&, const derive::FactorArrays&, XyzTriple*)>
void BM_OneSet(benchmark::State& state) {
    Grid1nm spectrum{};
    derive::ResampleTo1nm(Spectrum5nm().data(), spectrum.data());
    const XyzArrays cmf = Observers1nm().front().cmf;
    Factors f{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(Kernel(spectrum.data(), cmf, f.Arrays(), &f.white));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OneSet<derive::ComputeWeights10nm>)->Name("BM_Weights10nm");
BENCHMARK(BM_OneSet<SerialWeights10nm>)->Name("BM_Weights10nmSerial");
BENCHMARK(BM_OneSet<derive::ComputeWeights1nm>)->Name("BM_Weights1nm");

// Every kernel call of Initialize's derivation pass (38 sets).
void BM_KernelsOfInitialize(benchmark::State& state) {
    const std::vector<StartUpSet> sets = StartUpSets();
    Factors f{};
    for (auto _ : state) {
        for (const StartUpSet& s : sets) {
            if (s.with10nm) derive::ComputeWeights10nm(s.spectrum.data(), s.cmf, f.Arrays(), &f.white);
            derive::ComputeWeights1nm(s.spectrum.data(), s.cmf, f.Arrays(), &f.white);
            benchmark::ClobberMemory();
        }
    }
}
BENCHMARK(BM_KernelsOfInitialize);

// Every kernel call of SetIlluminant(40, spectrum): both forms for each of the
// two built-in observers, after resampling when the spectrum is at 5 nm.
void BM_KernelsOfSetIlluminant(benchmark::State& state) {
    const bool at5nm = state.range(0) == 5;
    const auto in = Spectrum5nm();
    Grid1nm spectrum{};
    derive::ResampleTo1nm(in.data(), spectrum.data());
    const std::vector<Observer> observers = Observers1nm();
    Factors f{};
    for (auto _ : state) {
        if (at5nm) derive::ResampleTo1nm(in.data(), spectrum.data());
        for (const Observer& o : observers) {
            derive::ComputeWeights10nm(spectrum.data(), o.cmf, f.Arrays(), &f.white);
            derive::ComputeWeights1nm(spectrum.data(), o.cmf, f.Arrays(), &f.white);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KernelsOfSetIlluminant)->Arg(1)->Arg(5);

// The interleaved kernel must give the serial kernel's bits; a benchmark of a
// wrong kernel measures nothing worth having.
bool SameBitsAsSerial() {
    for (const StartUpSet& s : StartUpSets()) {
        Factors a{}, b{};
        derive::ComputeWeights10nm(s.spectrum.data(), s.cmf, a.Arrays(), &a.white);
        SerialWeights10nm(s.spectrum.data(), s.cmf, b.Arrays(), &b.white);
        if (std::memcmp(a.x, b.x, sizeof a.x) != 0 || std::memcmp(a.y, b.y, sizeof a.y) != 0 ||
            std::memcmp(a.z, b.z, sizeof a.z) != 0 || std::memcmp(&a.white, &b.white, sizeof a.white) != 0)
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!SameBitsAsSerial()) {
        std::fprintf(stderr, "the 10 nm kernel differs from the serial kernel\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
