/*
 * Judges rights by reading a path's access list and comparing its entries with the SID of the user
 * running the process. Whether such a judgement means anything is found out once, by giving a
 * scratch folder an owner-only list and reading it back through the same check. The data home is
 * only looked up, so its object holds no state.
 */
#include "SystemChecks.h"

#include <windows.h>
#include <aclapi.h>
#include <shlobj.h>

#include <vector>

namespace kvx::testing {
namespace {

std::vector<BYTE> CurrentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    // The first call only asks for the size, as the SID's length varies.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    const bool ok = size && GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    if (!ok) return {};
    const PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    // The SID lies inside the buffer of token data, so it is copied out before that buffer goes.
    std::vector<BYTE> copy(GetLengthSid(sid));
    CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid);
    return copy;
}

}  // namespace

bool IsOwnerOnly(const std::filesystem::path& path) {
    if (!std::filesystem::exists(path)) return false;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    std::vector<BYTE> user = CurrentUserSid();
    // Inheriting nothing from the parent, and some entry at all: an empty
    // access list would lock the user out too, and no list would let anyone in.
    bool ownerOnly = !user.empty() && acl && acl->AceCount > 0 &&
                     GetSecurityDescriptorControl(descriptor, &control, &revision) && (control & SE_DACL_PROTECTED);
    for (DWORD i = 0; ownerOnly && i < acl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        // An entry of another kind, even one that denies access, fails the check.
        if (!GetAce(acl, i, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            ownerOnly = false;
            break;
        }
        auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        ownerOnly = EqualSid(reinterpret_cast<PSID>(&allowed->SidStart), user.data());
    }
    // The list points into the descriptor, so it is released with it, and only after the loop.
    LocalFree(descriptor);
    return ownerOnly;
}

bool SystemKeepsRights() {
    // Runs once per process; a failure on the way is kept as false as well.
    static const bool kept = [] {
        std::vector<BYTE> user = CurrentUserSid();
        if (user.empty()) return false;
        // SidStart is already the SID's first four bytes, so they are taken off once: a 28-byte
        // SID needs 8 + 12 - 4 + 28 = 44 bytes.
        const DWORD length = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(user.data());
        std::vector<BYTE> aclBytes(length);
        auto* acl = reinterpret_cast<PACL>(aclBytes.data());
        if (!InitializeAcl(acl, length, ACL_REVISION) ||
            !AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                                   user.data()))
            return false;
        wchar_t temp[MAX_PATH];
        if (!GetTempPathW(MAX_PATH, temp)) return false;
        const std::filesystem::path scratch =
            std::filesystem::path(temp) / (L"kvx-rights-probe-" + std::to_wstring(GetCurrentProcessId()));
        if (!CreateDirectoryW(scratch.c_str(), nullptr)) return false;
        std::wstring name = scratch.native();
        // The protected flag cuts off inheritance from the temporary folder, which IsOwnerOnly
        // demands.
        const bool set = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                               nullptr, acl, nullptr) == ERROR_SUCCESS;
        const bool kept = set && IsOwnerOnly(scratch);
        RemoveDirectoryW(scratch.c_str());
        return kept;
    }();
    return kept;
}

struct UserDataHome::State {};

UserDataHome::UserDataHome() = default;
UserDataHome::~UserDataHome() = default;

std::filesystem::path UserDataHome::Path() const {
    PWSTR folder = nullptr;
    std::filesystem::path path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) path = folder;
    // The system asks for this call even when the lookup failed; the path is empty then.
    CoTaskMemFree(folder);
    return path;
}

// Wine's ntdll names its version; Windows' has no such entry.
bool RunsUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace kvx::testing
