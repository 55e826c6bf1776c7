// The lock that serialises the exports of one process, so that a host may call
// the library from any thread. Memory the library hands out is not covered:
// a later call of any thread may refill or replace what an address shows.
#pragma once

namespace tristim::api {

// A waiter sleeps rather than spins, and on POSIX systems lends its priority
// to the holder (priority inheritance), so that a real-time caller is never
// kept waiting by threads of lower priority. The lock is usable from the
// library's load on, and a fork() made by another thread while one is inside
// an export leaves the child a lock it can take.
void LockExports();
void UnlockExports();

// Held for the whole of one exported call.
struct ExportLock {
    ExportLock() { LockExports(); }
    ~ExportLock() { UnlockExports(); }
    ExportLock(const ExportLock&) = delete;
    ExportLock& operator=(const ExportLock&) = delete;
};

}  // namespace tristim::api
