// Start-up (Initialize) and unload (the six teardown routines).
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "api/export_lock.h"
#include "block/shared_block.h"
#include "data/builtin_tables.h"
#include "derive/derivation_pass.h"
#include "include/tristim.h"
#include "store/capability_list.h"
#include "store/ids.h"
#include "store/illuminant_store.h"
#include "store/observer_store.h"
#include "store/weight_store.h"

namespace {

using namespace tristim;

// Registered when the library is loaded, in this order, with the runtime's
// exit routines of this library (run at dlclose or DLL detach, in reverse
// order: the capability list first, the observer store last).
struct TeardownRegistration {
    TeardownRegistration() {
        std::atexit(store::ReleaseObserverStore);
        std::atexit(store::ReleaseIlluminantStore);
        std::atexit(store::ReleaseWeightStore);
        std::atexit(store::ReleaseWhitePointRegistry);
        std::atexit(store::ReleaseObserverList);
        std::atexit(store::ReleaseIlluminantList);
    }
};
const TeardownRegistration g_teardown;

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
    double work[421] = {};
    for (const data::BuiltInIlluminantRecord* r : data::BuiltInIlluminantTables) {
        std::memcpy(work, r->values, sizeof work);
        if (!store::IsAcceptedIlluminant(r->illuminant)) continue;
        const IlluminantRecord record{r->kind, r->first_wavelength, r->last_wavelength, r->step, work};
        store::StoreIlluminant(r->illuminant, record);
    }
}

int32_t InitializeStores() {
    // A host sees only the locale Initialize leaves: the environment's, or
    // "C" when that cannot be loaded. The stages depend on no locale, so no
    // "" and "C" pair runs between them (each "" loads the locale again).
    std::setlocale(LC_ALL, "C");
    StoreBuiltInWeightTables();
    RegisterBuiltInObservers();
    StoreBuiltInSpectra();
    // The process keeps the environment's default locale from here on.
    std::setlocale(LC_ALL, "");
    derive::DeriveWeightSets();
    block::SetCurrentPitch(10);
    return store::MakeCapabilityList(10);
}

}  // namespace

extern "C" TRISTIM_API int32_t TRISTIM_CALL Initialize(const char* text) {
    (void)text;  // no result depends on it
    const api::ExportLock lock;
    try {
        return InitializeStores() != 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
