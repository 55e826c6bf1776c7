// The exports as a host calls them: through the public header and the shared
// library, the export lock included. Run with TRISTIM_SHARED_BLOCK=private, so
// that the pitch these benchmarks set is no one else's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tristim.h"

namespace {

// The spectra SetIlluminant stores: smooth and positive, 360..780 nm.
std::vector<double> Spectrum(int step) {
    std::vector<double> s((780 - 360) / step + 1);
    for (size_t i = 0; i < s.size(); ++i) s[i] = 50.0 + 0.05 * static_cast<double>(i) * step;
    return s;
}

void BM_SetIlluminant(benchmark::State& state) {
    const int step = static_cast<int>(state.range(0));
    std::vector<double> values = Spectrum(step);
    const IlluminantRecord record{3, 360, 780, static_cast<int16_t>(step), values.data()};
    for (auto _ : state) benchmark::DoNotOptimize(SetIlluminant(40, &record));
}

// What the queries find besides the built-in data: a user observer (1 nm,
// 360..780 nm), a user illuminant and a registered white point. Made after the
// SetIlluminant benchmarks, whose pass would otherwise visit one more observer.
void AddUserData() {
    static bool done = false;
    if (done) return;
    done = true;
    std::vector<double> cmf[3];
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k <= 420; ++k) cmf[c].push_back(std::exp(-std::pow((k - 100.0 * (c + 1)) / 40.0, 2)));
    static const std::vector<double> kept[3] = {cmf[0], cmf[1], cmf[2]};
    const XyzArrays arrays{kept[0].data(), kept[1].data(), kept[2].data()};
    const CmfRecord record{360, 780, 1, 0, &arrays};
    SetCMF(10, &record);
    std::vector<double> values = Spectrum(5);
    const IlluminantRecord spectrum{3, 360, 780, 5, values.data()};
    SetIlluminant(41, &spectrum);
    double white[3] = {95.0, 100.0, 108.0};
    const IlluminantRecord registration{2, 0, 0, 7, white};
    SetIlluminant(41, &registration);
}

struct Ids {
    int first_builtin = 0, last_builtin = 0;
};

// The first and the last built-in illuminant of the capability list at 10 nm:
// the two ends of the weight store's built-in part.
Ids BuiltInEnds() {
    Ids ids;
    MakeCapabilityList(10);
    for (int32_t i = 0; i < GetIlluminantListCount(); ++i) {
        ListItem item{};
        GetIlluminantItem(i, &item);
        if (item.id >= 40) continue;
        if (ids.first_builtin == 0) ids.first_builtin = item.id;
        ids.last_builtin = item.id;
    }
    return ids;
}

// The last index of each list at the pitch of the benchmark that runs, read
// before its loop, so that an iteration of a "last" query is one call.
int32_t g_last_observer = 0, g_last_illuminant = 0;

void RegisterQueries() {
    const Ids ids = BuiltInEnds();
    const int first = ids.first_builtin, last = ids.last_builtin;
    std::vector<std::pair<std::string, std::function<void()>>> queries = {
        {"GetWeightValue(1;" + std::to_string(first) + ")",
         [first] { XyzArrays a; GetWeightValue(1, first, &a); benchmark::DoNotOptimize(a); }},
        {"GetWeightValue(2;" + std::to_string(last) + ")",
         [last] { XyzArrays a; GetWeightValue(2, last, &a); benchmark::DoNotOptimize(a); }},
        {"GetWeightValue(1;41)_user", [] { XyzArrays a; GetWeightValue(1, 41, &a); benchmark::DoNotOptimize(a); }},
        {"GetWhitePoint(1;" + std::to_string(first) + ")",
         [first] { benchmark::DoNotOptimize(GetWhitePoint(1, first)); }},
        {"GetWhitePoint(2;" + std::to_string(last) + ")",
         [last] { benchmark::DoNotOptimize(GetWhitePoint(2, last)); }},
        {"GetWhitePoint(1;41)_user", [] { benchmark::DoNotOptimize(GetWhitePoint(1, 41)); }},
        {"GetWhitePoint(1;0)_registered", [] { benchmark::DoNotOptimize(GetWhitePoint(1, 0)); }},
        {"GetCMF(1)", [] { XyzArrays a; GetCMF(1, &a); benchmark::DoNotOptimize(a); }},
        {"GetCMF(2)", [] { XyzArrays a; GetCMF(2, &a); benchmark::DoNotOptimize(a); }},
        {"GetCMF(10)_user", [] { XyzArrays a; GetCMF(10, &a); benchmark::DoNotOptimize(a); }},
        {"GetWavelengthPitch", [] { benchmark::DoNotOptimize(GetWavelengthPitch()); }},
        {"GetObserverListCount", [] { benchmark::DoNotOptimize(GetObserverListCount()); }},
        {"GetObserverItem(0)", [] { ListItem i; benchmark::DoNotOptimize(GetObserverItem(0, &i)); }},
        {"GetObserverItem(last)",
         [] { ListItem i; benchmark::DoNotOptimize(GetObserverItem(g_last_observer, &i)); }},
        {"GetIlluminantListCount", [] { benchmark::DoNotOptimize(GetIlluminantListCount()); }},
        {"GetIlluminantItem(0)", [] { ListItem i; benchmark::DoNotOptimize(GetIlluminantItem(0, &i)); }},
        {"GetIlluminantItem(last)",
         [] { ListItem i; benchmark::DoNotOptimize(GetIlluminantItem(g_last_illuminant, &i)); }},
        {"GetIlluminant(4)_copies",
         [] {
             static double values[421];
             IlluminantRecord r{0, 0, 0, 0, values};
             GetIlluminant(4, &r);
             benchmark::DoNotOptimize(r);
         }},
    };
    for (int pitch : {10, 5, 1}) {
        for (const auto& [name, query] : queries) {
            benchmark::RegisterBenchmark(("BM_Query/" + name + "/pitch:" + std::to_string(pitch)).c_str(),
                                         [pitch, query](benchmark::State& state) {
                                             AddUserData();
                                             SetWavelengthPitch(pitch);
                                             MakeCapabilityList(pitch);
                                             g_last_observer = GetObserverListCount() - 1;
                                             g_last_illuminant = GetIlluminantListCount() - 1;
                                             for (auto _ : state) query();
                                         });
        }
    }
}

// 10,000 sets of colour-matching functions at steps no other query asks for:
// a look-up finds its set, or that there is none (observer 1 at pitch 10),
// through the index, as with a handful, where a walk would pass them all.
void RegisterQueryAmongManySets() {
    benchmark::RegisterBenchmark("BM_Query/GetCMF(1)_among_10000_sets/pitch:10", [](benchmark::State& state) {
        AddUserData();
        static bool stored = false;
        if (!stored) {
            stored = true;
            static const std::vector<double> ones(421, 0.5);
            const XyzArrays arrays{ones.data(), ones.data(), ones.data()};
            for (int step = 100; step < 10100; ++step) {
                const CmfRecord far{360, 780, static_cast<int16_t>(step), 0, &arrays};
                SetCMF(11 + step % 2, &far);
            }
        }
        SetWavelengthPitch(10);
        for (auto _ : state) {
            XyzArrays a;
            GetCMF(1, &a);
            benchmark::DoNotOptimize(a);
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (Initialize("") != 1) {
        std::fprintf(stderr, "Initialize failed\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RegisterBenchmark("BM_SetIlluminant", BM_SetIlluminant)->Arg(1)->Arg(5);
    RegisterQueries();
    RegisterQueryAmongManySets();  // last: the sets it stores stay
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
