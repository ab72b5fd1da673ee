#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace kvx {

// A failed file step: which step, on which file, and the system's reason.
struct FileError {
    std::string step;
    std::string reason;

    std::string Describe() const { return step + ": " + reason; }
};

// Empty on success.
using FileStatus = std::optional<FileError>;

// The few system calls whose failure must never leave a damaged record file.
// Tests replace them to fail on purpose; everything else uses RealFileOps().
class FileOps {
public:
    virtual ~FileOps() = default;
    // As POSIX write(2): bytes written, or -1 with errno set.
    virtual long Write(int fd, const char* data, std::size_t size) const;
    // As POSIX fsync(2) and rename(2): 0, or -1 with errno set.
    virtual int Sync(int fd) const;
    virtual int Rename(const char* from, const char* to) const;
    // As link(2).
    virtual int Link(const char* existing, const char* newName) const;
    // fsync(2) of an open folder, which makes a rename in it durable.
    virtual int SyncFolder(int folderFd) const;
};

const FileOps& RealFileOps();

// Small POSIX helpers shared by the record file's readers and writers.
FileError ErrorFromErrno(const std::string& step, int errorNumber);
FileStatus ReadWholeFile(const std::filesystem::path& file, std::string& bytes);
// Reads from the descriptor's offset to its end; 0, or -1 with errno set.
int ReadToEnd(int fd, std::string& bytes);
FileStatus WriteAll(const FileOps& ops, int fd, const std::string& bytes, const std::string& step);

}  // namespace kvx
