// The file layer on Windows. Paths go to the system as the wide (UTF-16)
// native form of std::filesystem::path; files are opened through CreateFileW
// and handed to the C runtime only as descriptors in binary mode, while every
// read, write and flush goes through the handle itself, so no CR LF or Ctrl-Z
// is ever rewritten.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "FileOps.h"

namespace kvx {
namespace fs = std::filesystem;

namespace {

// The Windows error as an error_code. The two kinds the portable code asks
// about (a missing file, an existing one) become their portable forms; the
// rest keep the Windows code, whose words SystemReason looks up.
std::error_code ErrorOf(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return std::make_error_code(std::errc::file_exists);
        default: return std::error_code(static_cast<int>(code), std::system_category());
    }
}

std::error_code LastError() { return ErrorOf(::GetLastError()); }

std::error_code ResultOf(BOOL done) { return done ? std::error_code() : LastError(); }

HANDLE HandleOf(FileHandle file) { return reinterpret_cast<HANDLE>(::_get_osfhandle(file)); }

std::string Utf8Of(const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

// A C runtime descriptor for the handle, in binary mode; it owns the handle.
std::error_code Adopt(HANDLE handle, int flags, FileHandle& file) {
    file = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY | _O_NOINHERIT);
    if (file == -1) {
        ::CloseHandle(handle);
        return std::make_error_code(std::errc::too_many_files_open);
    }
    return {};
}

// The security identifier of the user this program runs as.
struct CurrentUser {
    std::vector<unsigned char> tokenUser;
    PSID Sid() const { return reinterpret_cast<const TOKEN_USER*>(tokenUser.data())->User.Sid; }
};

std::error_code ReadToken(TOKEN_INFORMATION_CLASS kind, std::vector<unsigned char>& bytes) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return LastError();
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    bytes.resize(size);
    const BOOL read = ::GetTokenInformation(token, kind, bytes.data(), size, &size);
    const std::error_code error = ResultOf(read);
    ::CloseHandle(token);
    return error;
}

std::error_code LookUpCurrentUser(CurrentUser& user) { return ReadToken(TokenUser, user.tokenUser); }

// Whether the owner is the one this program gives the files it makes: the
// user, or the owner its token gives new files (the Administrators group in
// a run as administrator).
bool IsOwnOwner(PSID owner) {
    CurrentUser user;
    if (!LookUpCurrentUser(user) && ::EqualSid(owner, user.Sid())) return true;
    std::vector<unsigned char> tokenOwner;
    return !ReadToken(TokenOwner, tokenOwner) &&
           ::EqualSid(owner, reinterpret_cast<const TOKEN_OWNER*>(tokenOwner.data())->Owner);
}

// "DOMAIN\name" as the system names the account; its security identifier
// when the system has no name for it.
std::string AccountName(PSID account) {
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameLength = 256;
    DWORD domainLength = 256;
    SID_NAME_USE use{};
    if (::LookupAccountSidW(nullptr, account, name, &nameLength, domain, &domainLength, &use))
        return Utf8Of(domainLength > 0 ? std::wstring(domain) + L"\\" + name : std::wstring(name));
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(account, &text)) return "an unknown account";
    std::string sid = Utf8Of(text);
    ::LocalFree(text);
    return sid;
}

// An access list that grants the current user everything and nobody else
// anything, what 0700 and 0600 are on Linux. Protected, so the rights of the
// folders above are not inherited; a folder's list is inherited by what is
// made in it.
struct OwnerOnlyAccess {
    CurrentUser user;
    std::vector<unsigned char> aclBytes;
    SECURITY_DESCRIPTOR descriptor{};
    SECURITY_ATTRIBUTES attributes{};

    PACL Acl() { return reinterpret_cast<PACL>(aclBytes.data()); }
};

