// libFuzzer target: drives the 16 exports the way a careless or hostile host
// might, every input against a library as a host finds it right after loading,
// and checks after every call what a host relies on:
//   - every array handed out in the input stays readable for 421 values per
//     channel (AddressSanitizer reports a read past its end or of freed
//     memory), and its three addresses are all set or all null;
//   - white points are finite, unless the host itself stored a non-finite one
//     under that key;
//   - each list count equals the items readable, every item carries its text id;
//   - the pitch changes only with SetWavelengthPitch and Initialize;
//   - what the host stores comes back: weights, colour-matching functions
//     (stored at the current pitch), spectra and white points, bit for bit,
//     with zeros past the values of a new set, at the address handed out
//     before when the replacement fits;
//   - results are exactly 0 or 1, GetIlluminant writes no more than it reports.
// An input may call before Initialize and call Initialize again. At its end
// the library is torn down as at unload, so the next input starts fresh, an
// input reproduces alone and leak detection stays on.
//
// Input: one byte (3 in 4 values start initialised), then calls, each an
// operation byte followed by its operands (bytes read as 0 past the end).
// Workers must not share a block with the user's hosts or with each other:
// without TRISTIM_SHARED_BLOCK=private the target restarts itself with it.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "include/tristim.h"
#include "store/capability_list.h"
#include "store/ids.h"
#include "store/illuminant_store.h"
#include "store/list.h"
#include "store/observer_store.h"
#include "store/weight_store.h"

namespace {

constexpr size_t kReadable = 421;  // the most values any pitch implies
constexpr int kMaxCalls = 256;     // per input, so that one input stays quick

// The exports in the header's order; g_calls counts the calls the inputs make.
enum Export {
    kGetWeightValue, kSetWeightValue, kGetWhitePoint, kSetWavelengthPitch, kGetWavelengthPitch,
    kGetCMF, kSetCMF, kGetObserverListCount, kGetObserverItem, kSetIlluminant, kGetIlluminant,
    kClearUserIlluminant, kMakeCapabilityList, kGetIlluminantListCount, kGetIlluminantItem,
    kInitialize, kExports
};
const char* const kNames[kExports] = {
    "GetWeightValue", "SetWeightValue", "GetWhitePoint", "SetWavelengthPitch",
    "GetWavelengthPitch", "GetCMF", "SetCMF", "GetObserverListCount", "GetObserverItem",
    "SetIlluminant", "GetIlluminant", "ClearUserIlluminant", "MakeCapabilityList",
    "GetIlluminantListCount", "GetIlluminantItem", "Initialize"};
uint64_t g_calls[kExports];
uint64_t g_inputs;
// The cases a host reaches rarely: calls into a library not yet initialised,
// Initialize on one that is, white points registered with kind 2.
uint64_t g_calls_before_initialize, g_initialize_again, g_registrations;
bool g_initialised;

void Count(Export e) {
    ++g_calls[e];
    if (!g_initialised && e != kInitialize) ++g_calls_before_initialize;
}
template <class F, class... Args>
auto Call(Export e, F f, Args... args) {
    Count(e);
    return f(args...);
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "exports_fuzz: %s\n", what);
    std::abort();
}
void Expect(bool ok, const char* what) {
    if (!ok) Fail(what);
}

// Operands in input order; 0 once the input is used up.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint16_t Word() {
        const uint16_t low = Byte();
        return static_cast<uint16_t>(low | Byte() << 8);
    }
    template <class T, size_t N>
    T Pick(const T (&table)[N]) { return table[Byte() % N]; }
};

