// Start-up (Initialize) and unload (the six teardown routines).
#include <clocale>
#include <cstdlib>

#include "api/export_lock.h"
#include "api/startup.h"
#include "block/shared_block.h"
#include "derive/derivation_pass.h"
#include "include/tristim.h"
#include "store/arena.h"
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

// Ends the start-up image's use, also when a stage throws: later writes must land.
struct ImageUse {
    ImageUse() = default;
    ImageUse(const ImageUse&) = delete;
    ImageUse& operator=(const ImageUse&) = delete;
    ~ImageUse() { store::EndArenaImage(); }
};

int32_t InitializeStores() {
    // A host sees only the locale Initialize leaves: the environment's, or
    // "C" when that cannot be loaded. The stages depend on no locale, so no
    // "" and "C" pair runs between them (each "" loads the locale again).
    std::setlocale(LC_ALL, "C");
    // The first start-up of a process, before anything is stored, makes the
    // sets of the start-up image: their arrays are taken from it as they are,
    // and the pass's are not computed again.
    const data::StartupImage& image = data::kStartupImage;
    bool derived = false;
    {
        const bool from_image =
            api::StoresEmpty() && store::UseArenaImage({image.values, image.sizes, image.arrays});
        const ImageUse image_use;
        api::StoreBuiltInData();
        // The process keeps the environment's default locale from here on.
        std::setlocale(LC_ALL, "");
        derived = from_image && api::StoreDerivedSetsOfImage(image);
    }
    // Whatever the image did not give, the pass computes and writes.
    if (!derived) derive::DeriveWeightSets();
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
