#include "library.h"

#include <cctype>
#include <chrono>
#include <clocale>
#include <cmath>
#include <thread>
#include <vector>

#include "tristim.h"

namespace tristim::cli {
namespace {

struct NamedId {
    int id;
    const char* name;
};

// The light sources of the built-in range. Ids 11 and 14 have tables of
// three-band lamps that carry no CIE name; id 11 also holds the F12 spectrum,
// whose sets exist at pitch 1 only.
constexpr NamedId kIlluminants[] = {
    {1, "A"},        {2, "C"},        {3, "D50"},      {4, "D65"},     {5, "F2"},       {6, "F6"},
    {7, "F7"},       {8, "F8"},       {9, "F10"},      {10, "F11"},    {11, "F12"},     {12, "D55"},
    {13, "D75"},     {15, "ID50"},    {16, "ID65"},    {17, "B"},      {18, "E"},       {20, "LED-B1"},
    {21, "LED-B2"},  {22, "LED-B3"},  {23, "LED-B4"},  {24, "LED-B5"}, {25, "LED-BH1"}, {26, "LED-RGB1"},
    {27, "LED-V1"},  {28, "LED-V2"},
};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

uint32_t g_pitch_found = 0;  // the shared pitch before Initialize
int g_pitch_set = -1;        // the pitch this program set last (Initialize: 10)

void UsePitch(int pitch) {
    SetWavelengthPitch(pitch);
    g_pitch_set = pitch;
}

bool PitchStill(int pitch) { return GetWavelengthPitch() == static_cast<uint32_t>(pitch); }

// Another process can set the shared pitch between two calls of this one (a
// start-up sets 1 during its derivation pass and 10 at its end), and the
// library then answers at that pitch. Queries are asked again, with growing
// pauses, until their answers hold; the pauses let a crowd of processes
// started together finish their start-up.
constexpr int kAttempts = 14;  // about 0.3 s in all

void Pause(int attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::microseconds(100 << (attempt < 9 ? attempt : 9)));
}

// A display name, and whether it names the id itself ("user observer 10").
struct Name {
    std::string text;
    bool has_id;
};

Name DescribeObserver(int id) {
    if (id == 1) return {"CIE 1931 2°", false};
    if (id == 2) return {"CIE 1964 10°", false};
    if (id >= 10 && id <= 12) return {"user observer " + std::to_string(id), true};
    return {"observer " + std::to_string(id), true};
}

Name DescribeIlluminant(int id, int pitch) {
    if (id == 11 && pitch != 1) return {"three-band lamp (id 11)", true};
    if (id == 14) return {"three-band lamp (id 14)", true};
    if (id == 19) return {"daylight 9500 K", false};
    if (id >= 40 && id <= 42) return {"user illuminant " + std::to_string(id), true};
    for (const NamedId& n : kIlluminants)
        if (n.id == id) return {n.name, false};
    return {"illuminant " + std::to_string(id), true};
}

std::string WithId(const Name& name, int id) {
    return name.has_id ? name.text : name.text + " (id " + std::to_string(id) + ")";
}

}  // namespace

std::string ObserverName(int id) { return DescribeObserver(id).text; }
std::string IlluminantName(int id, int pitch) { return DescribeIlluminant(id, pitch).text; }
std::string ObserverLabel(int id) { return WithId(DescribeObserver(id), id); }
std::string IlluminantLabel(int id, int pitch) { return WithId(DescribeIlluminant(id, pitch), id); }

int ParseObserverName(const std::string& text) {
    const std::string t = Lower(text);
    if (t == "1931" || t == "2deg" || t == "2°") return 1;
    if (t == "1964" || t == "10deg" || t == "10°") return 2;
    return 0;
}

int ParseIlluminantName(const std::string& text) {
    const std::string t = Lower(text);
    for (const NamedId& n : kIlluminants)
        if (t == Lower(n.name)) return n.id;
    return 0;
}

int WeightCount(int pitch) { return pitch == 10 ? 43 : pitch == 1 ? 421 : 0; }

