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

// Cancellation of the calling thread held off (POSIX; nothing on Windows):
// HoldOffCancellation returns the state that RestoreCancellation puts back.
// An export may reach a cancellation point (the first call opens the shared
// block), and a thread cancelled there would unwind through frames that must
// not be left halfway (Initialize's catch-all aborts the process).
int HoldOffCancellation();
void RestoreCancellation(int state);

// Held for the whole of one exported call, with the thread's cancellation
// held off; a pending cancellation is acted on after the export returns.
struct ExportLock {
    ExportLock() : cancel_state(HoldOffCancellation()) { LockExports(); }
    ~ExportLock() {
        UnlockExports();
        RestoreCancellation(cancel_state);
    }
    int cancel_state;
    ExportLock(const ExportLock&) = delete;
    ExportLock& operator=(const ExportLock&) = delete;
};

}  // namespace tristim::api
