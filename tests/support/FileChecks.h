#pragma once

// What the file tests need to ask the system, one source file per system
// (FileChecks_posix.cpp, FileChecks_win.cpp), so that the tests themselves
// stay free of system branches.

#include <filesystem>
#include <functional>
#include <string>

#include "SystemChecks.h"

namespace kvx::testing {

// The permission bits of a file or folder: on Windows as the file layer
// reads them from the access list (0600 or 0700 for owner-only, else 0666
// or 0777). 0 when the path cannot be inspected.
unsigned ModeOf(const std::filesystem::path& path);

// Runs the work under the umask; Windows has none, its new files take the
// rights the file layer gives them.
void WithUmask(unsigned mask, const std::function<void()>& work);

bool RunsAsSuperuser();

// Windows has no permission bits: a file is owner-only by its access list,
// and chmod only sets its read-only attribute.
bool HasModeBits();

// Windows makes symbolic links only for administrators or in developer mode.
bool HasSymbolicLinks();

// Runs the work in a child process, as a separate run of the program, and
// gives its exit code; -1 where the system makes no child this way (Windows).
bool CanRunInChild();
int RunInChild(const std::function<void()>& work);

// A second running program that does the work (takes a lock, say) and
// keeps running until this object goes. Not running where no child can be
// made this way (Windows).
class ChildThatStays {
public:
    explicit ChildThatStays(const std::function<void()>& work);
    ~ChildThatStays();
    ChildThatStays(const ChildThatStays&) = delete;
    ChildThatStays& operator=(const ChildThatStays&) = delete;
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
int RunInReadOnlyMount(const std::filesystem::path& folder, const std::function<int()>& work);

// The system's words for a file this user may not write ("Permission
// denied" on Linux, "Access is denied." on Windows).
std::string AccessDeniedText();

// Keeps a file open as another program may (an editor, a virus scanner):
// without sharing it, so nobody else can read, write, rename or delete it
// while this object lives. Windows only: Linux has no such lock, and
// Held() is false there.
class FileHeldOpen {
public:
    explicit FileHeldOpen(const std::filesystem::path& file);
    ~FileHeldOpen();
    FileHeldOpen(const FileHeldOpen&) = delete;
    FileHeldOpen& operator=(const FileHeldOpen&) = delete;
    bool Held() const { return handle_ != nullptr; }

private:
    void* handle_ = nullptr;
};
// A FIFO (named pipe) at the path; false where the system has none (Windows).
bool MakeFifo(const std::filesystem::path& path);
// Gives the file to another user (nobody); false where this run may not
// (not the superuser) or the system cannot (Windows).
bool GiveToAnotherUser(const std::filesystem::path& path);
// Runs the work in a child process as another user (nobody), for whom this
// run's own files are another user's, and gives the work's exit code; -1
// where this run may not (not the superuser) or the system cannot (Windows).
int RunAsAnotherUser(const std::function<int()>& work);

// Whether FileHeldOpen can hold a file on this system.
bool FilesCanBeHeldOpen();
// The system's words for a file another program holds that way.
std::string HeldFileText();

}  // namespace kvx::testing

// Compares the rights of what the program made, where the system keeps
// rights at all (Wine keeps no access lists; the test says so once).
#define KVX_COMPARE_MODE(path, mode)                                                  \
    do {                                                                              \
        if (kvx::testing::SystemKeepsRights())                                        \
            QCOMPARE(kvx::testing::ModeOf(path), static_cast<unsigned>(mode));        \
    } while (false)
