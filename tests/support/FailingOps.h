/*
 * File operations for tests that pass calls on to FileOps until a chosen failure is due, then
 * return an error without doing the step. FailingOps fails one kind of step, while
 * FolderFlushFailsAfterRename fails folder flushes once Rename has been called. Both keep their
 * state for the object's whole life, so a new scenario needs a new object.
 */
#pragma once

#include <system_error>

#include "FileOps.h"

namespace kvx::testing {

// Fails one chosen step the way a full disk or a broken device would.
class FailingOps : public FileOps {
public:
    enum class Step { Write, Sync, Rename, Link, SyncFolder };
    explicit FailingOps(Step step) : step_(step) {}

    std::error_code Write(FileHandle file, const char* data, std::size_t size, std::size_t& written) const override {
        if (step_ != Step::Write) return FileOps::Write(file, data, size, written);
        // Half the data goes through first, so the caller has to come back for the rest and meets
        // the failure with a partly written file. Of 100 bytes, 50 are passed on; the next call
        // writes none and reports a full disk.
        if (writes_++ == 0) return FileOps::Write(file, data, size / 2, written);  // a short write first
        written = 0;
        return std::make_error_code(std::errc::no_space_on_device);
    }
    std::error_code Sync(FileHandle file) const override {
        if (step_ != Step::Sync) return FileOps::Sync(file);
        return std::make_error_code(std::errc::io_error);
    }
    std::error_code Rename(const std::filesystem::path& from, const std::filesystem::path& to) const override {
        if (step_ != Step::Rename) return FileOps::Rename(from, to);
        return std::make_error_code(std::errc::cross_device_link);
    }
    // As between two file systems, where no hard link can be made.
    std::error_code Link(const std::filesystem::path& existing, const std::filesystem::path& newName) const override {
        if (step_ != Step::Link) return FileOps::Link(existing, newName);
        return std::make_error_code(std::errc::cross_device_link);
    }
    std::error_code SyncFolder(const std::filesystem::path& folder) const override {
        if (step_ != Step::SyncFolder) return FileOps::SyncFolder(folder);
        return std::make_error_code(std::errc::io_error);
    }

private:
    Step step_;
    // Mutable because the overridden methods are const.
    mutable int writes_ = 0;
};

// Fails every folder flush once the rename has replaced the record file.
class FolderFlushFailsAfterRename : public FileOps {
public:
    std::error_code Rename(const std::filesystem::path& from, const std::filesystem::path& to) const override {
        renamed_ = true;
        return FileOps::Rename(from, to);
    }
    std::error_code SyncFolder(const std::filesystem::path& folder) const override {
        // Flushes before the rename still work, so the error comes at a point where the rename has
        // already been tried.
        if (!renamed_) return FileOps::SyncFolder(folder);
        return std::make_error_code(std::errc::io_error);
    }

private:
    mutable bool renamed_ = false;
};

// The errno value behind the error FailingOps returns for a step; the two must be changed
// together. With no default case, a compiler can warn when a new Step is not handled.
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
