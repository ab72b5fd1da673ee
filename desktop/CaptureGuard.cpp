#include "CaptureGuard.h"

#include <QEvent>
#include <QWidget>

namespace kvx {

CaptureGuard::CaptureGuard(QWidget* window, std::function<bool()> showsSecret, CapturePolicy policy)
    : QObject(window), window_(window), showsSecret_(std::move(showsSecret)), policy_(policy) {
    setObjectName("CaptureGuard");
    window_->installEventFilter(this);
    Update();
}

CaptureGuard* CaptureGuard::Of(const QWidget* window) {
    return window->findChild<CaptureGuard*>("CaptureGuard", Qt::FindDirectChildrenOnly);
}

bool CaptureGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
            Update();
            break;
        case QEvent::WinIdChange:
            // A new native window starts with no exclusion of its own.
            if (excluded_) Apply();
            break;
        default:
            break;
    }
    return false;
}

void CaptureGuard::Update() {
    const bool wanted = policy_ == CapturePolicy::KeepSecretsOut && showsSecret_();
    if (wanted == excluded_) return;
    excluded_ = wanted;
    Apply();
}

// Asked before the window maps when it shows a secret from its first frame
// (its show event comes first), so no capture ever holds that frame.
void CaptureGuard::Apply() {
    if (window_->internalWinId()) lastOutcome_ = ExcludeWindowFromCapture(window_, excluded_);
}

}  // namespace kvx
