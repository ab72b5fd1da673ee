// The file layer on Linux and other POSIX systems.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "FileOps.h"

namespace kvx {
namespace fs = std::filesystem;

namespace {

std::error_code LastError() { return std::error_code(errno, std::system_category()); }

std::error_code ResultOf(int result) { return result == 0 ? std::error_code() : LastError(); }

}  // namespace

std::error_code FileOps::Write(FileHandle file, const char* data, std::size_t size, std::size_t& written) const {
    written = 0;
    const ssize_t wrote = ::write(file, data, size);
    if (wrote < 0) return LastError();
    written = static_cast<std::size_t>(wrote);
    return {};
}

std::error_code FileOps::Sync(FileHandle file) const { return ResultOf(::fsync(file)); }

std::error_code FileOps::Truncate(FileHandle file, std::uint64_t length) const {
    return ResultOf(::ftruncate(file, static_cast<off_t>(length)));
}

std::error_code FileOps::Rename(const fs::path& from, const fs::path& to) const {
    return ResultOf(::rename(from.c_str(), to.c_str()));
}

std::error_code FileOps::Link(const fs::path& existing, const fs::path& newName) const {
    return ResultOf(::link(existing.c_str(), newName.c_str()));
}

std::error_code FileOps::Remove(const fs::path& file) const { return ResultOf(::unlink(file.c_str())); }

std::error_code FileOps::SyncFolder(const fs::path& folder) const {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return LastError();
    const std::error_code synced = ResultOf(::fsync(fd));
    ::close(fd);
    return synced;
}

const FileOps& RealFileOps() {
    static const FileOps real;
    return real;
}

std::error_code OpenFile(const fs::path& file, OpenFor purpose, FileHandle& handle) {
    const int flags = purpose == OpenFor::Reading ? O_RDONLY : O_RDWR | O_APPEND;
    // A FIFO put in the file's place must not hold the program waiting for a
    // writer; on a plain file the flag changes nothing.
    handle = ::open(file.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    return handle < 0 ? LastError() : std::error_code();
}

std::error_code CreateNewFile(const fs::path& file, FileHandle& handle) {
    handle = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (handle < 0) return LastError();
    // The mode given to open passes through the umask, which may also take
    // bits the owner needs.
    if (::fchmod(handle, 0600) != 0) {
        const std::error_code error = LastError();
        ::close(handle);
        handle = -1;
        ::unlink(file.c_str());
        return error;
    }
    return {};
}

std::error_code CloseFile(FileHandle handle) { return ResultOf(::close(handle)); }

std::error_code InspectFile(FileHandle handle, FileFacts& facts) {
    struct stat info {};
    if (::fstat(handle, &info) != 0) return LastError();
    facts.regular = S_ISREG(info.st_mode);
    facts.folder = S_ISDIR(info.st_mode);
    facts.size = static_cast<std::uint64_t>(info.st_size);
    facts.mode = info.st_mode & 0777U;
    return {};
}

std::error_code SetFileMode(FileHandle handle, const fs::path&, unsigned mode) {
    return ResultOf(::fchmod(handle, static_cast<mode_t>(mode)));
}

std::error_code AccessDenied() { return std::make_error_code(std::errc::permission_denied); }

std::error_code CheckMayWrite(const fs::path& file) {
    return ResultOf(::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS));
}

std::error_code ReadToEnd(FileHandle handle, std::string& bytes, std::uint64_t maxBytes) {
    // One allocation for a file of any allowed size, instead of copying a
    // growing buffer over and over; the size the file claims now is no
    // bound, as it may grow while it is read.
    char buffer[65536];
    FileFacts facts;
    if (!InspectFile(handle, facts) && facts.regular && facts.size > 0)
        bytes.reserve(bytes.size() +
                      static_cast<std::size_t>(std::min<std::uint64_t>(facts.size, maxBytes + sizeof buffer)));
    const std::uint64_t start = bytes.size();
    for (;;) {
        const ssize_t got = ::read(handle, buffer, sizeof buffer);
        if (got == 0) return {};
        if (got < 0) {
            if (errno == EINTR) continue;
            return LastError();
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() - start > maxBytes) return std::make_error_code(std::errc::file_too_large);
    }
}

std::error_code CreateOwnerOnlyFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0) return LastError();
    // As for files, the umask may have taken bits the owner needs.
    return ResultOf(::chmod(folder.c_str(), 0700));
}