std::error_code MakeOwnerOnlyAccess(bool forFolder, OwnerOnlyAccess& access) {
    if (const std::error_code error = LookUpCurrentUser(access.user)) return error;
    const DWORD sidLength = ::GetLengthSid(access.user.Sid());
    const DWORD aclLength = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + sidLength;
    access.aclBytes.assign(aclLength, 0);
    const DWORD inherit = forFolder ? (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) : 0;
    if (!::InitializeAcl(access.Acl(), aclLength, ACL_REVISION) ||
        !::AddAccessAllowedAceEx(access.Acl(), ACL_REVISION, inherit, FILE_ALL_ACCESS, access.user.Sid()) ||
        !::InitializeSecurityDescriptor(&access.descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&access.descriptor, TRUE, access.Acl(), FALSE) ||
        !::SetSecurityDescriptorControl(&access.descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return LastError();
    access.attributes.nLength = sizeof access.attributes;
    access.attributes.lpSecurityDescriptor = &access.descriptor;
    access.attributes.bInheritHandle = FALSE;
    return {};
}

// Whether the access list lets nobody but the current user in: every entry
// that grants anything names this user. No list at all lets everyone in.
bool GrantsOnlyTheUser(PACL acl, PSID user) {
    if (acl == nullptr) return false;
    for (DWORD index = 0; index < acl->AceCount; ++index) {
        void* entry = nullptr;
        if (!::GetAce(acl, index, &entry)) return false;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
        if (header->AceFlags & INHERIT_ONLY_ACE) continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if (!::EqualSid(const_cast<DWORD*>(&allowed->SidStart), user)) return false;
    }
    return true;
}

std::error_code IsOwnerOnly(HANDLE handle, bool& ownerOnly) {
    ownerOnly = false;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD got = ::GetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                                        nullptr, &descriptor);
    if (got != ERROR_SUCCESS) return ErrorOf(got);
    CurrentUser user;
    std::error_code error = LookUpCurrentUser(user);
    if (!error) ownerOnly = GrantsOnlyTheUser(acl, user.Sid());
    ::LocalFree(descriptor);
    return error;
}

// Other programs (an editor, a virus scanner) may go on reading and writing
// a file this program has open, as on Linux; one that holds it without
// sharing makes the open fail with a sharing violation, which SystemReason
// names, and nothing is written.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A replace or a removal that another program's open handle blocks comes
// back as "access denied", which sends the user looking at rights. When one
// of the files cannot even be opened for deleting because another program
// holds it, that is the reason to name.
std::error_code HeldElsewhereOr(DWORD code, std::initializer_list<const fs::path*> files) {
    if (code != ERROR_ACCESS_DENIED) return ErrorOf(code);
    for (const fs::path* file : files) {
        const HANDLE probe = ::CreateFileW(file->c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe != INVALID_HANDLE_VALUE) {
            ::CloseHandle(probe);
            continue;
        }
        if (::GetLastError() == ERROR_SHARING_VIOLATION) return ErrorOf(ERROR_SHARING_VIOLATION);
    }
    return ErrorOf(code);
}

}  // namespace

std::error_code FileOps::Write(FileHandle file, const char* data, std::size_t size, std::size_t& written) const {
    written = 0;
    // Always at the end of the file, as an O_APPEND descriptor writes on Linux.
    OVERLAPPED atEnd{};
    atEnd.Offset = 0xFFFFFFFF;
    atEnd.OffsetHigh = 0xFFFFFFFF;
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD wrote = 0;
    if (!::WriteFile(HandleOf(file), data, chunk, &wrote, &atEnd)) return LastError();
    written = wrote;
    return {};
}

std::error_code FileOps::Sync(FileHandle file) const { return ResultOf(::FlushFileBuffers(HandleOf(file))); }

std::error_code FileOps::Truncate(FileHandle file, std::uint64_t length) const {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(length);
    const HANDLE handle = HandleOf(file);
    if (!::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN)) return LastError();
    return ResultOf(::SetEndOfFile(handle));
}

std::error_code FileOps::Rename(const fs::path& from, const fs::path& to) const {
    // The C runtime's rename refuses an existing target; this replaces it,
    // and returns only once the new name is on the disk.
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    return HeldElsewhereOr(::GetLastError(), {&from, &to});
}

