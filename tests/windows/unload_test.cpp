// Unloading the DLL: FreeLibrary runs the library's exit routines, so the six
// teardown routines release everything the stores allocated and the shared
// block is unmapped. The library is loaded with LoadLibrary, initialised,
// given user data of every kind and freed; the C runtime's heap in use must
// be back where it was, and with no other process holding the block, the next
// load starts from a fresh one.
#include <windows.h>
#include <malloc.h>

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "include/tristim.h"

namespace {

std::wstring LibraryPath() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    return dir.substr(0, dir.find_last_of(L"\\/") + 1) + L"tristim.dll";
}

template <class F>
F Resolve(HMODULE lib, const char* name) {
    FARPROC p = GetProcAddress(lib, name);
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

// Bytes in use in the C runtime's heap.
size_t HeapInUse() {
    size_t used = 0;
    _HEAPINFO entry{};
    while (_heapwalk(&entry) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY) used += entry._size;
    }
    return used;
}

// One load-use-unload cycle; leaves the pitch at 3 before unloading and
// returns the pitch that the freshly loaded library reported, or 0 when the
// library cannot be loaded.
unsigned LoadUseUnload() {
    HMODULE lib = LoadLibraryW(LibraryPath().c_str());
    if (lib == nullptr) return 0;
    const auto initialize = Resolve<decltype(&Initialize)>(lib, "Initialize");
    const auto get_pitch = Resolve<decltype(&GetWavelengthPitch)>(lib, "GetWavelengthPitch");
    const auto set_pitch = Resolve<decltype(&SetWavelengthPitch)>(lib, "SetWavelengthPitch");
    const auto set_cmf = Resolve<decltype(&SetCMF)>(lib, "SetCMF");
    const auto set_illuminant = Resolve<decltype(&SetIlluminant)>(lib, "SetIlluminant");
    const auto set_weights = Resolve<decltype(&SetWeightValue)>(lib, "SetWeightValue");
    const auto clear = Resolve<decltype(&ClearUserIlluminant)>(lib, "ClearUserIlluminant");
    const auto rebuild = Resolve<decltype(&MakeCapabilityList)>(lib, "MakeCapabilityList");

    const unsigned first_pitch = get_pitch();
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
    set_pitch(3);
    EXPECT_TRUE(FreeLibrary(lib));
    return first_pitch;
}

TEST(Unload, ReleasesEverythingAndTheBlock) {
    // The first cycle warms what the runtime keeps for the process once the
    // DLL has been loaded (locale data, loader caches); the second is measured.
    ASSERT_EQ(LoadUseUnload(), 10u) << "cannot load the DLL, or another process holds the block";
    const size_t before = HeapInUse();
    // Pitch 3 was left in the block: 10 shows the block went with the library.
    EXPECT_EQ(LoadUseUnload(), 10u);
    const size_t after = HeapInUse();
    EXPECT_EQ(after, before) << "bytes left in use after FreeLibrary";
    std::setlocale(LC_ALL, "C");
}

}  // namespace
