// The lock that serialises the exports of one process, so that a host may call
// the library from any thread. Memory the library hands out is not covered:
// a later call of any thread may refill or replace what an address shows.
#pragma once

#include <mutex>

namespace tristim::api {

// Constant-initialised: usable from the first call, also during static
// initialisation of a host.
inline std::mutex g_export_mutex;

// Held for the whole of one exported call.
struct ExportLock {
    std::lock_guard<std::mutex> guard{g_export_mutex};
};

}  // namespace tristim::api