std::error_code FileOps::Link(const fs::path& existing, const fs::path& newName) const {
    return ResultOf(::CreateHardLinkW(newName.c_str(), existing.c_str(), nullptr));
}

std::error_code FileOps::Remove(const fs::path& file) const {
    if (::DeleteFileW(file.c_str())) return {};
    return HeldElsewhereOr(::GetLastError(), {&file});
}

std::error_code FileOps::SyncFolder(const fs::path&) const {
    // Windows has no flush for a folder's names: NTFS journals them itself,
    // and the rename above is written through before it returns. Nothing is
    // left to do, so this succeeds.
    return {};
}

const FileOps& RealFileOps() {
    static const FileOps real;
    return real;
}

std::error_code OpenFile(const fs::path& file, OpenFor purpose, FileHandle& handle) {
    handle = -1;
    const DWORD access = purpose == OpenFor::Reading ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    const HANDLE opened = ::CreateFileW(file.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return LastError();
    return Adopt(opened, purpose == OpenFor::Reading ? _O_RDONLY : _O_RDWR | _O_APPEND, handle);
}

std::error_code CreateNewFile(const fs::path& file, FileHandle& handle) {
    handle = -1;
    OwnerOnlyAccess access;
    if (const std::error_code error = MakeOwnerOnlyAccess(false, access)) return error;
    const HANDLE made = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, &access.attributes,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made == INVALID_HANDLE_VALUE) return LastError();
    return Adopt(made, _O_RDWR, handle);
}

std::error_code CloseFile(FileHandle handle) {
    if (::_close(handle) != 0) return std::error_code(errno, std::generic_category());
    return {};
}

std::error_code InspectFile(FileHandle handle, FileFacts& facts) {
    const HANDLE file = HandleOf(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) return LastError();
    facts.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.regular = !facts.folder && ::GetFileType(file) == FILE_TYPE_DISK;
    facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    bool ownerOnly = false;
    if (const std::error_code error = IsOwnerOnly(file, ownerOnly)) return error;
    facts.mode = ownerOnly ? 0600U : 0666U;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) facts.mode &= ~0222U;
    return {};
}

std::error_code SetFileMode(FileHandle, const fs::path& file, unsigned mode) {
    // Only "owner-only or not" carries over: a file others may read keeps
    // the rights it inherited from its folder.
    if ((mode & 077U) != 0) return {};
    OwnerOnlyAccess access;
    if (const std::error_code error = MakeOwnerOnlyAccess(false, access)) return error;
    std::wstring name = file.native();
    const DWORD set = ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                              nullptr, access.Acl(), nullptr);
    return set == ERROR_SUCCESS ? std::error_code() : ErrorOf(set);
}

std::error_code AccessDenied() { return std::error_code(ERROR_ACCESS_DENIED, std::system_category()); }

std::error_code CheckMayWrite(const fs::path& file) {
    // The system's own answer: an open for writing, which also tells when
    // another program holds the file without sharing it.
    const HANDLE probe = ::CreateFileW(file.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return LastError();
    ::CloseHandle(probe);
    return {};
}

std::error_code ReadToEnd(FileHandle handle, std::string& bytes, std::uint64_t maxBytes) {
    // The size the file claims now is no bound: it may grow while it is read.
    const HANDLE file = HandleOf(handle);
    char buffer[65536];
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file, &size) && size.QuadPart > 0)
        bytes.reserve(bytes.size() +
                      static_cast<std::size_t>(std::min<std::uint64_t>(size.QuadPart, maxBytes + sizeof buffer)));
    const std::uint64_t start = bytes.size();
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) return LastError();
        if (got == 0) return {};
        bytes.append(buffer, got);
        if (bytes.size() - start > maxBytes) return std::make_error_code(std::errc::file_too_large);
    }
}

