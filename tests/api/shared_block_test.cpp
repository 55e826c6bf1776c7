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

#include "block/shared_block.h"  // the layout version in the object's name

#include <cstdio>
#include <ostream>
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

// Every test shares a block of its own name among the peers it starts, so
// that the tests can run at the same time as each other and as the user's
// own hosts.
std::string BlockName() {
    return "test-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

std::string ObjectPath(const std::string& name) {
    return "/dev/shm/tristim-u" + std::to_string(geteuid()) + "-v" +
           std::to_string(tristim::block::kSharedBlockVersion) + "-" + name;
}

class SharedBlock : public ::testing::Test {
  protected:
    std::string dir_;
    void SetUp() override {
        char tmpl[] = "/tmp/tristim-block-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("TRISTIM_SHARED_BLOCK", BlockName().c_str(), 1);
    }
    void TearDown() override {
        for (const char* f : {"a", "b", "c", "d", "go", "stop"}) unlink((dir_ + "/" + f).c_str());
        rmdir(dir_.c_str());
        unlink(ObjectPath(BlockName()).c_str());
        unsetenv("TRISTIM_SHARED_BLOCK");
    }
    std::string Signal(const char* name) const { return dir_ + "/" + name; }
};

TEST_F(SharedBlock, FirstLoaderFindsPitch10AndZeros) {
    // Leave dirt behind, then load again with nobody else holding the block.
    EXPECT_EQ(RunPeer({"setpitch", "3", "fill", "pitch", "filled?"}), "3\nfilled\n");
    EXPECT_EQ(RunPeer({"zero?", "pitch"}), "zero\n10\n");
}

TEST_F(SharedBlock, PitchAndBlockAreSeenByAnotherProcess) {
    Peer writer({"setpitch", "5", "fill", "touch", Signal("a"), "await", Signal("b"), "pitch"});
    EXPECT_EQ(RunPeer({"await", Signal("a"), "pitch", "filled?", "setpitch", "65535", "touch",
                   Signal("b")}),
              "5\nfilled\n");
    EXPECT_EQ(writer.Finish(), "65535\n");
    EXPECT_EQ(RunPeer({"zero?", "pitch"}), "zero\n10\n");
}

TEST_F(SharedBlock, KilledProcessLeavesNoLockAndNoStaleBlock) {
    Peer victim({"setpitch", "7", "fill", "touch", Signal("a"), "hold"});
    // The survivor's first call maps the block while the victim has it.
    Peer survivor({"await", Signal("a"), "pitch", "touch", Signal("b"), "await", Signal("c"), "pitch",
                   "filled?", "setpitch", "4", "pitch"});
    ASSERT_EQ(RunPeer({"await", Signal("b")}), "");
    kill(victim.pid, SIGKILL);
    int status = 0;
    victim.Finish(&status);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The survivor keeps working with the block the killed process left.
    RunPeer({"touch", Signal("c")});
    EXPECT_EQ(survivor.Finish(), "7\n7\nfilled\n4\n");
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
    const std::string path = ObjectPath(BlockName());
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

TEST_F(SharedBlock, PassesOfOtherProcessesLeaveThePitchAlone) {
    // Two processes store spectra as fast as they can while a third, which
    // set pitch 5, watches it: every derivation pass used to set pitch 1 for
    // all processes and could leave it there.
    Peer first({"init", "touch", Signal("a"), "await", Signal("go"), "race", "300"});
    Peer second({"init", "touch", Signal("b"), "await", Signal("go"), "race", "300"});
    Peer watcher({"await", Signal("a"), "await", Signal("b"), "setpitch", "5", "touch", Signal("go"),
                  "steady", Signal("stop"), "pitch"});
    int status = 0;
    first.Finish(&status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    second.Finish(&status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    RunPeer({"touch", Signal("stop")});
    EXPECT_EQ(watcher.Finish(), "steady\n5\n");
}

TEST_F(SharedBlock, ResultBuffersBelongToEachProcess) {
    // A weight set of a user illuminant that one host holds does not change
    // when another host asks for the same illuminant.
    Peer holder({"init", "user40", "0", "hold40", "touch", Signal("a"), "await", Signal("b"),
                 "held40?"});
    RunPeer({"await", Signal("a"), "init", "user40", "3", "query40", "touch", Signal("b")});
    EXPECT_EQ(holder.Finish(), "same\n");
}

TEST_F(SharedBlock, ArraysStayReadableWhenAnotherProcessMovesThePitch) {
    // The host set pitch 1 to read 421 values; another process moves the
    // pitch to 10 before its query, which hands out the 43-value table.
    Peer reader({"init", "setpitch", "1", "touch", Signal("a"), "await", Signal("b"), "read421",
                 "4", "pitch"});
    RunPeer({"await", Signal("a"), "setpitch", "10", "touch", Signal("b")});
    EXPECT_EQ(reader.Finish(), "read\n10\n");
}

// TRISTIM_SHARED_BLOCK of two processes, and whether they share the pitch.
struct Choice {
    const char* setting;
    bool shared;
};

void PrintTo(const Choice& c, std::ostream* os) { *os << (c.setting != nullptr ? c.setting : "(unset)"); }

// A named block the case shared is removed with it. The user's own block
// (unset or empty) stays: hosts of the user may have it mapped.
class BlockChoice : public SharedBlock, public ::testing::WithParamInterface<Choice> {
  protected:
    void TearDown() override {
        const Choice c = GetParam();
        if (c.shared && c.setting != nullptr && *c.setting != '\0') unlink(ObjectPath(c.setting).c_str());
        SharedBlock::TearDown();
    }
};

TEST_P(BlockChoice, DecidesWhoSharesThePitch) {
    const Choice c = GetParam();
    if (c.setting != nullptr) {
        setenv("TRISTIM_SHARED_BLOCK", c.setting, 1);
    } else {
        unsetenv("TRISTIM_SHARED_BLOCK");
    }
    Peer writer({"setpitch", "7", "touch", Signal("a"), "await", Signal("b")});
    EXPECT_EQ(RunPeer({"await", Signal("a"), "pitch", "touch", Signal("b")}), c.shared ? "7\n" : "10\n");
    writer.Finish();
}

// A process may choose its block after it loaded the library, up to its first
// call; from then on the choice stays, whatever the variable says.
TEST_F(SharedBlock, ChoiceCountsUntilTheFirstCall) {
    const std::string name = BlockName();
    Peer writer({"setpitch", "7", "touch", Signal("a"), "await", Signal("b")});
    setenv("TRISTIM_SHARED_BLOCK", "private", 1);
    EXPECT_EQ(RunPeer({"await", Signal("a"), "choose", name, "pitch", "choose", "private", "pitch"}),
              "7\n7\n");
    EXPECT_EQ(RunPeer({"pitch", "choose", name, "pitch"}), "10\n10\n");
    RunPeer({"touch", Signal("b")});
    writer.Finish();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, BlockChoice,
    ::testing::Values(Choice{nullptr, true}, Choice{"", true}, Choice{"suite_A-1", true},
                      Choice{"0123456789012345678901234567890123456789012345678901234567890123", true},
                      Choice{"01234567890123456789012345678901234567890123456789012345678901234", false},
                      Choice{"private", false}, Choice{"with space", false}, Choice{"../x", false},
                      Choice{"caf\xc3\xa9", false}));

}  // namespace
