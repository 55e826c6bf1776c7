// A thread cancelled (deferred) while it makes the process's first call: that
// call opens the shared block under the export lock, and opening is a
// cancellation point (shm_open may be one; close, which gives back a block
// that another user could have made, is one). The export must complete, the
// cancellation must wait until it has returned, and the lock must be free for
// every other thread. Each case runs in a child of its own, so that its call
// is the first one; a lock left held shows as a hang, which TIMEOUT ends.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "block/shared_block.h"
#include "include/tristim.h"

namespace {

struct FirstCall {
    const char* name;
    void (*call)();
};

const FirstCall kFirstCalls[] = {
    {"Initialize", [] { Initialize(""); }},
    {"GetWavelengthPitch", [] { GetWavelengthPitch(); }},
    {"SetWavelengthPitch", [] { SetWavelengthPitch(10); }},
    {"GetWeightValue", [] { XyzArrays a{}; GetWeightValue(1, 1, &a); }},
    {"GetWhitePoint", [] { GetWhitePoint(1, 1); }},
    {"GetCMF", [] { XyzArrays a{}; GetCMF(1, &a); }},
    {"SetWeightValue", [] {
         const XyzTriple white{95.0, 100.0, 108.0};
         const double v[1] = {1.0};
         const XyzArrays a{v, v, v};
         SetWeightValue(1, 40, 10, &white, 1, &a);
     }},
    {"MakeCapabilityList", [] { MakeCapabilityList(10); }},
    {"GetIlluminantListCount", [] { GetIlluminantListCount(); }},
    {"GetObserverListCount", [] { GetObserverListCount(); }},
};

bool g_returned = false;

void* CancelledCaller(void* arg) {
    pthread_cancel(pthread_self());  // deferred: acted on at the next cancellation point
    static_cast<const FirstCall*>(arg)->call();
    g_returned = true;
    pthread_testcancel();
    return nullptr;
}

// In the child: 0, or what went wrong.
int FirstCallCancelled(const FirstCall& c) {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, CancelledCaller, const_cast<FirstCall*>(&c)) != 0) return 2;
    void* result = nullptr;
    if (pthread_join(thread, &result) != 0) return 2;
    if (!g_returned) return 3;
    if (result != PTHREAD_CANCELED) return 4;
    // Hangs here if the cancelled thread left the lock held.
    return GetWavelengthPitch() == 10 ? 0 : 5;
}

TEST(Cancellation, FirstCallOfACancelledThreadCompletesAndFreesTheLock) {
    const std::string name = "test-" + std::to_string(getpid()) + "-cancel";
    const std::string object = "/dev/shm/tristim-u" + std::to_string(geteuid()) + "-v" +
                               std::to_string(tristim::block::kSharedBlockVersion) + "-" + name;
    // A block of the user's own, and one whose mode lets others in: the
    // library gives that back (close) and goes on with a private pitch.
    for (const bool others_may_write : {false, true}) {
        for (const FirstCall& c : kFirstCalls) {
            SCOPED_TRACE(std::string(c.name) + (others_may_write ? ", block refused" : ""));
            if (others_may_write) {
                const int fd = open(object.c_str(), O_CREAT | O_WRONLY, 0600);
                ASSERT_GE(fd, 0);
                ASSERT_EQ(fchmod(fd, 0660), 0);
                close(fd);
            }
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                setenv("TRISTIM_SHARED_BLOCK", name.c_str(), 1);
                _exit(FirstCallCancelled(c));
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            unlink(object.c_str());
            // Exit 3: cancelled inside the export; 4: the cancellation was lost.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << (WIFEXITED(status) ? "exit " : "signal ")
                << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        }
    }
}

}  // namespace
