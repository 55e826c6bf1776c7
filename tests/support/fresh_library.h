// A library as a host finds it right after loading and Initialize, for tests
// that must not see what earlier tests of the same process stored: the six
// lists are released as at unload, the pitch goes back to 10, and the library
// is initialised again.
#pragma once

#include <gtest/gtest.h>

#include "block/shared_block.h"
#include "include/tristim.h"
#include "store/capability_list.h"
#include "store/illuminant_store.h"
#include "store/observer_store.h"
#include "store/weight_store.h"

namespace tristim::host {

// The library as a host finds it right after loading, before Initialize.
inline void ReleaseLibrary() {
    store::ReleaseIlluminantList();
    store::ReleaseObserverList();
    store::ReleaseWhitePointRegistry();
    store::ReleaseWeightStore();
    store::ReleaseIlluminantStore();
    store::ReleaseObserverStore();
    block::SetCurrentPitch(10);
}

inline void StartFreshLibrary() {
    ReleaseLibrary();
    ASSERT_EQ(Initialize(""), 1);
}

}  // namespace tristim::host
