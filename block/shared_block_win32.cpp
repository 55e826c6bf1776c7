// The shared block on Windows: a named section backed by the paging file,
// private to the user.
//
// A data section marked shared in the DLL image would be one block for the
// whole machine, readable and writable by every process that loads the DLL,
// whoever runs it: any user could change the pitch or the buffers that another
// user's host reads. A named section has a security descriptor instead. Ours
// names the user as owner and grants access to the user's SID alone, and the
// name carries the SID and the layout version.
//
// The name lives in the session's Local namespace. Creating an object under
// Global needs SeCreateGlobalPrivilege, which ordinary users lack, so the block
// is one per user and logon session: processes of the same user in another
// session (a service, a second remote desktop) have a block of their own.
//
// The system zero-fills a new paging-file section and releases it when the
// last handle and view are gone, also when a process is killed, so a later
// first loader always finds zero bytes: pitch 10 and every buffer zero.
//
// An object that already exists under the name is used only when the user owns
// it and its DACL lets nobody else in. Otherwise (another user created it
// first, or it is open to others) the process works with a private block.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstring>
#include <string>

#include "block/shared_block.h"

namespace tristim::block {
namespace {

HANDLE g_section = nullptr;

// TOKEN_USER of this process with room for the largest SID.
union TokenUserBuffer {
    TOKEN_USER user;
    unsigned char bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
};

bool ReadTokenUser(TokenUserBuffer& buffer) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD size = 0;
    const BOOL ok = GetTokenInformation(token, TokenUser, buffer.bytes, sizeof buffer.bytes, &size);
    CloseHandle(token);
    return ok != FALSE;
}

// Owned by user, and every ACE either denies or allows user alone.
bool IsPrivateTo(HANDLE section, PSID user) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetSecurityInfo(section, SE_KERNEL_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &dacl, nullptr, &sd) != ERROR_SUCCESS) {
        return false;
    }
    bool ok = owner != nullptr && EqualSid(owner, user) && dacl != nullptr;  // null DACL: open to all
    for (DWORD i = 0; ok && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ok = GetAce(dacl, i, &ace) != FALSE;
        if (!ok) break;
        const BYTE type = static_cast<ACE_HEADER*>(ace)->AceType;
        ok = type == ACCESS_DENIED_ACE_TYPE ||
             (type == ACCESS_ALLOWED_ACE_TYPE &&
              EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, user));
    }
    LocalFree(sd);
    return ok;
}

}  // namespace

// GetEnvironmentVariableA, not getenv: msvcrt's copy of the environment does
// not see a variable a program set with SetEnvironmentVariable.
bool ReadBlockSetting(char (&setting)[kSettingSize]) {
    SetLastError(ERROR_SUCCESS);  // a variable set and empty also returns 0
    const DWORD n = GetEnvironmentVariableA("TRISTIM_SHARED_BLOCK", setting, kSettingSize);
    if (n == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
        setting[0] = '\0';  // set and empty
    } else if (n >= kSettingSize) {
        std::strcpy(setting, "\x01");
    }
    return true;
}

SharedBlock* MapSharedBlock(const char* block_name) {
    TokenUserBuffer token_user;
    if (!ReadTokenUser(token_user)) return nullptr;
    const PSID user = token_user.user.User.Sid;
    LPWSTR sid_text = nullptr;
    if (!ConvertSidToStringSidW(user, &sid_text)) return nullptr;
    const std::wstring sid = sid_text;
    LocalFree(sid_text);

    std::wstring name = L"Local\\tristim-" + sid + L"-v" + std::to_wstring(kSharedBlockVersion);
    if (*block_name != '\0') name += L"-" + std::wstring(block_name, block_name + std::strlen(block_name));
    // Owner: the user (an elevated token would make the Administrators group
    // the owner by default). DACL, protected from inheritance: the user alone.
    const std::wstring sddl = L"O:" + sid + L"D:P(A;;GA;;;" + sid + L")";
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd,
                                                              nullptr)) {
        return nullptr;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, sd, FALSE};
    const HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0,
                                              sizeof(SharedBlock), name.c_str());
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    LocalFree(sd);
    if (section == nullptr) return nullptr;
    // The descriptor above applies only to an object this call created.
    if (existed && !IsPrivateTo(section, user)) {
        CloseHandle(section);
        return nullptr;
    }
    void* view = MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(SharedBlock));
    if (view == nullptr) {  // also when an existing section is smaller than the block
        CloseHandle(section);
        return nullptr;
    }
    g_section = section;
    return static_cast<SharedBlock*>(view);
}

void UnmapSharedBlock(SharedBlock* block) {
    UnmapViewOfFile(block);
    if (g_section != nullptr) CloseHandle(g_section);
    g_section = nullptr;
}

}  // namespace tristim::block
