#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

// The file layer's one interface to the operating system. Everything here that
// touches the system is written once per system (FileOps_posix.cpp,
// FileOps_win.cpp, chosen by the build); the record file's logic above it is
// the same on both. Paths stay std::filesystem::path all the way down to the
// system call, so a folder named with any letters opens on both systems.

namespace kvx {

// A failed file step: which step, on which file, and the system's reason.
struct FileError {
    std::string step;
    std::string reason;
    // A store failed after its bytes reached the file and they could not be
    // taken out again: the record may be in the file, so the window must read
    // the file anew instead of trusting what it showed before.
    bool mayHaveWritten = false;

    std::string Describe() const { return step + ": " + reason; }
};

// Empty on success.
using FileStatus = std::optional<FileError>;

// An open file: a C runtime descriptor on both systems (on Windows one made
// from a handle, in binary mode). -1 when none.
using FileHandle = int;

// The steps whose failure must never leave a damaged record file, and every
// step that changes what is on disk, so that a test can fail any of them or
// stop the program right after any of them. Everything else uses
// RealFileOps(). Each returns the system's error, empty on success.
class FileOps {
public:
    virtual ~FileOps() = default;
    // Writes some of the bytes; how many in `written`.
    virtual std::error_code Write(FileHandle file, const char* data, std::size_t size, std::size_t& written) const;
    // Flushes the file's bytes to the disk.
    virtual std::error_code Sync(FileHandle file) const;
    // Cuts the file to the length.
    virtual std::error_code Truncate(FileHandle file, std::uint64_t length) const;
    // Gives the file the new name in one step, replacing a file of that name.
    virtual std::error_code Rename(const std::filesystem::path& from, const std::filesystem::path& to) const;
    // A second name for the same file (a hard link).
    virtual std::error_code Link(const std::filesystem::path& existing, const std::filesystem::path& newName) const;
    // Removes a file; a missing file is an error too (no_such_file_or_directory).
    virtual std::error_code Remove(const std::filesystem::path& file) const;
    // Makes the names in the folder (renames, links, new files) survive a power cut.
    virtual std::error_code SyncFolder(const std::filesystem::path& folder) const;
};

const FileOps& RealFileOps();

// What the record file's logic needs to know of an open file. `mode` holds
// POSIX permission bits; on Windows they are read from the file's access list
// and its read-only attribute (0600 for an owner-only file, 0666 otherwise,
// less the write bits when it is read-only).
struct FileFacts {
    bool regular = false;
    bool folder = false;
    std::uint64_t size = 0;
    unsigned mode = 0;

    bool OwnerOnly() const { return (mode & 077U) == 0; }
};

enum class OpenFor { Reading, Appending };

// Opens an existing file; on Windows other programs may still read and write
// it, as they could a file opened on Linux.
std::error_code OpenFile(const std::filesystem::path& file, OpenFor purpose, FileHandle& handle);
// Creates a file that must not exist yet, for writing, owner-only from the
// start (0600 on Linux, whatever the umask; an owner-only access list on Windows).
std::error_code CreateNewFile(const std::filesystem::path& file, FileHandle& handle);
std::error_code CloseFile(FileHandle handle);
std::error_code InspectFile(FileHandle handle, FileFacts& facts);
// Gives the open file the permission bits (see FileFacts: on Windows, an
// owner-only access list when the bits give nothing to others).
std::error_code SetFileMode(FileHandle handle, const std::filesystem::path& file, unsigned mode);
// Whether this user may write the file, as the system decides it.
std::error_code CheckMayWrite(const std::filesystem::path& file);
// Reads from the handle's offset to its end, but not much more than maxBytes:
// a file that holds more, or grows past it while it is read, gives
// file_too_large as soon as more than maxBytes have been read (at most one
// read of 64 KiB past it).
std::error_code ReadToEnd(FileHandle handle, std::string& bytes, std::uint64_t maxBytes);
// Creates one folder that the user alone may open (0700, whatever the umask;
// an owner-only access list on Windows). file_exists when it is there already.
std::error_code CreateOwnerOnlyFolder(const std::filesystem::path& folder);

// The lock that keeps a data folder for one running program. The system
// drops it when the program ends in any way, a crash included, so a lock
// file left behind never stops a later start.
class FolderLock {
public:
    enum class Outcome { Held, HeldElsewhere, Failed };

    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    // Takes the lock on the file (made owner-only when missing). Failed comes
    // with the reason in `problem`.
    Outcome Take(const std::filesystem::path& lockFile, FileStatus& problem);
    bool Held() const { return handle_ != -1; }

private:
    FileHandle handle_ = -1;
};

// The system's words for an error of its own (errno on Linux, a Windows error
// code on Windows) or a portable one (std::errc).
std::string SystemReason(const std::error_code& error);
FileError ErrorFrom(const std::string& step, const std::error_code& error);
FileError ErrorFrom(const std::string& step, std::errc error);
bool IsMissing(const std::error_code& error);
// The error the system itself gives for a file this user may not write, so
// that a read-only file reads the same whichever check found it.
std::error_code AccessDenied();
bool IsExisting(const std::error_code& error);

// Who owns what stands at a path (links not followed): this user, or
// another, by the name the system gives the owner ("nobody", "DOMAIN\\name").
struct PathOwner {
    bool thisUser = false;
    std::string name;
};
std::error_code OwnerOf(const std::filesystem::path& path, PathOwner& owner);

// A path as UTF-8 text for messages, never through a narrow code page, with
// the system's own separators.
std::string PathText(const std::filesystem::path& path);

// What stands at the path, in the user's words: "a file", "a folder", "a
// FIFO (a named pipe)", "a socket", "a device", "a link to a file", "a link to
// /x/y, which does not exist", "nothing".
std::string WhatIsAt(const std::filesystem::path& path);
// A failure of the step when something other than a file (links followed)
// stands at the path, named as what it is ("it is a folder, not a file");
// nothing for a file or a missing path, whose own errors say the rest. Also
// keeps a reader from waiting forever on a FIFO.
FileStatus RefuseNonFile(const std::string& step, const std::filesystem::path& file);

// Portable helpers over the above, shared by the record file's writers.
FileStatus WriteAll(const FileOps& ops, FileHandle file, const std::string& bytes, const std::string& step);

}  // namespace kvx