namespace {

// The program stores nothing in the library, so the weight store of this
// process holds sets at pitches 10 and 1 only, and an answer given at another
// pitch than the one asked for is the other of the two sets, or nothing.
// The answer is checked by its content:
// - weights: every set has at least 43 values; in a 10 nm set those y factors
//   add up to 100, in a 1 nm set (360 to 402 nm) to a small part of it, so a
//   10 nm set is never read as 421 values;
// - white point at pitch 1: the library's 1 nm sets are derived, and their
//   white point is the sum of their factors;
// - white point at pitch 10: not the address of the 1 nm set's white point.
// A missing answer counts when the pitch still reads as asked afterwards.
FetchResult FetchSet(int observer, int illuminant, int pitch, WeightSet* out, const XyzTriple** address) {
    const int n = WeightCount(pitch);
    if (n == 0) return FetchResult::kMissing;
    const XyzTriple* white_of_1nm = nullptr;
    if (pitch == 10) {
        WeightSet one;
        if (FetchSet(observer, illuminant, 1, &one, &white_of_1nm) == FetchResult::kUnstable)
            return FetchResult::kUnstable;
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        Pause(attempt);
        UsePitch(pitch);
        XyzArrays a{};
        GetWeightValue(observer, illuminant, &a);
        const XyzTriple* white = GetWhitePoint(observer, illuminant);
        const bool held = PitchStill(pitch);
        if (a.x == nullptr || a.y == nullptr || a.z == nullptr || white == nullptr) {
            if (held) return FetchResult::kMissing;
            continue;
        }
        double head = 0;
        for (int i = 0; i < 43; ++i) head = head + a.y[i];
        if ((head > 50) != (pitch == 10) || white == white_of_1nm) continue;

        WeightSet set;
        set.pitch = pitch;
        set.x.assign(a.x, a.x + n);
        set.y.assign(a.y, a.y + n);
        set.z.assign(a.z, a.z + n);
        set.white = {white->X, white->Y, white->Z};
        if (pitch == 1) {
            Xyz sum;
            for (int i = 0; i < n; ++i) {
                sum.X = sum.X + set.x[i];
                sum.Y = sum.Y + set.y[i];
                sum.Z = sum.Z + set.z[i];
            }
            auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::fabs(b) + 1e-12; };
            if (!near(sum.X, set.white.X) || !near(sum.Y, set.white.Y) || !near(sum.Z, set.white.Z)) continue;
        }
        *out = std::move(set);
        *address = white;
        return FetchResult::kOk;
    }
    return FetchResult::kUnstable;
}

}  // namespace

FetchResult FetchWeightSet(int observer, int illuminant, int pitch, WeightSet* out) {
    const XyzTriple* address = nullptr;
    return FetchSet(observer, illuminant, pitch, out, &address);
}

bool FetchWhitePoint(int observer, int illuminant, int pitch, Xyz* out) {
    WeightSet set;
    if (FetchWeightSet(observer, illuminant, pitch, &set) != FetchResult::kOk) return false;
    *out = set.white;
    return true;
}

bool StartLibrary() {
    static int started = -1;  // the result of the first call
    if (started >= 0) return started == 1;
    g_pitch_found = GetWavelengthPitch();
    const bool ok = Initialize("") == 1;
    g_pitch_set = 10;
    std::setlocale(LC_ALL, "C");
    started = ok ? 1 : 0;
    return ok;
}

bool StoreUserObserver(int id, const std::vector<double>& x, const std::vector<double>& y,
                       const std::vector<double>& z) {
    const XyzArrays arrays{x.data(), y.data(), z.data()};
    const CmfRecord record{360, 780, 1, 0, &arrays};
    if (SetCMF(id, &record) != 1) return false;
    const bool ok = Initialize("") == 1;
    g_pitch_set = 10;
    std::setlocale(LC_ALL, "C");
    return ok;
}

bool StoreUserIlluminant(int id, const std::vector<double>& values) {
    std::vector<double> copy = values;  // the record's values are not const
    const IlluminantRecord record{1, 360, 780, 1, copy.data()};
    return SetIlluminant(id, &record) == 1;
}

bool FetchSpectrum(int id, StoredSpectrum* out) {
    std::vector<double> values(32768, 0.0);  // the most any record can hold
    IlluminantRecord record{0, 0, 0, 0, values.data()};
    GetIlluminant(id, &record);
    if (record.step <= 0) return false;
    const int count = (record.last_wavelength - record.first_wavelength) / record.step + 1;
    if (count <= 0) return false;
    out->first_nm = record.first_wavelength;
    out->last_nm = record.last_wavelength;
    out->step_nm = record.step;
    out->values.assign(values.begin(), values.begin() + count);
    return true;
}

bool FetchCmf(int observer, int pitch, std::vector<double>* x, std::vector<double>* y, std::vector<double>* z) {
    const int n = pitch == 1 ? 401 : pitch == 5 ? 81 : 0;
    if (n == 0) return false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        Pause(attempt);
        UsePitch(pitch);
        XyzArrays a{};
        GetCMF(observer, &a);
        const bool held = PitchStill(pitch);
        if (a.x == nullptr || a.y == nullptr || a.z == nullptr) {
            if (held) return false;
            continue;
        }
        x->assign(a.x, a.x + n);
        y->assign(a.y, a.y + n);
        z->assign(a.z, a.z + n);
        if (PitchStill(pitch)) return true;
    }
    return false;
}

void RestoreSharedPitch() {
    if (g_pitch_set >= 0 && PitchStill(g_pitch_set)) SetWavelengthPitch(static_cast<int>(g_pitch_found));
}

}  // namespace tristim::cli
