// Start-up (Initialize) and unload (the six teardown routines).
#include <clocale>
#include <cstdlib>

#include "api/export_lock.h"
#include "api/startup.h"
#include "block/shared_block.h"
#include "derive/derivation_pass.h"
#include "include/tristim.h"
#include "store/capability_list.h"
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

int32_t InitializeStores() {
    // A host sees only the locale Initialize leaves: the environment's, or
    // "C" when that cannot be loaded. The stages depend on no locale, so no
    // "" and "C" pair runs between them (each "" loads the locale again).
    std::setlocale(LC_ALL, "C");
    api::StoreBuiltInData();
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
