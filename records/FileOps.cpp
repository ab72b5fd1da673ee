#include "FileOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kvx {

long FileOps::Write(int fd, const char* data, std::size_t size) const { return ::write(fd, data, size); }

int FileOps::Sync(int fd) const { return ::fsync(fd); }

int FileOps::Rename(const char* from, const char* to) const { return std::rename(from, to); }

int FileOps::Link(const char* existing, const char* newName) const { return ::link(existing, newName); }

int FileOps::SyncFolder(int folderFd) const { return ::fsync(folderFd); }

const FileOps& RealFileOps() {
    static const FileOps real;
    return real;
}

FileError ErrorFromErrno(const std::string& step, int errorNumber) {
    return FileError{step, std::strerror(errorNumber)};
}

int ReadToEnd(int fd, std::string& bytes) {
    // One allocation for a file of any size, instead of copying a growing
    // buffer over and over (a damaged file may be hundreds of megabytes).
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        bytes.reserve(bytes.size() + static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

FileStatus ReadWholeFile(const std::filesystem::path& file, std::string& bytes) {
    bytes.clear();
    const std::string step = "Cannot read " + file.string();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ErrorFromErrno(step, errno);
    const int result = ReadToEnd(fd, bytes);
    const int error = errno;
    ::close(fd);
    if (result != 0) return ErrorFromErrno(step, error);
    return std::nullopt;
}

FileStatus WriteAll(const FileOps& ops, int fd, const std::string& bytes, const std::string& step) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const long wrote = ops.Write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return ErrorFromErrno(step, errno);
        }
        if (wrote == 0) return ErrorFromErrno(step, EIO);
        done += static_cast<std::size_t>(wrote);
    }
    return std::nullopt;
}

}  // namespace kvx
