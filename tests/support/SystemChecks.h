#pragma once

#include <filesystem>
#include <memory>

// Checks whose form differs by system, one source file per system
// (SystemChecks_posix.cpp, SystemChecks_win.cpp).
namespace kvx::testing {

// Only the user running the tests may use the folder or file: mode 0700 or
// 0600 on POSIX; on Windows an access list that inherits nothing and grants
// the user alone.
bool IsOwnerOnly(const std::filesystem::path& path);

// Whether this system keeps the rights a program sets, so that IsOwnerOnly
// can tell anything: always on POSIX and on Windows; Wine (8.0) neither keeps
// nor enforces access lists, which a scratch folder given an owner-only list
// shows. Tests skip the rights checks then and say so.
bool SystemKeepsRights();

// Whether this Windows program runs under Wine (never on POSIX).
bool RunsUnderWine();

// The folder the user's data goes to, as the test sees it: on POSIX a fresh
// temporary folder that XDG_DATA_HOME points at while this object lives; on
// Windows the user's %LOCALAPPDATA%, which only the system can move.
class UserDataHome {
public:
    UserDataHome();
    ~UserDataHome();
    std::filesystem::path Path() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kvx::testing