// Ids, pitches and counts mostly from small tables, so that the interesting
// values (built-in, user, refused, high bits set) recur; sometimes any value.
int Observer(Input& in) {
    static const int kIds[] = {1, 2, 10, 11, 12, 0, 3, 13, -1, 65537, 65546, 9};
    return in.Pick(kIds);
}
int Illuminant(Input& in) {
    static const int kIds[] = {1, 4, 11, 14, 17, 18, 28, 40, 41, 42, 0, 29, 39, 43, -1, 65540, 65576};
    return in.Pick(kIds);
}
int Pitch(Input& in) {
    static const int kPitches[] = {10, 1, 5, 10, 1, 2, 0, -1, 20, 65546, 65537, 421};
    return in.Pick(kPitches);
}
int16_t Wavelength(Input& in) {
    static const int16_t kNm[] = {360, 380, 780, 360, 780, 400, 700, 830, 779, 781, 0, -5, 32767, -32768};
    const uint8_t b = in.Byte();
    return b < 240 ? kNm[b % std::size(kNm)] : static_cast<int16_t>(in.Word());
}
int16_t Step(Input& in) {
    static const int16_t kSteps[] = {1, 5, 10, 1, 5, 0, -1, 2, 20, -10, 3};
    const uint8_t b = in.Byte();
    return b < 240 ? kSteps[b % std::size(kSteps)] : static_cast<int16_t>(in.Word());
}
int Index(Input& in) {
    static const int kIndexes[] = {0, 1, 3, 4, 5, 27, 28, 29, 31, -1, INT32_MIN, INT32_MAX, 65536};
    return in.Pick(kIndexes);
}

