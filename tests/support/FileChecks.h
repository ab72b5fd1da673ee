#pragma once

// What the file tests need to ask the system, with the Windows forms beside
// the POSIX ones, so that the tests themselves stay free of system branches.

#include <filesystem>
#include <functional>

#ifdef _WIN32
#include "FileOps.h"
#else
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kvx::testing {

// The permission bits of a file or folder: on Windows as the file layer
// reads them from the access list (0600 or 0700 for owner-only, else 0666).
inline unsigned ModeOf(const std::filesystem::path& path) {
#ifdef _WIN32
    FileHandle handle = -1;
    if (OpenFile(path, OpenFor::Reading, handle)) return 0;
    FileFacts facts;
    const bool read = !InspectFile(handle, facts);
    CloseFile(handle);
    if (!read) return 0;
    return std::filesystem::is_directory(path) ? (facts.mode | ((facts.mode & 0444U) >> 2)) : facts.mode;
#else
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777U;
#endif
}

// Runs the work under the umask; Windows has none, its new files take the
// rights the file layer gives them.
inline void WithUmask(unsigned mask, const std::function<void()>& work) {
#ifdef _WIN32
    (void)mask;
    work();
#else
    const mode_t previous = ::umask(static_cast<mode_t>(mask));
    work();
    ::umask(previous);
#endif
}

inline bool RunsAsSuperuser() {
#ifdef _WIN32
    return false;
#else
    return ::geteuid() == 0;
#endif
}

// Windows has no permission bits: a file is owner-only by its access list,
// and chmod only sets its read-only attribute.
inline bool HasModeBits() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

// Windows makes symbolic links only for administrators or in developer mode.
inline bool HasSymbolicLinks() { return HasModeBits(); }

inline bool CanRunInChild() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

// Runs the work in a child process, as a separate run of the program, and
// gives its exit code; -1 where the system makes no child this way (Windows).
inline int RunInChild(const std::function<void()>& work) {
#ifdef _WIN32
    (void)work;
    return -1;
#else
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        std::_Exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -2;
    return WEXITSTATUS(status);
#endif
}

// A second running program that does the work (takes a lock, say) and
// keeps running until this object goes. Not running where no child can be
// made this way (Windows).
class ChildThatStays {
public:
    explicit ChildThatStays(const std::function<void()>& work) {
#ifdef _WIN32
        (void)work;
#else
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            work();
            char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(hold[0], &byte, 1);  // until the parent lets go
            std::_Exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        char byte = 0;
        running_ = child_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        hold_ = hold[1];
#endif
    }
    ~ChildThatStays() {
#ifndef _WIN32
        if (hold_ >= 0) ::close(hold_);
        if (child_ > 0) ::waitpid(child_, nullptr, 0);
#endif
    }
    bool Running() const { return running_; }

private:
    bool running_ = false;
    int child_ = -1;
    int hold_ = -1;
};

// Runs the work in a child process that sees the folder as a read-only
// mount of its own (nothing outside the child sees it), and gives the
// work's exit code; -1 where no such mount can be made (not the superuser,
// no mount namespaces, Windows).
inline int RunInReadOnlyMount(const std::filesystem::path& folder, const std::function<int()>& work) {
#ifdef _WIN32
    (void)folder;
    (void)work;
    return -1;
#else
    const int code = RunInChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            std::_Exit(200);
        std::_Exit(work());
    });
    return code == 200 ? -1 : code;
#endif
}

}  // namespace kvx::testing
