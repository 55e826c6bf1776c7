// The lock that serialises the exports of one process, so that a host may call
// the library from any thread. Memory the library hands out is not covered:
// a later call of any thread may refill or replace what an address shows.
#pragma once

#include <atomic>
#include <thread>

namespace tristim::api {

// One flag, taken by an atomic exchange: an uncontended call pays one
// exchange and one store, where a std::mutex costs some 50 instructions more
// than the query it guards. A thread that finds the flag taken yields until it
// is free; every export is short (the longest, Initialize, about a
// millisecond). Constant-initialised: usable from the first call, also during
// static initialisation of a host.
inline std::atomic<bool> g_export_busy{false};

// Held for the whole of one exported call.
struct ExportLock {
    ExportLock() {
        while (g_export_busy.exchange(true, std::memory_order_acquire)) {
            while (g_export_busy.load(std::memory_order_relaxed)) std::this_thread::yield();
        }
    }
    ~ExportLock() { g_export_busy.store(false, std::memory_order_release); }
    ExportLock(const ExportLock&) = delete;
    ExportLock& operator=(const ExportLock&) = delete;
};

}  // namespace tristim::api
