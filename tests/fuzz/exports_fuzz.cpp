// libFuzzer target: drives the 16 exports with sequences of calls whose ids,
// record headers, counts and values come from the fuzzer, the way a careless
// host might make them, and checks after each sequence that no weight set's
// arrays disagree with the count it was created with. AddressSanitizer and
// UndefinedBehaviorSanitizer catch any read or write beyond what was handed
// in or out, and any undefined arithmetic on the way.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "include/tristim.h"
#include "store/weight_store.h"

namespace {

// Observer ids and pitches from a small set, so that the stores stay small
// while the interesting values (built-in, user, refused, odd pitches) recur.
int PickObserver(FuzzedDataProvider& in) {
    static const int kIds[] = {1, 2, 10, 11, 12, 0, 3, 13, -1, 65537, 7};
    return in.PickValueInArray(kIds);
}
int PickIlluminant(FuzzedDataProvider& in) {
    static const int kIds[] = {1, 4, 11, 14, 17, 18, 28, 40, 41, 42, 0, 29, 39, 43, -1, 65540};
    return in.PickValueInArray(kIds);
}
int PickPitch(FuzzedDataProvider& in) {
    static const int kPitches[] = {1, 5, 10, 2, 3, 0, -1, 65546};
    return in.PickValueInArray(kPitches);
}
int16_t PickWavelength(FuzzedDataProvider& in) {
    static const int16_t kNm[] = {360, 380, 400, 700, 780, 800, 0, -5, 32767, -32768};
    return in.ConsumeBool() ? in.PickValueInArray(kNm) : in.ConsumeIntegral<int16_t>();
}
int16_t PickStep(FuzzedDataProvider& in) {
    static const int16_t kSteps[] = {1, 5, 10, 0, -1, 2, 20};
    return in.ConsumeBool() ? in.PickValueInArray(kSteps) : in.ConsumeIntegral<int16_t>();
}

// Values as a host might send them: mostly ordinary, sometimes zero, negative,
// huge or not finite.
double PickValue(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0: return 0.0;
        case 1: return -1.0;
        case 2: return 1e308;
        case 3: return NAN;
        case 4: return INFINITY;
        default: return in.ConsumeFloatingPointInRange(0.0, 200.0);
    }
}

// The count a record announces, as the library computes it; the host's
// arrays hold exactly that many values (fewer than none: none).
size_t Announced(int16_t first, int16_t last, int16_t step) {
    if (step == 0) return 0;
    const int32_t n = (int32_t{last} - int32_t{first}) / int32_t{step} + 1;
    return n > 0 ? static_cast<size_t>(n) : 0;
}

std::vector<double> Values(FuzzedDataProvider& in, size_t n) {
    std::vector<double> v(n, in.ConsumeBool() ? 1.0 : 0.5);
    for (size_t i = 0; i < n && i < 64 && in.remaining_bytes() > 0; ++i) v[i * 7 % n] = PickValue(in);
    return v;
}

volatile double g_sink;

void ReadAll(const XyzArrays& a, size_t n) {
    if (a.x == nullptr) return;
    for (size_t i = 0; i < n; ++i) g_sink = a.x[i] + a.y[i] + a.z[i];
}

void Step(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 11)) {
        case 0: {
            const int16_t count = in.ConsumeIntegralInRange<int16_t>(-2, 450);
            std::vector<double> v = Values(in, count > 0 ? static_cast<size_t>(count) : 0);
            const XyzArrays a{v.data(), v.data(), v.data()};
            const XyzTriple w{PickValue(in), 100.0, PickValue(in)};
            SetWeightValue(PickObserver(in), PickIlluminant(in), PickPitch(in), &w, count, &a);
            break;
        }
        case 1: {
            XyzArrays out{};
            const int illuminant = PickIlluminant(in);
            GetWeightValue(PickObserver(in), illuminant, &out);
            const int16_t id = static_cast<int16_t>(illuminant);
            if (id >= 40 && id <= 42) ReadAll(out, 421);  // the shared buffer
            break;
        }
        case 2: {
            const int16_t first = PickWavelength(in), last = PickWavelength(in), step = PickStep(in);
            const size_t n = Announced(first, last, step);
            if (n > 40000) break;
            std::vector<double> v = Values(in, n);
            const XyzArrays a{v.data(), v.data(), v.data()};
            const CmfRecord r{first, last, step, 0, &a};
            SetCMF(PickObserver(in), &r);
            break;
        }
        case 3: {
            XyzArrays out{};
            const int observer = PickObserver(in);
            GetCMF(observer, &out);
            const int16_t id = static_cast<int16_t>(observer);
            if (id >= 10 && id <= 12) ReadAll(out, 421);
            break;
        }
        case 4: {
            const int16_t first = PickWavelength(in), last = PickWavelength(in), step = PickStep(in);
            const int16_t kind = in.ConsumeBool() ? 3 : in.ConsumeIntegral<int16_t>();
            const size_t n = kind == 2 ? 3 : Announced(first, last, step);
            if (n > 40000) break;
            std::vector<double> v = Values(in, n);
            const IlluminantRecord r{kind, first, last, step, v.data()};
            SetIlluminant(PickIlluminant(in), &r);
            break;
        }
        case 5: {
            static std::vector<double> room(32768);
            IlluminantRecord r{0, 0, 0, 0, room.data()};
            GetIlluminant(PickIlluminant(in), &r);
            break;
        }
        case 6: ClearUserIlluminant(PickIlluminant(in)); break;
        case 7: MakeCapabilityList(PickPitch(in)); break;
        case 8: SetWavelengthPitch(PickPitch(in)); break;
        case 9: {
            const XyzTriple* w = GetWhitePoint(PickObserver(in), PickIlluminant(in));
            if (w != nullptr) g_sink = w->X + w->Y + w->Z;
            break;
        }
        case 10: {
            ListItem item{};
            GetIlluminantItem(in.ConsumeIntegralInRange(-2, 40), &item);
            GetObserverItem(in.ConsumeIntegralInRange(-2, 40), &item);
            break;
        }
        default: {
            // Null pointers wherever the host passes one.
            GetWeightValue(1, 4, nullptr);
            GetCMF(1, nullptr);
            GetIlluminant(1, nullptr);
            GetObserverItem(0, nullptr);
            GetIlluminantItem(0, nullptr);
            if (SetCMF(10, nullptr) != 0 || SetIlluminant(40, nullptr) != 0 ||
                SetWeightValue(1, 4, 10, nullptr, 0, nullptr) != 0) {
                std::abort();
            }
            break;
        }
    }
}

// Arrays are never resized after creation: replacements write in place.
void CheckStore() {
    for (const auto* s = tristim::store::WeightStore().head; s != nullptr; s = s->next) {
        for (const auto& c : s->channels) {
            if (c.size() != static_cast<size_t>(s->count)) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (Initialize("") != 1) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    for (int i = 0; i < 32 && in.remaining_bytes() > 0; ++i) Step(in);
    CheckStore();
    SetWavelengthPitch(10);
    return 0;
}