std::error_code OwnerOf(const fs::path& path, PathOwner& owner) {
    // The name itself, never what a link leads to; a folder opens only with
    // backup semantics.
    const HANDLE opened = ::CreateFileW(path.c_str(), READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return LastError();
    PSID ownerSid = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD got = ::GetSecurityInfo(opened, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &ownerSid, nullptr, nullptr,
                                        nullptr, &descriptor);
    ::CloseHandle(opened);
    if (got != ERROR_SUCCESS) return ErrorOf(got);
    owner.thisUser = IsOwnOwner(ownerSid);
    owner.name = AccountName(ownerSid);
    ::LocalFree(descriptor);
    return {};
}

std::error_code CreateOwnerOnlyFolder(const fs::path& folder) {
    OwnerOnlyAccess access;
    if (const std::error_code error = MakeOwnerOnlyAccess(true, access)) return error;
    return ResultOf(::CreateDirectoryW(folder.c_str(), &access.attributes));
}

FolderLock::~FolderLock() {
    if (handle_ != -1) ::_close(handle_);  // closing drops the lock
}

FolderLock::Outcome FolderLock::Take(const fs::path& lockFile, FileStatus& problem) {
    problem.reset();
    const std::string step = "The lock file " + PathText(lockFile) + " cannot be used";
    OwnerOnlyAccess access;
    std::error_code error = MakeOwnerOnlyAccess(false, access);
    HANDLE opened = INVALID_HANDLE_VALUE;
    if (!error) {
        // The reparse point itself is opened, never what it leads to: a link
        // named KVX.lock must not make the program create or lock a file
        // elsewhere.
        opened = ::CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, &access.attributes,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (opened == INVALID_HANDLE_VALUE) error = LastError();
    }
    // The attributes of what was opened, else of the name: a folder cannot
    // be opened as a file at all.
    DWORD attributes = ::GetFileAttributesW(lockFile.c_str());
    BY_HANDLE_FILE_INFORMATION info{};
    if (opened != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(opened, &info))
        attributes = (attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes) | info.dwFileAttributes;
    const bool found = attributes != INVALID_FILE_ATTRIBUTES;
    std::string foreign;
    if (found && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        foreign = "it is a symbolic link or junction";
    else if (found && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        foreign = "it is a folder, not a file";  // rather than "access is denied"
    else if (opened != INVALID_HANDLE_VALUE && ::GetFileType(opened) != FILE_TYPE_DISK)
        foreign = "it is not a file";
    if (!foreign.empty()) {
        if (opened != INVALID_HANDLE_VALUE) ::CloseHandle(opened);
        problem = FileError{step, foreign};
        return Outcome::Failed;
    }
    if (error) {
        problem = ErrorFrom(step, error);
        // "Access is denied" alone sends the user looking at their own
        // rights; when the file is someone else's, whose it is says what to do.
        PathOwner owner;
        if (error == AccessDenied() && found && !OwnerOf(lockFile, owner) && !owner.thisUser)
            problem = FileError{step, "it belongs to another user (" + owner.name + ")"};
        return Outcome::Failed;
    }
    // A byte-range lock belongs to this handle and ends with the process,
    // however it ends: no lock is ever left stale.
    OVERLAPPED whole{};
    if (!::LockFileEx(opened, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        const DWORD code = ::GetLastError();
        ::CloseHandle(opened);
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_SHARING_VIOLATION) return Outcome::HeldElsewhere;
        problem = ErrorFrom(step, ErrorOf(code));
        return Outcome::Failed;
    }
    FileHandle handle = -1;
    if ((error = Adopt(opened, _O_RDWR, handle))) {
        problem = ErrorFrom(step, error);
        return Outcome::Failed;
    }
    if (handle_ != -1) ::_close(handle_);
    handle_ = handle;
    return Outcome::Held;
}

std::string SystemReason(const std::error_code& error) {
    if (error.category() != std::system_category()) return error.message();
    wchar_t* words = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error.value()), 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
    if (length == 0) return "Windows error " + std::to_string(error.value());
    std::wstring text(words, length);
    ::LocalFree(words);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    return Utf8Of(text);
}

}  // namespace kvx
