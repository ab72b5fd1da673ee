/*
 * Checks rights by mode bits and lends the tests a data home of their own by pointing an
 * environment variable at a temporary folder.
 */
#include "SystemChecks.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace kvx::testing {

bool IsOwnerOnly(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    // Set-user-ID, set-group-ID and sticky bits count too: a folder with mode 02700 fails.
    return (info.st_mode & 07777U) == (S_ISDIR(info.st_mode) ? 0700U : 0600U);
}

bool SystemKeepsRights() { return true; }

struct UserDataHome::State {
    QTemporaryDir home;
    QByteArray saved = qgetenv("XDG_DATA_HOME");
    bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
};

UserDataHome::UserDataHome() : state_(std::make_unique<State>()) {
    qputenv("XDG_DATA_HOME", state_->home.path().toLocal8Bit());
}

UserDataHome::~UserDataHome() {
    // An unset variable and an empty one both read as empty, so the flag tells them apart.
    if (state_->wasSet)
        qputenv("XDG_DATA_HOME", state_->saved);
    else
        qunsetenv("XDG_DATA_HOME");
}

std::filesystem::path UserDataHome::Path() const { return std::filesystem::path(state_->home.path().toStdU16String()); }

bool RunsUnderWine() { return false; }

}  // namespace kvx::testing
