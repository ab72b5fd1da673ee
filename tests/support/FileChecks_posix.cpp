/*
 * Answers the file tests' questions through POSIX and Linux calls. Changes that a process cannot
 * easily take back, such as another user or a private mount, are made in a forked child through
 * RunInChild. Children leave by _Exit, which skips the exit handlers and buffered output inherited
 * from the test program. Exit code 200 is reserved for a failed set-up and reported as -1, so work
 * must not return it.
 */
#include "FileChecks.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kvx::testing {

unsigned ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    // Keeps the permission, set-id and sticky bits and drops the file type.
    return info.st_mode & 07777U;
}

void WithUmask(unsigned mask, const std::function<void()>& work) {
    const mode_t previous = ::umask(static_cast<mode_t>(mask));
    work();
    ::umask(previous);
}

bool RunsAsSuperuser() { return ::geteuid() == 0; }

bool MakeFifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool GiveToAnotherUser(const std::filesystem::path& path) {
    constexpr uid_t kNobody = 65534;
    return ::geteuid() == 0 && ::chown(path.c_str(), kNobody, kNobody) == 0;
}
int RunAsAnotherUser(const std::function<int()>& work) {
    constexpr uid_t kNobody = 65534;
    if (::geteuid() != 0) return -1;
    const int code = RunInChild([&] {
        // The user goes last: once root is given up, the groups can no longer be changed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) std::_Exit(200);
        std::_Exit(work());
    });
    return code == 200 ? -1 : code;
}

bool HasModeBits() { return true; }
bool HasSymbolicLinks() { return true; }
bool CanRunInChild() { return true; }

int RunInChild(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        std::_Exit(0);
    }
    int status = 0;
    // Gives -2 when the fork failed or a signal ended the child, which keeps both apart from real
    // exit codes.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -2;
    return WEXITSTATUS(status);
}

ChildThatStays::ChildThatStays(const std::function<void()>& work) {
    // The child reports on ready once its work is done, then blocks on hold until the parent's end
    // closes.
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
    // Blocks until the work is done. If the child dies first, the read meets end of file, as the
    // parent has closed its own write end, and Running() stays false.
    running_ = child_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    hold_ = hold[1];
}

ChildThatStays::~ChildThatStays() {
    // Closing comes first: the child leaves only when this pipe ends, so waiting before it would
    // never return.
    if (hold_ >= 0) ::close(hold_);
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
}

int RunInReadOnlyMount(const std::filesystem::path& folder, const std::function<int()>& work) {
    const int code = RunInChild([&] {
        // Mounts are made private first, so that the new one does not spread outside the child.
        // The work sees an empty folder, as the tmpfs covers what is there.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            std::_Exit(200);
        std::_Exit(work());
    });
    return code == 200 ? -1 : code;
}

std::string AccessDeniedText() { return std::strerror(EACCES); }

FileHeldOpen::FileHeldOpen(const std::filesystem::path&) {}
FileHeldOpen::~FileHeldOpen() = default;
bool FilesCanBeHeldOpen() { return false; }

std::string HeldFileText() { return {}; }

}  // namespace kvx::testing
