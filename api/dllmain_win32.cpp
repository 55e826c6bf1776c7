// The DLL entry point, and the release of the C++ runtime's own pool at detach.
//
// DllMain does no work and reports success for every notification. The C
// runtime's entry point calls it after running the static constructors on
// process attach (they register the six teardown routines and map the shared
// block) and runs the DLL's own table of exit routines after it on process
// detach, which is where the teardown happens.
#include <windows.h>

#include <cstdlib>

namespace __gnu_cxx {
void __freeres();  // libstdc++: releases the emergency exception pool
}

namespace {

// libstdc++ is linked into the DLL, and its start-up allocates a pool (73 KB)
// for exceptions thrown while the heap is exhausted, which nothing frees: a
// host that loads and frees the DLL repeatedly would lose it at every cycle.
// Nothing throws during detach, so this may run before or after the teardown.
struct RuntimePoolRelease {
    RuntimePoolRelease() { std::atexit(__gnu_cxx::__freeres); }
};
const RuntimePoolRelease g_runtime_pool_release;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
