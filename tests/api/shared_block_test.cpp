// The block shared between processes, shown with real separate processes.
// This program does not load the library itself: only the peers it starts
// do, so that "no other process has it loaded" can hold between scenarios.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char* const kPeer = TRISTIM_BLOCK_PEER;

// A peer process with its standard output in a pipe.
struct Peer {
    pid_t pid = -1;
    int out = -1;

    explicit Peer(std::vector<std::string> commands) {
        std::vector<char*> argv{const_cast<char*>(kPeer)};
        for (auto& c : commands) argv.push_back(c.data());
        argv.push_back(nullptr);
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        EXPECT_EQ(posix_spawn(&pid, kPeer, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out = fds[0];
    }

    // Everything the peer printed, and its exit status.
    std::string Finish(int* status = nullptr) {
        std::string text;
        char buf[256];
        for (ssize_t n; (n = read(out, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
        close(out);
        int st = 0;
        waitpid(pid, &st, 0);
        if (status != nullptr) *status = st;
        return text;
    }
};

std::string RunPeer(std::vector<std::string> commands) {
    int status = 0;
    std::string out = Peer(std::move(commands)).Finish(&status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    return out;
}

std::string ObjectPath() {
    return "/dev/shm/tristim-u" + std::to_string(geteuid()) + "-v1";
}

class SharedBlock : public ::testing::Test {
  protected:
    std::string dir_;
    void SetUp() override {
        char tmpl[] = "/tmp/tristim-block-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        for (const char* f : {"a", "b", "c"}) unlink((dir_ + "/" + f).c_str());
        rmdir(dir_.c_str());
    }
    std::string Signal(const char* name) const { return dir_ + "/" + name; }
};

TEST_F(SharedBlock, FirstLoaderFindsPitch10AndZeros) {
    // Leave dirt behind, then load again with nobody else holding the block.
    EXPECT_EQ(RunPeer({"setpitch", "3", "fill", "pitch", "filled?"}), "3\nfilled\n");
    EXPECT_EQ(RunPeer({"zero?", "pitch"}), "zero\n10\n");
}

TEST_F(SharedBlock, PitchAndBuffersAreSeenByAnotherProcess) {
    Peer writer({"setpitch", "5", "fill", "touch", Signal("a"), "await", Signal("b"), "pitch"});
    EXPECT_EQ(RunPeer({"await", Signal("a"), "pitch", "filled?", "setpitch", "65535", "touch",
                   Signal("b")}),
              "5\nfilled\n");
    EXPECT_EQ(writer.Finish(), "65535\n");
    EXPECT_EQ(RunPeer({"zero?", "pitch"}), "zero\n10\n");
}

TEST_F(SharedBlock, KilledProcessLeavesNoLockAndNoStaleBlock) {
    Peer victim({"setpitch", "7", "fill", "touch", Signal("a"), "hold"});
    Peer survivor({"await", Signal("a"), "touch", Signal("b"), "await", Signal("c"), "pitch",
                   "filled?", "setpitch", "4", "pitch"});
    ASSERT_EQ(RunPeer({"await", Signal("b")}), "");
    kill(victim.pid, SIGKILL);
    int status = 0;
    victim.Finish(&status);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The survivor keeps working with the block the killed process left.
    RunPeer({"touch", Signal("c")});
    EXPECT_EQ(survivor.Finish(), "7\nfilled\n4\n");
    // Once it is gone, the next loader starts fresh at once.
    EXPECT_EQ(RunPeer({"zero?", "pitch"}), "zero\n10\n");
}

TEST_F(SharedBlock, BusyPeersDoNotDisturbADerivationPass) {
    // Another process moves the shared pitch and refills the shared buffers
    // while this one starts up: every set is still derived, from this
    // process's own colour-matching functions.
    Peer spinner({"spin", Signal("a")});
    for (int i = 0; i < 10; ++i) EXPECT_EQ(RunPeer({"derive-check"}), "complete\n") << i;
    RunPeer({"touch", Signal("a")});
    spinner.Finish();
}

TEST_F(SharedBlock, ObjectOpenToOthersIsNeverMapped) {
    // An object under our name that others may read or write (or that
    // another user owns) is not used: each process works with a private
    // block, and the object's contents stay as they were.
    const std::string path = ObjectPath();
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchmod(fd, 0666), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(fchown(fd, 65534, 65534), 0);  // nobody; root can hand it over
        ASSERT_EQ(fchmod(fd, 0600), 0);
    }
    ASSERT_EQ(ftruncate(fd, 16), 0);
    Peer first({"setpitch", "5", "touch", Signal("a"), "await", Signal("b"), "pitch"});
    EXPECT_EQ(RunPeer({"await", Signal("a"), "pitch", "touch", Signal("b")}), "10\n");
    EXPECT_EQ(first.Finish(), "5\n");
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_size, 16);  // neither truncated nor grown
    close(fd);
    unlink(path.c_str());
    // With the stray object gone the block is shared again.
    EXPECT_EQ(RunPeer({"zero?", "pitch"}), "zero\n10\n");
}

}  // namespace
