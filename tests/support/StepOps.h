#pragma once

#include <cstdlib>
#include <system_error>

#include "FileOps.h"

namespace kvx::testing {

// Counts every step that changes the disk, and at one chosen step either
// fails it as a broken device would, or takes it and then ends the process
// at once, as a kill or a power cut would (no clean-up runs; nothing after
// it reaches the disk).
class StepOps : public FileOps {
public:
    enum class Then { Fail, Stop };
    static constexpr int kStoppedExitCode = 77;

    StepOps(int faultyStep, Then then) : faultyStep_(faultyStep), then_(then) {}

    // Whether the run came to the faulty step.
    bool Reached() const { return steps_ >= faultyStep_; }

    std::error_code Write(FileHandle file, const char* data, std::size_t size, std::size_t& written) const override {
        written = 0;
        return Step([&] { return FileOps::Write(file, data, size, written); });
    }
    std::error_code Sync(FileHandle file) const override {
        return Step([&] { return FileOps::Sync(file); });
    }
    std::error_code Truncate(FileHandle file, std::uint64_t length) const override {
        return Step([&] { return FileOps::Truncate(file, length); });
    }
    std::error_code Rename(const std::filesystem::path& from, const std::filesystem::path& to) const override {
        return Step([&] { return FileOps::Rename(from, to); });
    }
    std::error_code Link(const std::filesystem::path& existing, const std::filesystem::path& newName) const override {
        return Step([&] { return FileOps::Link(existing, newName); });
    }
    std::error_code Remove(const std::filesystem::path& file) const override {
        return Step([&] { return FileOps::Remove(file); });
    }
    std::error_code SyncFolder(const std::filesystem::path& folder) const override {
        return Step([&] { return FileOps::SyncFolder(folder); });
    }

private:
    template <typename Take>
    std::error_code Step(Take take) const {
        if (++steps_ != faultyStep_) return take();
        if (then_ == Then::Fail) return std::make_error_code(std::errc::io_error);
        take();
        std::_Exit(kStoppedExitCode);
    }

    int faultyStep_;
    Then then_;
    mutable int steps_ = 0;
};

}  // namespace kvx::testing
