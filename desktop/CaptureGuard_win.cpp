// Windows keeps a top-level window out of screenshots, screen recording and
// screen sharing by its display affinity; WDA_EXCLUDEFROMCAPTURE needs
// Windows 10 version 2004, and older systems refuse it but can show the
// window black in captures (WDA_MONITOR).
#include "CaptureGuard.h"
#include "WindowHandle_win.h"

#include <QWidget>

#include <windows.h>

#ifndef WDA_EXCLUDEFROMCAPTURE
#define WDA_EXCLUDEFROMCAPTURE 0x00000011
#endif

namespace kvx {

CaptureExclusion ExcludeWindowFromCapture(QWidget* window, bool excluded) {
    const HWND handle = WindowHandleOf(window);
    if (!handle) return CaptureExclusion::Refused;
    if (!excluded) return SetWindowDisplayAffinity(handle, WDA_NONE) ? CaptureExclusion::Done : CaptureExclusion::Refused;
    if (SetWindowDisplayAffinity(handle, WDA_EXCLUDEFROMCAPTURE)) return CaptureExclusion::Done;
    if (SetWindowDisplayAffinity(handle, WDA_MONITOR)) return CaptureExclusion::OnlyBlackedOut;
    return CaptureExclusion::Refused;
}

std::optional<unsigned long> CaptureAffinityOf(const QWidget* window) {
    const HWND handle = WindowHandleOf(window);
    DWORD affinity = 0;
    if (!handle || !GetWindowDisplayAffinity(handle, &affinity)) return std::nullopt;
    return affinity;
}

}  // namespace kvx
