#include "api/startup.h"

#include "data/builtin_tables.h"
#include "store/arena.h"
#include "store/ids.h"
#include "store/illuminant_store.h"
#include "store/observer_store.h"
#include "store/weight_store.h"

namespace tristim::api {
namespace {

void StoreBuiltInWeightTables() {
    for (const data::BuiltInWeightRecord* r : data::BuiltInWeightTables) {
        if (!store::IsAcceptedIlluminant(r->illuminant)) continue;
        const XyzArrays arrays{r->x, r->y, r->z};
        store::StoreWeightSet(r->observer, r->illuminant, r->step, r->white_point, 43, arrays);
    }
}

void RegisterBuiltInObservers() {
    for (const data::BuiltInCmfRecord* r : data::BuiltInCmfTables) {
        if (!store::IsAcceptedObserver(r->observer)) continue;
        const XyzArrays arrays{r->x, r->y, r->z};
        const CmfRecord cmf{r->first_wavelength, r->last_wavelength, r->step, 0, &arrays};
        store::RegisterObserver(r->observer, cmf);
    }
}

void StoreBuiltInSpectra() {
    for (const data::BuiltInIlluminantRecord* r : data::BuiltInIlluminantTables) {
        if (!store::IsAcceptedIlluminant(r->illuminant)) continue;
        // The header's record is not const-qualified; the store only reads
        // the values (and a start-up from the image not even that).
        const IlluminantRecord record{r->kind, r->first_wavelength, r->last_wavelength, r->step,
                                      const_cast<double*>(r->values)};
        store::StoreIlluminant(r->illuminant, record);
    }
}

}  // namespace

void StoreBuiltInData() {
    StoreBuiltInWeightTables();
    RegisterBuiltInObservers();
    StoreBuiltInSpectra();
}

bool StoresEmpty() {
    return store::WeightStore().count == 0 && store::ObserverStore().count == 0 &&
           store::ObserverList().count == 0 && store::IlluminantStore().count == 0;
}

bool StoreDerivedSetsOfImage(const data::StartupImage& image) {
    for (size_t i = 0; i < image.derived_count; ++i) {
        const data::DerivedStartupSet& d = image.derived[i];
        // A new set takes three arrays: the next three of the image.
        const XyzArrays arrays{store::ImageArrayAhead(0), store::ImageArrayAhead(1), store::ImageArrayAhead(2)};
        if (arrays.z == nullptr || store::FindWeightSet(d.observer, d.illuminant, d.pitch) != nullptr) return false;
        store::StoreWeightSet(d.observer, d.illuminant, d.pitch, d.white_point, d.count, arrays);
    }
    return true;
}

}  // namespace tristim::api
