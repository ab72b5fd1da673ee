// X11 lets every client of the display read any window's pixels; there is no
// way for a window to keep itself out of screenshots or screen sharing.
#include "CaptureGuard.h"

namespace kvx {

CaptureExclusion ExcludeWindowFromCapture(QWidget*, bool) { return CaptureExclusion::NotOnThisSystem; }

std::optional<unsigned long> CaptureAffinityOf(const QWidget*) { return std::nullopt; }

}  // namespace kvx
