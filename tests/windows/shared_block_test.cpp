// The block shared between Windows processes, shown with real processes
// started by CreateProcess. This program does not load the library itself:
// only the hosts it starts do, so that "no other process has it loaded" can
// hold between scenarios. Two kinds of host take the same commands (see
// tests/support/block_peer.cpp): a host of the DLL, and a peer linked with the library's
// internals that can also fill and inspect the buffers.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "block/shared_block.h"

namespace {

// The programs beside this one.
std::wstring BesideMe(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    return dir.substr(0, dir.find_last_of(L"\\/") + 1) + name;
}

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

const wchar_t* const kHost = L"win_block_host.exe";  // the DLL's host
const wchar_t* const kPeer = L"win_block_peer.exe";  // linked with the internals

// A started host, its standard output and error going to a file.
class Process {
  public:
    Process(const wchar_t* program, const std::vector<std::string>& commands) {
        static int serial = 0;
        wchar_t dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        out_path_ = std::wstring(dir) + L"tristim-host-" + std::to_wstring(GetCurrentProcessId()) +
                    L"-" + std::to_wstring(++serial) + L".txt";
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE out = CreateFileW(out_path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(out, INVALID_HANDLE_VALUE);

        const std::wstring path = BesideMe(program);
        std::wstring line = L"\"" + path + L"\"";
        for (const std::string& c : commands) line += L" \"" + Widen(c) + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = nullptr;
        si.hStdOutput = out;
        si.hStdError = out;
        PROCESS_INFORMATION pi{};
        BOOL started = CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &si, &pi);
        if (!started && GetLastError() == ERROR_INTERNAL_ERROR) {
            // Wine now and then fails a start with an internal error of its own
            // (1359) before the host runs at all; such a start is tried once more.
            std::printf("note: Wine could not start %ls (error 1359); starting it again\n", program);
            started = CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                     nullptr, &si, &pi);
        }
        EXPECT_TRUE(started) << "CreateProcess failed: " << GetLastError();
        CloseHandle(out);
        if (started) {
            CloseHandle(pi.hThread);
            process_ = pi.hProcess;
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() {
        if (process_ != nullptr) Kill();
        DeleteFileW(out_path_.c_str());
    }

    void Kill() {
        TerminateProcess(process_, 9);
        WaitForSingleObject(process_, INFINITE);
    }

    // Everything the process printed (without carriage returns) once it has
    // exited, and its exit code.
    std::string Finish(DWORD* code = nullptr) {
        DWORD status = 0;
        if (process_ != nullptr) {
            if (WaitForSingleObject(process_, 60000) != WAIT_OBJECT_0) {
                ADD_FAILURE() << "host did not finish within 60 s";
                Kill();
            }
            GetExitCodeProcess(process_, &status);
            CloseHandle(process_);
            process_ = nullptr;
        }
        if (code != nullptr) *code = status;
        std::string text;
        HANDLE in = CreateFileW(out_path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        char buf[256];
        DWORD n = 0;
        while (in != INVALID_HANDLE_VALUE && ReadFile(in, buf, sizeof buf, &n, nullptr) && n > 0) {
            for (DWORD k = 0; k < n; ++k) {
                if (buf[k] != '\r') text += buf[k];
            }
        }
        if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
        return text;
    }

  private:
    HANDLE process_ = nullptr;
    std::wstring out_path_;
};

std::string RunHost(const wchar_t* program, const std::vector<std::string>& commands) {
    DWORD code = 0;
    std::string out = Process(program, commands).Finish(&code);
    EXPECT_EQ(code, 0u) << out;
    return out;
}

class SharedBlock : public ::testing::Test {
  protected:
    std::string dir_;
    void SetUp() override {
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        dir_ = std::string(tmp) + "tristim-block-" + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    }
    void TearDown() override {
        for (const char* f : {"a", "b", "c"}) DeleteFileA(Signal(f).c_str());
        RemoveDirectoryA(dir_.c_str());
    }
    std::string Signal(const char* name) const { return dir_ + "\\" + name; }
};

TEST_F(SharedBlock, PitchSetByOneHostIsReadByAnother) {
    Process writer(kHost, {"setpitch", "5", "touch", Signal("a"), "await", Signal("b"), "pitch"});
    EXPECT_EQ(RunHost(kHost, {"await", Signal("a"), "pitch", "setpitch", "65535", "touch", Signal("b")}),
              "5\n");
    EXPECT_EQ(writer.Finish(), "65535\n");
    // Both have exited: the next host is the first loader again.
    EXPECT_EQ(RunHost(kHost, {"pitch"}), "10\n");
}

TEST_F(SharedBlock, BuffersAreSharedAndReleasedWithTheLastProcess) {
    // The DLL's host and the peer map one and the same named block.
    Process writer(kPeer, {"setpitch", "7", "fill", "touch", Signal("a"), "await", Signal("b")});
    EXPECT_EQ(RunHost(kHost, {"await", Signal("a"), "pitch"}), "7\n");
    EXPECT_EQ(RunHost(kPeer, {"filled?", "touch", Signal("b")}), "filled\n");
    EXPECT_EQ(writer.Finish(), "");
    EXPECT_EQ(RunHost(kPeer, {"zero?", "pitch"}), "zero\n10\n");
}

TEST_F(SharedBlock, KilledProcessLeavesNoStaleBlock) {
    Process victim(kPeer, {"setpitch", "7", "fill", "touch", Signal("a"), "hold"});
    // The survivor's first call maps the block while the victim has it.
    Process survivor(kPeer, {"await", Signal("a"), "pitch", "touch", Signal("b"), "await", Signal("c"),
                             "pitch", "filled?", "setpitch", "4", "pitch"});
    ASSERT_EQ(RunHost(kPeer, {"await", Signal("b")}), "");
    victim.Kill();
    // The survivor keeps working with the block the killed process left.
    RunHost(kPeer, {"touch", Signal("c")});
    EXPECT_EQ(survivor.Finish(), "7\n7\nfilled\n4\n");
    // Once it is gone, the next loader starts fresh.
    EXPECT_EQ(RunHost(kPeer, {"zero?", "pitch"}), "zero\n10\n");
}

// The SID of this process's user, as a string.
std::wstring UserSid() {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    union {
        TOKEN_USER user;
        unsigned char bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    } info;
    DWORD size = 0;
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, info.bytes, sizeof info.bytes, &size));
    CloseHandle(token);
    LPWSTR text = nullptr;
    EXPECT_TRUE(ConvertSidToStringSidW(info.user.User.Sid, &text));
    std::wstring sid = text;
    LocalFree(text);
    return sid;
}

// An object that some other party created under the block's name first.
struct Squatter {
    const char* name;
    const wchar_t* sddl;  // "$" stands for this user's SID; null: no DACL at all
};
void PrintTo(const Squatter& s, std::ostream* os) { *os << s.name; }

class ForeignObject : public SharedBlock, public ::testing::WithParamInterface<Squatter> {};

TEST_P(ForeignObject, IsNeverMapped) {
    const std::wstring sid = UserSid();
    SECURITY_DESCRIPTOR open_to_all;  // null DACL (an SDDL string cannot say so everywhere)
    ASSERT_TRUE(InitializeSecurityDescriptor(&open_to_all, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&open_to_all, TRUE, nullptr, FALSE));
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetParam().sddl != nullptr) {
        std::wstring sddl = GetParam().sddl;
        for (size_t at; (at = sddl.find(L'$')) != std::wstring::npos;) sddl.replace(at, 1, sid);
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
            sddl.c_str(), SDDL_REVISION_1, &sd, nullptr));
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, sd != nullptr ? sd : &open_to_all, FALSE};
    const std::wstring name = L"Local\\tristim-" + sid + L"-v" +
                              std::to_wstring(tristim::block::kSharedBlockVersion);
    HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0,
                                        sizeof(tristim::block::SharedBlock), name.c_str());
    const DWORD error = GetLastError();
    if (sd != nullptr) LocalFree(sd);
    if (section == nullptr) GTEST_SKIP() << "the system refuses such an object: " << error;
    ASSERT_NE(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "a host still has the block";
    auto* foreign = static_cast<tristim::block::SharedBlock*>(
        MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(foreign, nullptr);
    foreign->pitch_from_10 = 0x1234;  // reads as pitch 4670 where mapped

    // Each host works with a block of its own: neither the foreign object's
    // pitch nor the other host's.
    Process first(kHost, {"setpitch", "5", "touch", Signal("a"), "await", Signal("b"), "pitch"});
    EXPECT_EQ(RunHost(kHost, {"await", Signal("a"), "pitch", "touch", Signal("b")}), "10\n");
    EXPECT_EQ(first.Finish(), "5\n");
    EXPECT_EQ(foreign->pitch_from_10, 0x1234);
    UnmapViewOfFile(foreign);
    CloseHandle(section);
    // With the foreign object gone the block is shared again.
    EXPECT_EQ(RunHost(kPeer, {"zero?", "pitch"}), "zero\n10\n");
}

INSTANTIATE_TEST_SUITE_P(
    Squatters, ForeignObject,
    ::testing::Values(Squatter{"OpenToEveryone", L"O:$D:(A;;GA;;;$)(A;;GA;;;WD)"},
                      Squatter{"WithoutDacl", nullptr},
                      Squatter{"OwnedBySystem", L"O:SYD:(A;;GA;;;$)"}),
    [](const auto& info) { return std::string(info.param.name); });

// TRISTIM_SHARED_BLOCK of two hosts, and whether they share the pitch.
struct Choice {
    const char* name;
    const char* setting;
    bool shared;
};

class BlockChoice : public SharedBlock, public ::testing::WithParamInterface<Choice> {
  protected:
    void TearDown() override {
        SetEnvironmentVariableA("TRISTIM_SHARED_BLOCK", nullptr);
        SharedBlock::TearDown();
    }
};

TEST_P(BlockChoice, DecidesWhoSharesThePitch) {
    ASSERT_TRUE(SetEnvironmentVariableA("TRISTIM_SHARED_BLOCK", GetParam().setting));
    Process writer(kHost, {"setpitch", "7", "touch", Signal("a"), "await", Signal("b")});
    EXPECT_EQ(RunHost(kHost, {"await", Signal("a"), "pitch", "touch", Signal("b")}),
              GetParam().shared ? "7\n" : "10\n");
    writer.Finish();
}

// A host may choose its block through SetEnvironmentVariableA after it loaded
// the DLL, up to its first call (msvcrt's getenv would not see that choice).
TEST_F(BlockChoice, ChoiceCountsUntilTheFirstCall) {
    const std::string name = "windows_choice-" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(SetEnvironmentVariableA("TRISTIM_SHARED_BLOCK", name.c_str()));
    Process writer(kHost, {"setpitch", "7", "touch", Signal("a"), "await", Signal("b")});
    ASSERT_TRUE(SetEnvironmentVariableA("TRISTIM_SHARED_BLOCK", "private"));
    EXPECT_EQ(RunHost(kHost, {"await", Signal("a"), "choose", name, "pitch", "choose", "private", "pitch"}),
              "7\n7\n");
    EXPECT_EQ(RunHost(kHost, {"pitch", "choose", name, "pitch"}), "10\n10\n");
    RunHost(kHost, {"touch", Signal("b")});
    writer.Finish();
}

INSTANTIATE_TEST_SUITE_P(Settings, BlockChoice,
                         ::testing::Values(Choice{"Named", "windows_suite-1", true},
                                           Choice{"Private", "private", false},
                                           Choice{"NotAName", "a\\b", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
