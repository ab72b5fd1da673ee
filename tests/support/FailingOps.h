#pragma once

#include <cerrno>

#include "FileOps.h"

namespace kvx::testing {

// Fails one chosen step the way a full disk or a broken device would.
class FailingOps : public FileOps {
public:
    enum class Step { Write, Sync, Rename };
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

private:
    Step step_;
    mutable int writes_ = 0;
};

inline int ErrnoOf(FailingOps::Step step) {
    switch (step) {
        case FailingOps::Step::Write: return ENOSPC;
        case FailingOps::Step::Sync: return EIO;
        case FailingOps::Step::Rename: break;
    }
    return EXDEV;
}

}  // namespace kvx::testing
