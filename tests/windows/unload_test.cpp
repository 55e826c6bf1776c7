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
#include "tests/support/use_library.h"

namespace {

using namespace tristim;

std::wstring LibraryPath() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    return dir.substr(0, dir.find_last_of(L"\\/") + 1) + L"tristim.dll";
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
    const auto resolve = [lib](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(lib, name));
    };
    const auto get_pitch = host::Export<decltype(&GetWavelengthPitch)>(resolve, "GetWavelengthPitch");
    const auto set_pitch = host::Export<decltype(&SetWavelengthPitch)>(resolve, "SetWavelengthPitch");
    const unsigned first_pitch = get_pitch();
    host::UseEveryKindOfData(resolve);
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
