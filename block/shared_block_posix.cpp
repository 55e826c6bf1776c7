// The shared block on POSIX systems: a POSIX shared-memory object private to
// the user, with a file lock that tells whether any other process has it
// mapped.
//
// Every process holds a shared flock on the object while the library is
// loaded. A loader that can take the exclusive lock is alone, so the contents
// are stale (left by a process that has exited or was killed) and it empties
// the object before mapping it. The kernel drops a process's locks when it
// dies, so SIGKILL leaves neither a lock that blocks anyone nor contents that
// a later first loader would see. The object is never unlinked: a process
// could be between opening and locking it, and would end up in a block that
// nobody else maps.
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "block/shared_block.h"

namespace tristim::block {
namespace {

int g_fd = -1;

// The calling thread's cancellation held off while the block is opened or
// given back: shm_open, close and the rest may be cancellation points, and a
// thread cancelled there would unwind through an export that holds the lock
// (Initialize's catch-all would end the process). A pending cancellation is
// acted on after the export returns.
struct CancellationHeldOff {
    int old = PTHREAD_CANCEL_ENABLE;
    CancellationHeldOff() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old); }
    ~CancellationHeldOff() {
        int held_off;
        pthread_setcancelstate(old, &held_off);
    }
    CancellationHeldOff(const CancellationHeldOff&) = delete;
    CancellationHeldOff& operator=(const CancellationHeldOff&) = delete;
};

bool LockRetrying(int fd, int operation) {
    while (flock(fd, operation) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

bool ReadBlockSetting(char (&setting)[kSettingSize]) {
    const char* value = std::getenv("TRISTIM_SHARED_BLOCK");
    if (value == nullptr) return false;
    const size_t n = std::strlen(value);
    if (n >= kSettingSize) {
        std::strcpy(setting, "\x01");
    } else {
        std::memcpy(setting, value, n + 1);
    }
    return true;
}

SharedBlock* MapSharedBlock(const char* block_name) {
    const CancellationHeldOff held_off;
    char name[128];
    std::snprintf(name, sizeof name, "/tristim-u%lu-v%d%s%s", static_cast<unsigned long>(geteuid()),
                  kSharedBlockVersion, *block_name != '\0' ? "-" : "", block_name);
    // shm_open adds O_NOFOLLOW and O_CLOEXEC; the mode keeps the object to the user.
    const int fd = shm_open(name, O_RDWR | O_CREAT, S_IRUSR | S_IWUSR);
    if (fd < 0) return nullptr;

    // Another user may have created an object under our name: never use it.
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || !S_ISREG(st.st_mode) ||
        (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        close(fd);
        return nullptr;
    }

    const off_t size = static_cast<off_t>(sizeof(SharedBlock));
    bool ok;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Alone: start from zero bytes, whatever an earlier process left.
        ok = ftruncate(fd, 0) == 0 && ftruncate(fd, size) == 0 && LockRetrying(fd, LOCK_SH);
    } else {
        // Others have it (or a first loader is emptying it): join them once the
        // exclusive holder, if any, has finished.
        ok = (errno == EWOULDBLOCK || errno == EINTR) && LockRetrying(fd, LOCK_SH);
        if (ok && fstat(fd, &st) == 0 && st.st_size < size) ok = ftruncate(fd, size) == 0;
    }
    void* p = ok ? mmap(nullptr, sizeof(SharedBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                 : MAP_FAILED;
    if (p == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    g_fd = fd;
    return static_cast<SharedBlock*>(p);
}

void UnmapSharedBlock(SharedBlock* block) {
    const CancellationHeldOff held_off;
    munmap(block, sizeof(SharedBlock));
    if (g_fd >= 0) close(g_fd);  // releases the shared lock
    g_fd = -1;
}

}  // namespace tristim::block
