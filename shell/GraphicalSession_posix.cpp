#include "GraphicalSession.h"

#include <QByteArray>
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

}  // namespace

// Started from a terminal without a display, Qt would abort with a message
// about platform plugins; this says what is missing instead.
bool PrepareGraphicalSession() {
    PreferX11UnderWayland();
    if (HasDisplay()) return true;
    std::fputs("Korvane Riruz is a desktop program and needs a graphical session (no DISPLAY or WAYLAND_DISPLAY is set).\n"
               "On a machine without a screen it can run inside xvfb-run.\n",
               stderr);
    return false;
}

}  // namespace kvx
