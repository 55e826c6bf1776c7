// Unloading the library releases everything it allocated: the library is
// loaded with dlopen, initialised, given user data of every kind, and closed
// with dlclose. Whatever the stores had not released is then unreachable, and
// the leak checker the test runs under reports it: valgrind in the plain
// build, LeakSanitizer in the sanitizer build.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <vector>

#include "include/tristim.h"

namespace {

template <class F>
F Resolve(void* lib, const char* name) {
    void* p = dlsym(lib, name);
    EXPECT_NE(p, nullptr) << name;
    F f;
    std::memcpy(&f, &p, sizeof p);
    return f;
}

// One load-use-unload cycle; returns false when the library cannot be loaded.
bool LoadUseUnload() {
    void* lib = dlopen(TRISTIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return false;
    const auto initialize = Resolve<decltype(&Initialize)>(lib, "Initialize");
    const auto set_cmf = Resolve<decltype(&SetCMF)>(lib, "SetCMF");
    const auto set_illuminant = Resolve<decltype(&SetIlluminant)>(lib, "SetIlluminant");
    const auto set_weights = Resolve<decltype(&SetWeightValue)>(lib, "SetWeightValue");
    const auto clear = Resolve<decltype(&ClearUserIlluminant)>(lib, "ClearUserIlluminant");
    const auto rebuild = Resolve<decltype(&MakeCapabilityList)>(lib, "MakeCapabilityList");

    EXPECT_EQ(initialize(""), 1);
    std::vector<double> ones(421, 1.0);
    const XyzArrays arrays{ones.data(), ones.data(), ones.data()};
    const CmfRecord cmf{360, 780, 1, 0, &arrays};
    EXPECT_EQ(set_cmf(10, &cmf), 1);
    IlluminantRecord spectrum{3, 360, 780, 1, ones.data()};
    EXPECT_EQ(set_illuminant(40, &spectrum), 1);
    EXPECT_EQ(set_illuminant(41, &spectrum), 1);
    EXPECT_EQ(clear(41), 1);
    IlluminantRecord white{2, 0, 0, 7, ones.data()};
    EXPECT_EQ(set_illuminant(0, &white), 1);
    const XyzTriple wp{1, 1, 1};
    EXPECT_EQ(set_weights(11, 42, 3, &wp, 43, &arrays), 1);
    EXPECT_EQ(rebuild(1), 1);
    EXPECT_EQ(initialize(""), 1);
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
