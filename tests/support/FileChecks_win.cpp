/*
 * Answers the same questions on Windows. Where the system has no counterpart, the helper gives a
 * fixed false or -1 and does not run the work, except WithUmask, which simply runs it. Access
 * rights and exclusive opens are real here and go through CreateFileW.
 */
#include "FileChecks.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "FileOps.h"

namespace kvx::testing {

unsigned ModeOf(const std::filesystem::path& path) {
    // A folder opens only with backup semantics; read access is enough to
    // read its access list.
    const HANDLE opened = ::CreateFileW(path.c_str(), GENERIC_READ | READ_CONTROL,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return 0;
    // On success the descriptor owns the Windows handle and closing it closes both, so CloseHandle
    // is right only when this conversion fails.
    const FileHandle handle = ::_open_osfhandle(reinterpret_cast<intptr_t>(opened), _O_RDONLY | _O_BINARY);
    if (handle == -1) {
        ::CloseHandle(opened);
        return 0;
    }
    FileFacts facts;
    // InspectFile gives an error that tests false on success, hence the negation.
    const bool read = !InspectFile(handle, facts);
    CloseFile(handle);
    // For a folder, the read bits are then shifted two places into the x bits: 0600 becomes 0700,
    // and 0666 becomes 0777.
    if (!read) return 0;
    // A folder one may read may also be opened: the x bits follow the r bits.
    return facts.folder ? (facts.mode | ((facts.mode & 0444U) >> 2)) : facts.mode;
}

void WithUmask(unsigned, const std::function<void()>& work) { work(); }
bool RunsAsSuperuser() { return false; }
bool MakeFifo(const std::filesystem::path&) { return false; }
bool GiveToAnotherUser(const std::filesystem::path&) { return false; }
int RunAsAnotherUser(const std::function<int()>&) { return -1; }
bool HasModeBits() { return false; }
bool HasSymbolicLinks() { return false; }
bool CanRunInChild() { return false; }
int RunInChild(const std::function<void()>&) { return -1; }

// The work is not run, and Running() stays false.
ChildThatStays::ChildThatStays(const std::function<void()>&) {}
ChildThatStays::~ChildThatStays() = default;

int RunInReadOnlyMount(const std::filesystem::path&, const std::function<int()>&) { return -1; }

std::string AccessDeniedText() {
    // Built from the error code, as Windows words its messages in the user's language.
    return SystemReason(std::error_code(ERROR_ACCESS_DENIED, std::system_category()));
}

FileHeldOpen::FileHeldOpen(const std::filesystem::path& file) {
    // Share mode 0 refuses other opens while this handle lives. The call itself fails if the file
    // is missing or already open elsewhere in a conflicting way.
    const HANDLE opened = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed open gives INVALID_HANDLE_VALUE, which is not null, so it must not be stored:
    // Held() and the destructor test for null.
    if (opened != INVALID_HANDLE_VALUE) handle_ = opened;
}

FileHeldOpen::~FileHeldOpen() {
    if (handle_) ::CloseHandle(static_cast<HANDLE>(handle_));
}

bool FilesCanBeHeldOpen() { return true; }

std::string HeldFileText() {
    return SystemReason(std::error_code(ERROR_SHARING_VIOLATION, std::system_category()));
}

}  // namespace kvx::testing