// Values as a host might send them: mostly ordinary, sometimes zero, negative,
// huge, subnormal or not finite; rarely any bit pattern.
double Value(Input& in) {
    static const double kValues[] = {1.0,    0.5,     100.0,  0.0,       95.047,   -1.0,   1e-300,
                                     1e308,  -1e308,  5e-324, NAN,       INFINITY, -INFINITY};
    const uint8_t b = in.Byte();
    if (b < 248) return kValues[b % std::size(kValues)];
    uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = bits << 16 | in.Word();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// n values (one level with up to 7 values set apart), in an array of exactly
// n so that any read beyond it shows.
std::vector<double> Values(Input& in, size_t n) {
    std::vector<double> v(n, Value(in));
    for (int k = in.Byte() % 8; k > 0 && n > 0; --k) v[in.Word() % n] = Value(in);
    return v;
}

int16_t Low16(int value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// The value count a record announces, as the header defines it (step != 0).
int32_t Announced(int16_t first, int16_t last, int16_t step) {
    return (int32_t{last} - int32_t{first}) / int32_t{step} + 1;
}

bool Finite(const XyzTriple& w) {
    return std::isfinite(w.X) && std::isfinite(w.Y) && std::isfinite(w.Z);
}

// What the input has seen and stored, for the checks.
struct Host {
    uint32_t pitch = 10;  // as GetWavelengthPitch must report it
    std::vector<XyzArrays> arrays;         // every array handed out (the last kHeld)
    std::vector<const XyzTriple*> whites;  // every white point handed out (likewise)
    std::set<std::array<int16_t, 3>> odd_whites;  // keys whose stored white point is not finite
    bool odd_registration = false;                // a non-finite white point was registered
    int32_t observers_read = 0;  // items of the observer list read so far (it only grows)
    // The earliest white-point registration, which GetWhitePoint(, 0) hands out.
    bool registered = false;
    int16_t first_key = 0;
    std::array<double, 3> first_registration{};
    int initializations = 0;
};
constexpr size_t kHeld = 8;
volatile double g_sink;

template <class T>
void Hold(std::vector<T>& held, T item) {
    if (held.size() == kHeld) held.erase(held.begin());
    held.push_back(item);
}

void ReadArrays(const XyzArrays& a) {
    const bool none = a.x == nullptr && a.y == nullptr && a.z == nullptr;
    Expect(none || (a.x != nullptr && a.y != nullptr && a.z != nullptr),
           "some of the three addresses are null");
    if (none) return;
    // Copies, which AddressSanitizer checks as one read each, rather than a
    // loop whose every comparison the coverage instrumentation would trace.
    static double copy[kReadable];
    for (const double* channel : {a.x, a.y, a.z}) {
        std::memcpy(copy, channel, sizeof copy);
        g_sink = copy[kReadable - 1];
    }
}

void HandedOut(Host& host, const XyzArrays& a) {
    ReadArrays(a);
    if (a.x != nullptr) Hold(host.arrays, a);
}

void CheckItem(int32_t (*item)(int32_t, ListItem*), int32_t index, int32_t count,
               int32_t text_offset, bool (*accepted)(int16_t), const char* what) {
    ListItem it{-7, -7};
    const bool inside = index >= 0 && index < count;
    Expect(item(index, &it) == (inside ? 1 : 0), what);
    if (inside) {
        Expect(it.text_id == it.id + text_offset && accepted(static_cast<int16_t>(it.id)), what);
    } else {
        Expect(it.id == -7 && it.text_id == -7, what);
    }
}

// Reads items from..count-1, the last one, and one index on either side of
// the list; returns the count.
int32_t CheckList(int32_t (*count)(), int32_t (*item)(int32_t, ListItem*), int32_t from,
                  int32_t text_offset, bool (*accepted)(int16_t), const char* what) {
    const int32_t n = count();
    Expect(n >= 0, what);
    CheckItem(item, -1, n, text_offset, accepted, what);
    for (int32_t i = std::max(0, std::min(from, n - 1)); i <= n; ++i) {
        CheckItem(item, i, n, text_offset, accepted, what);
    }
    return n;
}

bool AcceptedObserver(int16_t id) { return id == 1 || id == 2 || (id >= 10 && id <= 12); }
bool AcceptedIlluminant(int16_t id) { return (id >= 1 && id <= 28) || (id >= 40 && id <= 42); }

// What a host relies on after any call.
void Check(Host& host) {
    Expect(GetWavelengthPitch() == host.pitch, "the pitch moved without a call that sets it");
    // The observer list only grows (every Initialize and SetCMF adds items),
    // so its new items and its ends are read; reading it whole after every
    // call would cost most of the run.
    host.observers_read = CheckList(GetObserverListCount, GetObserverItem, host.observers_read,
                                    40000, AcceptedObserver, "observer list count and items disagree");
    CheckList(GetIlluminantListCount, GetIlluminantItem, 0, 40100, AcceptedIlluminant,
              "capability list count and items disagree");
    for (const XyzArrays& a : host.arrays) ReadArrays(a);
    for (const XyzTriple* w : host.whites) g_sink = w->X + w->Y + w->Z;
}

void CheckWhite(Host& host, const XyzTriple* w, bool may_be_odd) {
    if (w == nullptr) return;
    Expect(may_be_odd || Finite(*w), "a white point the host never stored is not finite");
    Hold(host.whites, w);
}

bool Result01(int32_t r) {
    Expect(r == 0 || r == 1, "a result other than 0 or 1");
    return r == 1;
}

// Compared as bits (stored values come back as they went in, NaN included)
// with memcmp, which the coverage instrumentation does not trace value by value.
bool SameBits(const void* a, const void* b, size_t doubles) {
    return doubles == 0 || std::memcmp(a, b, doubles * sizeof(double)) == 0;
}
bool Zero(const double* values, size_t n) {
    static const double kZeros[kReadable] = {};
    return SameBits(values, kZeros, n);
}

// After a store at the current pitch (before: what the key handed out just
// before it): the values come back first, and past them a set new to its key
// reads 0 (a replacement keeps what it held there). A replacement of at most
// 421 values, and anything handed out from a result buffer, keeps the address.
void ExpectStored(const XyzArrays& before, const XyzArrays& out, const double* values,
                  size_t shown, bool same_address, const char* what) {
    Expect(out.x != nullptr, what);
    for (const double* channel : {out.x, out.y, out.z}) {
        Expect(SameBits(channel, values, shown), what);
        if (before.x == nullptr && shown < kReadable) {
            Expect(Zero(channel + shown, kReadable - shown), what);
        }
    }
    if (before.x != nullptr && same_address) {
        Expect(out.x == before.x && out.y == before.y && out.z == before.z,
               "a replacement that fits moved the arrays");
    }
}

enum Operation {
    kOpInitialize, kOpGetWeights, kOpSetWeights, kOpGetWhite, kOpSetPitch, kOpGetPitch, kOpGetCmf,
    kOpSetCmf, kOpObserverCount, kOpObserverItem, kOpSetIlluminant, kOpGetIlluminant,
    kOpClearIlluminant, kOpMakeList, kOpIlluminantCount, kOpIlluminantItem, kOpNullPointers
};

void SetWeights(Input& in, Host& host) {
    static const int kCounts[] = {43, 421, 81, 5, 0, -1, 422, 1000, 65579, 10, 32767, 65535, 420, 44, 1};
    const int observer = Observer(in), illuminant = Illuminant(in), pitch = Pitch(in);
    const int count = in.Pick(kCounts);
    std::vector<double> v = Values(in, Low16(count) > 0 ? static_cast<size_t>(Low16(count)) : 0);
    XyzArrays a{v.data(), v.data(), v.data()};
    if (in.Byte() % 16 == 0) a = XyzArrays{};
    const XyzTriple white{Value(in), Value(in), Value(in)};
    const bool current = static_cast<uint16_t>(pitch) == host.pitch;
    XyzArrays before{};
    if (current) GetWeightValue(observer, illuminant, &before);
    if (!Result01(Call(kSetWeightValue, SetWeightValue, observer, illuminant, pitch, &white, count, &a))) {
        return;
    }
    const std::array<int16_t, 3> key{Low16(observer), Low16(illuminant), Low16(pitch)};
    if (Finite(white)) {
        host.odd_whites.erase(key);
    } else {
        host.odd_whites.insert(key);
    }
    if (!current) return;
    // Illuminants 40..42 hand out the first 421, 81 or 43 values (pitch 1, 5, other).
    size_t shown = v.size();
    if (Low16(illuminant) >= 40) shown = std::min<size_t>(shown, host.pitch == 1 ? 421 : host.pitch == 5 ? 81 : 43);
    XyzArrays out{};
    GetWeightValue(observer, illuminant, &out);
    ExpectStored(before, out, v.data(), shown, Low16(illuminant) >= 40 || v.size() <= kReadable,
                 "a weight set comes back other than stored");
    HandedOut(host, out);
    const XyzTriple* w = GetWhitePoint(observer, illuminant);
    Expect(w != nullptr && SameBits(w, &white, 3), "a white point comes back other than stored");
}

void GetWhite(Input& in, Host& host) {
    const int observer = Observer(in), illuminant = Illuminant(in);
    const XyzTriple* w = Call(kGetWhitePoint, GetWhitePoint, observer, illuminant);
    const bool odd = Low16(illuminant) == 0
                         ? host.odd_registration
                         : host.odd_whites.count({Low16(observer), Low16(illuminant),
                                                  static_cast<int16_t>(host.pitch)}) > 0;
    CheckWhite(host, w, odd);
}

void SetCmf(Input& in, Host& host) {
    const int observer = Observer(in);
    const int16_t first = Wavelength(in), last = Wavelength(in), step = Step(in);
    const int32_t n = step != 0 ? Announced(first, last, step) : 0;
    // A record the library must refuse gets one value: reading more is a fault.
    std::vector<double> v = Values(in, n >= 0 && n <= 32767 ? static_cast<size_t>(n) : 1);
    XyzArrays a{v.data(), v.data(), v.data()};
    if (in.Byte() % 16 == 0) a.y = nullptr;
    const CmfRecord record{first, last, step, Low16(in.Word()), &a};
    const bool current = static_cast<uint16_t>(step) == host.pitch;
    XyzArrays before{};
    if (current) GetCMF(observer, &before);
    if (!Result01(Call(kSetCMF, SetCMF, observer, &record)) || !current) return;
    // Handed out from value 20 at pitch 1, from value 0 otherwise.
    const size_t from = std::min<size_t>(host.pitch == 1 ? 20 : 0, v.size());
    XyzArrays out{};
    GetCMF(observer, &out);
    ExpectStored(before, out, v.data() + from, std::min(v.size() - from, kReadable),
                 Low16(observer) >= 10 || v.size() <= kReadable,
                 "colour-matching functions come back other than stored");
    HandedOut(host, out);
}

// GetIlluminant into room for the most values a spectrum may hold, whose
// start is marked so that values written past the reported count show. Step
// 0 (never stored) in the result: nothing was written.
IlluminantRecord ReadSpectrum(int illuminant) {
    // (Arrays, not vectors: an input that allocates more than it frees is run
    // again for leak detection.)
    static double room[32767];
    constexpr size_t kMarked = 1024;
    static double marks[kMarked];
    if (marks[0] == 0.0) std::fill_n(marks, kMarked, -12345.0);
    std::copy_n(marks, kMarked, room);
    IlluminantRecord record{-7, -7, -7, 0, room};
    GetIlluminant(illuminant, &record);
    Expect(record.values == room, "GetIlluminant changed the values address");
    if (record.step == 0) {
        Expect(record.kind == -7 && record.first_wavelength == -7 && record.last_wavelength == -7 &&
                   room[0] == marks[0],
               "GetIlluminant wrote part of a record");
        return record;
    }
    const int32_t n = Announced(record.first_wavelength, record.last_wavelength, record.step);
    Expect(n >= 0 && n <= 32767, "GetIlluminant reported a count no spectrum can have");
    const size_t from = std::min(static_cast<size_t>(n), kMarked);
    Expect(SameBits(room + from, marks + from, kMarked - from),
           "GetIlluminant wrote past the count it reported");
    return record;
}

void SetSpectrum(Input& in, Host& host) {
    static const int16_t kKinds[] = {3, 2, 0, 1, -1, 2};
    const int illuminant = Illuminant(in);
    const int16_t kind = in.Pick(kKinds);
    const int16_t first = Wavelength(in), last = Wavelength(in), step = Step(in);
    int32_t n = 3;  // kind 2: a white point under the key in step
    if (kind != 2) n = step != 0 ? Announced(first, last, step) : 0;
    std::vector<double> v = Values(in, n >= 0 && n <= 32767 ? static_cast<size_t>(n) : 1);
    IlluminantRecord record{kind, first, last, step, v.data()};
    if (in.Byte() % 16 == 0) record.values = nullptr;
    if (!Result01(Call(kSetIlluminant, SetIlluminant, illuminant, &record))) return;
    if (kind != 2) {
        const IlluminantRecord back = ReadSpectrum(illuminant);
        Expect(back.kind == kind && back.first_wavelength == first && back.last_wavelength == last &&
                   back.step == step && SameBits(back.values, v.data(), static_cast<size_t>(n)),
               "a spectrum comes back other than stored");
        return;
    }
    ++g_registrations;
    if (!Finite(XyzTriple{v[0], v[1], v[2]})) host.odd_registration = true;
    // GetWhitePoint(, 0) hands out the earliest registration.
    if (!host.registered) {
        host.registered = true;
        host.first_key = step;
    }
    if (step == host.first_key) std::copy_n(v.begin(), 3, host.first_registration.begin());
    const XyzTriple* w = GetWhitePoint(1, 0);
    Expect(w != nullptr && SameBits(w, host.first_registration.data(), 3),
           "the registered white point comes back other than stored");
}

// Every export that takes a pointer, with null where the host passes one.
void NullPointers(Input& in) {
    const int observer = Observer(in), illuminant = Illuminant(in);
    const double value = 1.0;
    const XyzArrays half{&value, nullptr, &value};
    const XyzTriple white{95.0, 100.0, 108.0};
    Call(kGetWeightValue, GetWeightValue, observer, illuminant, static_cast<XyzArrays*>(nullptr));
    Call(kGetCMF, GetCMF, observer, static_cast<XyzArrays*>(nullptr));
    Call(kGetIlluminant, GetIlluminant, illuminant, static_cast<IlluminantRecord*>(nullptr));
    Expect(Call(kGetObserverItem, GetObserverItem, 0, static_cast<ListItem*>(nullptr)) == 0 &&
               Call(kGetIlluminantItem, GetIlluminantItem, 0, static_cast<ListItem*>(nullptr)) == 0,
           "an item was written through a null pointer");
    const CmfRecord cmf{360, 360, 1, 0, nullptr};
    const IlluminantRecord spectrum{3, 360, 361, 1, nullptr};
    const IlluminantRecord registration{2, 0, 0, 1, nullptr};
    Expect(Call(kSetCMF, SetCMF, observer, static_cast<const CmfRecord*>(nullptr)) == 0 &&
               Call(kSetCMF, SetCMF, observer, &cmf) == 0 &&
               Call(kSetIlluminant, SetIlluminant, illuminant,
                    static_cast<const IlluminantRecord*>(nullptr)) == 0 &&
               Call(kSetIlluminant, SetIlluminant, illuminant, &spectrum) == 0 &&
               Call(kSetIlluminant, SetIlluminant, illuminant, &registration) == 0 &&
               Call(kSetWeightValue, SetWeightValue, observer, illuminant, 10,
                    static_cast<const XyzTriple*>(nullptr), 1, &half) == 0 &&
               Call(kSetWeightValue, SetWeightValue, observer, illuminant, 10, &white, 1, &half) == 0 &&
               Call(kSetWeightValue, SetWeightValue, observer, illuminant, 10, &white, 0,
                    static_cast<const XyzArrays*>(nullptr)) == 0,
           "a null pointer was accepted");
}

// At most twice an input (a first and a second time): a real Initialize
// derives every weight set, and more of them would cost most of the run.
void Initialise(Host& host) {
    if (host.initializations == 2) return;
    ++host.initializations;
    if (g_initialised) ++g_initialize_again;
    Expect(Call(kInitialize, Initialize, "") == 1, "Initialize failed");
    g_initialised = true;
    host.pitch = 10;
}

void Run(Input& in, Host& host) {
    XyzArrays out{};
    ListItem item{};
    // Cheap queries often, the derivation pass (a stored spectrum) less,
    // Initialize (every table again) rarely, so that inputs stay quick. The
    // seeds (make-exports-seeds.sh) name operations by their first position.
    static const Operation kOps[] = {
        kOpGetWeights,     kOpGetWeights,     kOpGetWeights,      kOpGetWeights,      // 0
        kOpGetWeights,     kOpGetWeights,     kOpGetWeights,      kOpSetWeights,      // 4
        kOpSetWeights,     kOpSetWeights,     kOpSetWeights,      kOpSetCmf,          // 8
        kOpSetCmf,         kOpSetCmf,         kOpSetIlluminant,   kOpSetIlluminant,   // 12
        kOpSetIlluminant,  kOpGetCmf,         kOpGetCmf,          kOpGetCmf,          // 16
        kOpGetCmf,         kOpGetWhite,       kOpGetWhite,        kOpGetWhite,        // 20
        kOpGetWhite,       kOpSetPitch,       kOpSetPitch,        kOpSetPitch,        // 24
        kOpGetPitch,       kOpObserverCount,  kOpObserverItem,    kOpObserverItem,    // 28
        kOpGetIlluminant,  kOpGetIlluminant,  kOpClearIlluminant, kOpClearIlluminant, // 32
        kOpMakeList,       kOpMakeList,       kOpIlluminantCount, kOpIlluminantItem,  // 36
        kOpIlluminantItem, kOpNullPointers,   kOpInitialize};                         // 40
    switch (in.Pick(kOps)) {
        case kOpInitialize: Initialise(host); break;
        case kOpGetWeights: {
            const int observer = Observer(in), illuminant = Illuminant(in);
            Call(kGetWeightValue, GetWeightValue, observer, illuminant, &out);
            HandedOut(host, out);
            break;
        }
        case kOpSetWeights: SetWeights(in, host); break;
        case kOpGetWhite: GetWhite(in, host); break;
        case kOpSetPitch: {
            const int pitch = Pitch(in);
            Call(kSetWavelengthPitch, SetWavelengthPitch, pitch);
            host.pitch = static_cast<uint16_t>(pitch);
            break;
        }
        case kOpGetPitch: Call(kGetWavelengthPitch, GetWavelengthPitch); break;  // Check compares
        case kOpGetCmf:
            Call(kGetCMF, GetCMF, Observer(in), &out);
            HandedOut(host, out);
            break;
        case kOpSetCmf: SetCmf(in, host); break;
        case kOpObserverCount: Call(kGetObserverListCount, GetObserverListCount); break;
        case kOpObserverItem: Result01(Call(kGetObserverItem, GetObserverItem, Index(in), &item)); break;
        case kOpSetIlluminant: SetSpectrum(in, host); break;
        case kOpGetIlluminant:
            Count(kGetIlluminant);
            ReadSpectrum(Illuminant(in));
            break;
        case kOpClearIlluminant: Result01(Call(kClearUserIlluminant, ClearUserIlluminant, Illuminant(in))); break;
        case kOpMakeList: Result01(Call(kMakeCapabilityList, MakeCapabilityList, Pitch(in))); break;
        case kOpIlluminantCount: Call(kGetIlluminantListCount, GetIlluminantListCount); break;
        case kOpIlluminantItem:
            Result01(Call(kGetIlluminantItem, GetIlluminantItem, Index(in), &item));
            break;
        case kOpNullPointers: NullPointers(in); break;
    }
}

// What a fresh Initialize leaves in the stores and lists (the white-point
// registry stays empty), read once from a real one. Storing it again through
// the stores' own functions gives the same library for a small part of the
// cost: Initialize itself derives every weight set anew.
struct SavedWeights {
    int16_t observer, illuminant, pitch, count;
    std::array<double, 3> white;
    std::vector<double> x, y, z;
};
struct SavedCmf {
    int16_t observer, first, last, step;
    std::vector<double> x, y, z;
};
struct SavedSpectrum {
    int16_t id, kind, first, last, step;
    std::vector<double> values;
};
struct SavedLibrary {
    std::vector<SavedWeights> weights;
    std::vector<SavedCmf> observers;
    std::vector<SavedSpectrum> spectra;
    std::vector<std::pair<int32_t, int32_t>> observer_list, capability_list;
};
SavedLibrary g_fresh;

template <class Values>
std::vector<double> First(const Values& values, size_t n) {
    return std::vector<double>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
}

template <class Node>
std::vector<std::pair<int32_t, int32_t>> Items(const tristim::store::List<Node>& list) {
    std::vector<std::pair<int32_t, int32_t>> items;
    for (const Node* n = list.head; n != nullptr; n = n->next) items.emplace_back(n->id, n->text_id);
    return items;
}

SavedLibrary SaveLibrary() {
    using namespace tristim::store;
    SavedLibrary saved;
    for (const WeightSet* s = WeightStore().head; s != nullptr; s = s->next) {
        const auto n = static_cast<size_t>(s->count);
        const XyzTriple& w = s->white_point;
        saved.weights.push_back({s->observer, s->illuminant, s->pitch, s->count, {w.X, w.Y, w.Z},
                                 First(s->channels[0], n), First(s->channels[1], n),
                                 First(s->channels[2], n)});
    }
    for (const CmfSet* s = ObserverStore().head; s != nullptr; s = s->next) {
        const auto n = static_cast<size_t>(s->count);
        saved.observers.push_back({s->observer, s->first_wavelength, s->last_wavelength, s->step,
                                   First(s->channels[0], n), First(s->channels[1], n),
                                   First(s->channels[2], n)});
    }
    for (const IlluminantSpd* s = IlluminantStore().head; s != nullptr; s = s->next) {
        const auto n = static_cast<size_t>(ValueCount(s->first_wavelength, s->last_wavelength, s->step));
        saved.spectra.push_back({s->id, s->kind, s->first_wavelength, s->last_wavelength, s->step,
                                 First(s->values, n)});
    }
    saved.observer_list = Items(ObserverList());
    saved.capability_list = Items(IlluminantList());
    return saved;
}

// Into a torn-down library, as if Initialize had been called once. Each
// observer set was one registration of Initialize's, in list order.
void RestoreFreshLibrary(Host& host) {
    using namespace tristim::store;
    for (const SavedWeights& s : g_fresh.weights) {
        StoreWeightSet(s.observer, s.illuminant, s.pitch, {s.white[0], s.white[1], s.white[2]},
                       s.count, {s.x.data(), s.y.data(), s.z.data()});
    }
    for (const SavedCmf& s : g_fresh.observers) {
        const XyzArrays arrays{s.x.data(), s.y.data(), s.z.data()};
        RegisterObserver(s.observer, CmfRecord{s.first, s.last, s.step, 0, &arrays});
    }
    for (SavedSpectrum& s : g_fresh.spectra) {
        StoreIlluminant(s.id, IlluminantRecord{s.kind, s.first, s.last, s.step, s.values.data()});
    }
    MakeCapabilityList(10);
    g_initialised = true;
    host.pitch = 10;
}

bool operator==(const SavedWeights& a, const SavedWeights& b) {
    return std::tie(a.observer, a.illuminant, a.pitch, a.count, a.white, a.x, a.y, a.z) ==
           std::tie(b.observer, b.illuminant, b.pitch, b.count, b.white, b.x, b.y, b.z);
}
bool operator==(const SavedCmf& a, const SavedCmf& b) {
    return std::tie(a.observer, a.first, a.last, a.step, a.x, a.y, a.z) ==
           std::tie(b.observer, b.first, b.last, b.step, b.x, b.y, b.z);
}
bool operator==(const SavedSpectrum& a, const SavedSpectrum& b) {
    return std::tie(a.id, a.kind, a.first, a.last, a.step, a.values) ==
           std::tie(b.id, b.kind, b.first, b.last, b.step, b.values);
}
bool operator==(const SavedLibrary& a, const SavedLibrary& b) {
    return std::tie(a.weights, a.observers, a.spectra, a.observer_list, a.capability_list) ==
           std::tie(b.weights, b.observers, b.spectra, b.observer_list, b.capability_list);
}

// The library as at unload, with the pitch of a block no process has used.
void TearDown() {
    using namespace tristim::store;
    ReleaseIlluminantList();
    ReleaseObserverList();
    ReleaseWhitePointRegistry();
    ReleaseWeightStore();
    ReleaseIlluminantStore();
    ReleaseObserverStore();
    SetWavelengthPitch(10);
    g_initialised = false;
}

void PrintCalls() {
    if (g_inputs == 0) return;  // -jobs: the process that only starts the workers
    uint64_t total = 0;
    for (uint64_t n : g_calls) total += n;
    std::fprintf(stderr, "exports_fuzz: %llu exported calls in %llu inputs:",
                 static_cast<unsigned long long>(total), static_cast<unsigned long long>(g_inputs));
    for (int e = 0; e < kExports; ++e) {
        std::fprintf(stderr, " %s %llu", kNames[e], static_cast<unsigned long long>(g_calls[e]));
    }
    std::fprintf(stderr, " before-Initialize %llu Initialize-again %llu kind-2 %llu\n",
                 static_cast<unsigned long long>(g_calls_before_initialize),
                 static_cast<unsigned long long>(g_initialize_again),
                 static_cast<unsigned long long>(g_registrations));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    const char* block = std::getenv("TRISTIM_SHARED_BLOCK");
    if (block == nullptr || std::strcmp(block, "private") != 0) {
        // The block is chosen when the library loads, so start again.
        setenv("TRISTIM_SHARED_BLOCK", "private", 1);
        execv("/proc/self/exe", *argv);
        std::perror("exports_fuzz: cannot restart with a private block");
        std::exit(1);
    }
    if (Initialize("") != 1) Fail("Initialize failed");
    g_fresh = SaveLibrary();
    TearDown();
    Host host;
    RestoreFreshLibrary(host);
    if (!(SaveLibrary() == g_fresh)) Fail("the restored library differs from a fresh one");
    TearDown();
    std::atexit(PrintCalls);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ++g_inputs;
    Input in{data, size};
    Host host;
    Check(host);
    if (in.Byte() % 4 != 3) {
        RestoreFreshLibrary(host);
        Check(host);
    }
    for (int i = 0; i < kMaxCalls && in.More(); ++i) {
        Run(in, host);
        Check(host);
    }
    TearDown();
    return 0;
}
