// Unloading the library releases everything it allocated: the library is
// loaded with dlopen, initialised, given user data of every kind, and closed
// with dlclose. Whatever the stores had not released is then unreachable, and
// the leak checker the test runs under reports it: valgrind in the plain
// build, LeakSanitizer in the sanitizer build.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <clocale>

#include "include/tristim.h"
#include "tests/support/use_library.h"

namespace {

// One load-use-unload cycle; returns false when the library cannot be loaded.
bool LoadUseUnload() {
    void* lib = dlopen(TRISTIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return false;
    tristim::host::UseEveryKindOfData([lib](const char* name) { return dlsym(lib, name); });
    EXPECT_EQ(dlclose(lib), 0);
    return true;
}

TEST(Unload, ReleasesEverythingTheLibraryAllocated) {
    // Twice, so that a second load after an unload is covered as well.
    ASSERT_TRUE(LoadUseUnload()) << dlerror();
    ASSERT_TRUE(LoadUseUnload()) << dlerror();
    std::setlocale(LC_ALL, "C");
}

}  // namespace
