#pragma once

#include <cerrno>

#include "FileOps.h"

namespace kvx::testing {

// Fails one chosen step the way a full disk or a broken device would.
class FailingOps : public FileOps {
public:
    enum class Step { Write, Sync, Rename, Link, SyncFolder };
    explicit FailingOps(Step step) : step_(step) {}

    long Write(int fd, const char* data, std::size_t size) const override {
        if (step_ != Step::Write) return FileOps::Write(fd, data, size);
        if (writes_++ == 0) return FileOps::Write(fd, data, size / 2);  // a short write first
        errno = ENOSPC;
        return -1;
    }
    int Sync(int fd) const override {
        if (step_ != Step::Sync) return FileOps::Sync(fd);
        errno = EIO;
        return -1;
    }
    int Rename(const char* from, const char* to) const override {
        if (step_ != Step::Rename) return FileOps::Rename(from, to);
        errno = EXDEV;
        return -1;
    }
    // As between two file systems, where no hard link can be made.
    int Link(const char* existing, const char* newName) const override {
        if (step_ != Step::Link) return FileOps::Link(existing, newName);
        errno = EXDEV;
        return -1;
    }
    int SyncFolder(int folderFd) const override {
        if (step_ != Step::SyncFolder) return FileOps::SyncFolder(folderFd);
        errno = EIO;
        return -1;
    }

private:
    Step step_;
    mutable int writes_ = 0;
};

// Fails every folder flush once the rename has replaced the record file.
class FolderFlushFailsAfterRename : public FileOps {
public:
    int Rename(const char* from, const char* to) const override {
        renamed_ = true;
        return FileOps::Rename(from, to);
    }
    int SyncFolder(int folderFd) const override {
        if (!renamed_) return FileOps::SyncFolder(folderFd);
        errno = EIO;
        return -1;
    }

private:
    mutable bool renamed_ = false;
};

inline int ErrnoOf(FailingOps::Step step) {
    switch (step) {
        case FailingOps::Step::Write: return ENOSPC;
        case FailingOps::Step::Sync:
        case FailingOps::Step::SyncFolder: return EIO;
        case FailingOps::Step::Rename:
        case FailingOps::Step::Link: break;
    }
    return EXDEV;
}

}  // namespace kvx::testing
