#include "api/export_lock.h"

#if defined(_WIN32)

#include <windows.h>

namespace tristim::api {
namespace {

// Statically initialised: usable during a host's static initialisation, before
// any code of the library has run.
SRWLOCK g_lock = SRWLOCK_INIT;

}  // namespace

void LockExports() { AcquireSRWLockExclusive(&g_lock); }
void UnlockExports() { ReleaseSRWLockExclusive(&g_lock); }

}  // namespace tristim::api

#else

#include <pthread.h>

#if defined(__SANITIZE_THREAD__)
#define TRISTIM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TRISTIM_THREAD_SANITIZER 1
#endif
#endif
#if defined(TRISTIM_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

namespace tristim::api {
namespace {

// A plain mutex until the library's initialiser below makes it one that
// inherits priority; nothing calls an export before that has run.
pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;

void MakeLock() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Where the system has no priority inheritance the lock stays a plain mutex.
    if (pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT) == 0) {
        pthread_mutex_init(&g_lock, &attributes);
    } else {
        pthread_mutex_init(&g_lock, nullptr);
    }
    pthread_mutexattr_destroy(&attributes);
}

// fork() copies the stores as they are: the lock is taken around it, so that
// no other thread is halfway through changing them. The child's only thread
// is not the one that took it, and a priority-inheriting mutex belongs to a
// thread id, so the child makes its lock afresh instead of unlocking.
void BeforeFork() { pthread_mutex_lock(&g_lock); }
void AfterForkInParent() { pthread_mutex_unlock(&g_lock); }
void AfterForkInChild() {
#if defined(TRISTIM_THREAD_SANITIZER)
    // ThreadSanitizer would go on seeing the old lock held by this thread.
    __tsan_mutex_pre_unlock(&g_lock, 0);
    __tsan_mutex_post_unlock(&g_lock, 0);
#endif
    MakeLock();
}

struct LoadTimeSetup {
    LoadTimeSetup() {
        MakeLock();
        pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
    }
};
const LoadTimeSetup g_setup;

}  // namespace

void LockExports() { pthread_mutex_lock(&g_lock); }
void UnlockExports() { pthread_mutex_unlock(&g_lock); }

}  // namespace tristim::api

#endif
