/*
 * Feeds the built-in tables through the same store functions that the exports use for a host's
 * data, wrapping each entry in the public record types first. Entries whose id is not accepted are
 * passed over, and the stores' return values are ignored. No weights are derived here: Initialize
 * starts that pass once all three stages are done.
 */
#include "api/startup.h"

#include "data/builtin_tables.h"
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
        // The count is 43 whatever the record's step, so each channel of a built-in table must
        // supply at least 43 values.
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
        // the values.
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

}  // namespace tristim::api
