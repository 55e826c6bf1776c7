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

// Places spd on the 1 nm grid 360..780 nm (work holds zeros) and returns true,
// or returns false for a spectrum the pass cannot place, which it passes over.
// Every value lands at its own wavelength and nothing is read beyond the
// stored values: a step-1 spectrum from 360 or 380 nm that ends early keeps
// zeros after its last value; a step-5 spectrum must cover 360..780 nm. No
// other layout has a placement.
bool PlaceSpectrum(const store::IlluminantSpd& spd, double* work) {
    const int32_t count = store::ValueCount(spd.first_wavelength, spd.last_wavelength, spd.step);
    if (spd.step == 1 && (spd.first_wavelength == 360 || spd.first_wavelength == 380)) {
        const int32_t offset = spd.first_wavelength - 360;
        const int32_t n = std::clamp<int32_t>(count, 0, kPoints1nm - offset);
        std::copy_n(spd.values.begin(), n, work + offset);
        return true;
    }
    if (spd.step == 5 && spd.first_wavelength == 360 && count >= kPoints5nm) {
        ResampleTo1nm(spd.values.data(), work);
        return true;
    }
    return false;
}

// The 1 nm colour-matching functions are read as 421 values from 360 nm; a set
// that does not run from 360 to 780 nm cannot be paired with the grid.
bool CoversGrid(const store::CmfSet* set) {
    return set != nullptr && set->first_wavelength == 360 && set->count >= kPoints1nm;
}

bool IsFinite(const double* values, int n) {
    return std::all_of(values, values + n, [](double v) { return std::isfinite(v); });
}

}  // namespace

int DeriveWeightSets() {
    int result = 0;
    double work[kPoints1nm];
    double fx[kPoints1nm] = {}, fy[kPoints1nm] = {}, fz[kPoints1nm] = {};
    const FactorArrays factors{fx, fy, fz};
    const XyzArrays stored{fx, fy, fz};
    const auto clear = [&] {
        std::fill_n(fx, kPoints1nm, 0.0);
        std::fill_n(fy, kPoints1nm, 0.0);
        std::fill_n(fz, kPoints1nm, 0.0);
    };

    for (const store::IlluminantSpd* spd = store::IlluminantStore().head; spd != nullptr;
         spd = spd->next) {
        std::fill_n(work, kPoints1nm, 0.0);
        if (!PlaceSpectrum(*spd, work)) continue;
        const int16_t id = spd->id;
        const bool user = store::IsUserIlluminant(id);

        // Each observer's 1 nm set comes from this process's store, never
        // through the shared pitch: the pass leaves the pitch alone.
        for (const store::CmfSet* set = store::ObserverStore().head; set != nullptr; set = set->next) {
            const int16_t obs = set->observer;
            if (store::IsUserObserver(obs)) store::FindCmfSet(obs, 1);  // refills its shared buffer
            const store::CmfSet* nm1 = store::FindCmfSetNode(obs, 1);
            if (!CoversGrid(nm1)) continue;
            const XyzArrays cmf{nm1->channels[0].data(), nm1->channels[1].data(),
                                nm1->channels[2].data()};
            XyzTriple white{};
            // A spectrum without a usable normalisation, or one that carries
            // non-finite values into the factors, yields no set.
            if (user || store::FindWeightSet(obs, id, 10) == nullptr) {
                clear();
                if (ComputeWeights10nm(work, cmf, factors, &white) != 0 && IsFinite(fx, kNodes10nm) &&
                    IsFinite(fy, kNodes10nm) && IsFinite(fz, kNodes10nm)) {
                    const int stored10 = store::StoreWeightSet(obs, id, 10, white, kNodes10nm, stored);
                    if (!user) result = stored10 != 0 ? 1 : 0;
                }
            }
            if (user || store::FindWeightSet(obs, id, 1) == nullptr) {
                clear();
                if (ComputeWeights1nm(work, cmf, factors, &white) != 0 && IsFinite(fx, kPoints1nm) &&
                    IsFinite(fy, kPoints1nm) && IsFinite(fz, kPoints1nm)) {
                    result = store::StoreWeightSet(obs, id, 1, white, kPoints1nm, stored) != 0 ? 1 : 0;
                }
            }
        }
    }
    return result;
}

}  // namespace tristim::derive