FolderLock::~FolderLock() {
    if (handle_ != -1) ::close(handle_);  // closing drops the lock
}

namespace {

// The user's name as the system knows it; a number without a name is
// named as a number.
std::string UserNameOf(uid_t user) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return "user number " + std::to_string(user);
}

std::string BelongsToAnother(uid_t owner) { return "it belongs to another user (" + UserNameOf(owner) + ")"; }

}  // namespace

std::error_code OwnerOf(const fs::path& path, PathOwner& owner) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return LastError();
    owner.thisUser = info.st_uid == ::geteuid();
    owner.name = UserNameOf(info.st_uid);
    return {};
}

namespace {

// Why the lock file is no file of this user's, in the user's words; empty
// when it is one.
std::string ForeignLockFile(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return "it is a folder, not a file";
    if (S_ISFIFO(info.st_mode)) return "it is a FIFO (a named pipe), not a file";
    if (S_ISSOCK(info.st_mode)) return "it is a socket, not a file";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "it is a device, not a file";
    if (!S_ISREG(info.st_mode)) return "it is not a file";
    if (info.st_uid != ::geteuid()) return BelongsToAnother(info.st_uid);
    return {};
}

}  // namespace

FolderLock::Outcome FolderLock::Take(const fs::path& lockFile, FileStatus& problem) {
    problem.reset();
    const std::string step = "The lock file " + PathText(lockFile) + " cannot be used";
    const auto fail = [&](FileError error, int fd) {
        if (fd >= 0) ::close(fd);
        problem = std::move(error);
        return Outcome::Failed;
    };
    // A link is never followed (it could make the program create or change
    // a file anywhere), and a FIFO never makes the open wait for a writer.
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int openError = errno;
        struct stat info {};
        if (::lstat(lockFile.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            return fail(FileError{step, "it is a symbolic link"}, -1);
        if (openError == EISDIR) return fail(FileError{step, "it is a folder, not a file"}, -1);
        if (openError == ENXIO && ::lstat(lockFile.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
            return fail(FileError{step, "it is a socket, not a file"}, -1);
        // "Permission denied" alone sends the user looking at their own
        // rights; the file is someone else's, and whose it is says what to do.
        if ((openError == EACCES || openError == EPERM) && ::lstat(lockFile.c_str(), &info) == 0 &&
            info.st_uid != ::geteuid())
            return fail(FileError{step, BelongsToAnother(info.st_uid)}, -1);
        return fail(ErrorFrom(step, std::error_code(openError, std::system_category())), -1);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(ErrorFrom(step, LastError()), fd);
    if (const std::string foreign = ForeignLockFile(info); !foreign.empty()) return fail(FileError{step, foreign}, fd);
    // An flock lock belongs to this open of the file and ends with the
    // process, however it ends: no lock is ever left stale.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return fail(ErrorFrom(step, LastError()), fd);
        ::close(fd);
        return Outcome::HeldElsewhere;
    }
    // A file with a second name elsewhere (a hard link) keeps its rights:
    // they are not this folder's to change.
    if ((info.st_mode & 07777U) != 0600 && info.st_nlink == 1 && ::fchmod(fd, 0600) != 0)
        return fail(ErrorFrom(step, LastError()), fd);
    if (handle_ != -1) ::close(handle_);
    handle_ = fd;
    return Outcome::Held;
}

std::string SystemReason(const std::error_code& error) { return error.message(); }

}  // namespace kvx
