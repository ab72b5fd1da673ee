#pragma once

// The system's own handle of a window, for the Windows files that talk to
// Windows about it. Null where Qt draws the window without one: the offscreen
// platform (the unit tests under Wine) numbers its windows itself, and under
// Wine a small number is taken for a handle of any program's window sharing
// the same wineserver, so a message meant for ours could reach another's.
#include <QGuiApplication>
#include <QWidget>

#include <windows.h>

namespace kvx {

inline HWND WindowHandleOf(const QWidget* window) {
    if (!window || QGuiApplication::platformName() != QLatin1String("windows")) return nullptr;
    return reinterpret_cast<HWND>(window->internalWinId());
}

}  // namespace kvx
