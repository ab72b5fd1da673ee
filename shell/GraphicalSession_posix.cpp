#include "GraphicalSession.h"

#include <QAccessible>
#include <QByteArray>
#include <QFileInfo>
#include <QtGlobal>

#include <cstdio>

namespace kvx {
namespace {

bool HasPlatformChoice() { return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"); }

// Wayland lets no program stack its own windows, which "move to top" and
// "move to bottom" need; XWayland does.
void PreferX11UnderWayland() {
    if (!HasPlatformChoice() && qgetenv("XDG_SESSION_TYPE") == "wayland" && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

bool HasDisplay() {
    return HasPlatformChoice() || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

constexpr char kSessionBusVariable[] = "DBUS_SESSION_BUS_ADDRESS";
bool sessionBusBlanked = false;

// Qt's accessibility bridge asks for "the session bus" as soon as the first
// widget gets a text. Where the session gives no bus address and there is no
// user bus in the runtime folder (which libdbus finds itself), libdbus would
// start a bus daemon of its own (dbus-launch --autolaunch) that no assistive
// technology listens on, and the window would wait for it. An address of no
// known kind makes the question fail at once instead.
void NoBusOfOurOwn() {
    if (!qEnvironmentVariableIsEmpty(kSessionBusVariable)) return;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"))) return;
    qputenv(kSessionBusVariable, "none:");
    sessionBusBlanked = true;
}

}  // namespace

// Started from a terminal without a display, Qt would abort with a message
// about platform plugins; this says what is missing instead.
bool PrepareGraphicalSession() {
    PreferX11UnderWayland();
    if (HasDisplay()) {
        NoBusOfOurOwn();
        return true;
    }
    std::fputs("Korvane Riruz is a desktop program and needs a graphical session (no DISPLAY or WAYLAND_DISPLAY is set).\n"
               "On a machine without a screen it can run inside xvfb-run.\n",
               stderr);
    return false;
}

void GraphicalSessionStarted() {
    if (!sessionBusBlanked) return;
    QAccessible::isActive();  // the bridge asks for its bus now, if no widget has made it ask yet
    qunsetenv(kSessionBusVariable);
    sessionBusBlanked = false;
}

}  // namespace kvx
