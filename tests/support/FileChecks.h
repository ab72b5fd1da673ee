#pragma once

// What the file tests need to ask the system, with the Windows forms beside
// the POSIX ones, so that the tests themselves stay free of system branches.

#include <filesystem>
#include <functional>

#ifdef _WIN32
#include "FileOps.h"
#else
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

}  // namespace kvx::testing
