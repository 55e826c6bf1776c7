// The derivation pass: for every stored spectrum, in store order, and every
// colour-matching-function set, in store order, the 10 nm and 1 nm weight
// sets of the spectrum under the set's observer.
#include "derive/derivation_pass.h"

#include <algorithm>
#include <cmath>

#include "derive/resample.h"
#include "derive/weights.h"
#include "store/ids.h"
#include "store/illuminant_store.h"
#include "store/observer_store.h"
#include "store/weight_store.h"

namespace tristim::derive {
namespace {

// Whether spd has a placement on the 1 nm grid 360..780 nm; the pass passes
// over a spectrum without one. Every value must land at its own wavelength
// and nothing be read beyond the stored values: a step-1 spectrum from 360 or
// 380 nm that ends early keeps zeros after its last value; a step-5 spectrum
// must cover 360..780 nm. No other layout has a placement.
bool CanPlace(const store::IlluminantSpd& spd) {
    const int32_t count = store::ValueCount(spd.first_wavelength, spd.last_wavelength, spd.step);
    return (spd.step == 1 && (spd.first_wavelength == 360 || spd.first_wavelength == 380)) ||
           (spd.step == 5 && spd.first_wavelength == 360 && count >= kPoints5nm);
}

// Places a spectrum that CanPlace accepts on the grid (work holds zeros).
void PlaceSpectrum(const store::IlluminantSpd& spd, double* work) {
    if (spd.step == 5) {
        ResampleTo1nm(spd.values.data(), work);
        return;
    }
    const int32_t count = store::ValueCount(spd.first_wavelength, spd.last_wavelength, spd.step);
    const int32_t offset = spd.first_wavelength - 360;
    std::copy_n(spd.values.begin(), std::clamp<int32_t>(count, 0, kPoints1nm - offset), work + offset);
}

// The 1 nm colour-matching functions are read as 421 values from 360 nm; a set
// that does not run from 360 to 780 nm cannot be paired with the grid.
bool CoversGrid(const store::CmfSet* set) {
    return set != nullptr && set->first_wavelength == 360 && set->count >= kPoints1nm;
}

// The observers of the CMF sets in the order of their first set, each once:
// an observer's later sets find the same 1 nm set. Stored observer ids are
// those SetCMF accepts, five at most; *count tells how many.
constexpr int kMaxObservers = 5;
void ObserversInStoreOrder(int16_t (&observers)[kMaxObservers], int* count) {
    *count = 0;
    for (const store::CmfSet* set = store::ObserverStore().head; set != nullptr && *count < kMaxObservers;
         set = set->next) {
        if (std::find(observers, observers + *count, set->observer) == observers + *count)
            observers[(*count)++] = set->observer;
    }
}

bool IsFinite(const double* values, int n) {
    return std::all_of(values, values + n, [](double v) { return std::isfinite(v); });
}

// Whether all n factors of each channel are finite. A finite white point, the
// channels' sums, already says so (a non-finite factor makes its sum
// non-finite); only a non-finite one needs the factors themselves looked at.
bool FactorsFinite(const XyzTriple& white, const double* fx, const double* fy, const double* fz, int n) {
    if (std::isfinite(white.X) && std::isfinite(white.Y) && std::isfinite(white.Z)) return true;
    return IsFinite(fx, n) && IsFinite(fy, n) && IsFinite(fz, n);
}

}  // namespace

int DeriveWeightSets() {
    int result = 0;
    double work[kPoints1nm];
    // Each kernel writes every value that is stored, so nothing is cleared.
    double fx[kPoints1nm], fy[kPoints1nm], fz[kPoints1nm];
    const FactorArrays factors{fx, fy, fz};
    const XyzArrays stored{fx, fy, fz};
    bool refilled[3] = {};  // the result buffers of user observers 10..12
    int16_t observers[kMaxObservers];
    int observer_count = 0;
    ObserversInStoreOrder(observers, &observer_count);

    for (const store::IlluminantSpd* spd = store::IlluminantStore().head; spd != nullptr;
         spd = spd->next) {
        if (!CanPlace(*spd)) continue;
        const int16_t id = spd->id;
        const bool user = store::IsUserIlluminant(id);
        // Placed when the first computation needs it: a built-in spectrum
        // whose sets all exist computes nothing.
        bool placed = false;
        const auto work_spectrum = [&] {
            if (!placed) {
                std::fill_n(work, kPoints1nm, 0.0);
                PlaceSpectrum(*spd, work);
                placed = true;
            }
            return work;
        };

        // Each observer's 1 nm set comes from this process's store, never
        // through the shared pitch: the pass leaves the pitch alone. An
        // observer is visited once per spectrum, in the order of its first
        // set: a visit at a later set would store the same values again.
        for (int o = 0; o < observer_count; ++o) {
            const int16_t obs = observers[o];
            // A user observer's result buffer is refilled with its 1 nm set,
            // the same values at every visit: once per pass does it.
            if (store::IsUserObserver(obs) && !refilled[obs - 10]) {
                store::FindCmfSet(obs, 1);
                refilled[obs - 10] = true;
            }
            const store::CmfSet* nm1 = store::FindCmfSetNode(obs, 1);
            if (!CoversGrid(nm1)) continue;
            const XyzArrays cmf{nm1->channels[0].data(), nm1->channels[1].data(),
                                nm1->channels[2].data()};
            XyzTriple white{};
            // A spectrum without a usable normalisation, or one that carries
            // non-finite values into the factors, yields no set.
            if (user || store::FindWeightSet(obs, id, 10) == nullptr) {
                if (ComputeWeights10nm(work_spectrum(), cmf, factors, &white) != 0 &&
                    FactorsFinite(white, fx, fy, fz, kNodes10nm)) {
                    const int stored10 = store::StoreWeightSet(obs, id, 10, white, kNodes10nm, stored);
                    if (!user) result = stored10 != 0 ? 1 : 0;
                }
            }
            if (user || store::FindWeightSet(obs, id, 1) == nullptr) {
                if (ComputeWeights1nm(work_spectrum(), cmf, factors, &white) != 0 &&
                    FactorsFinite(white, fx, fy, fz, kPoints1nm)) {
                    result = store::StoreWeightSet(obs, id, 1, white, kPoints1nm, stored) != 0 ? 1 : 0;
                }
            }
        }
    }
    return result;
}

}  // namespace tristim::derive
