#include "CaptureGuard.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace kvx {

CaptureGuard::CaptureGuard(QWidget* window, std::vector<QWidget*> secretViews, CapturePolicy policy)
    : QObject(window), window_(window), policy_(policy) {
    setObjectName("CaptureGuard");
    window_->installEventFilter(this);
    for (QWidget* view : secretViews) {
        views_.emplace_back(view);
        if (view != window_) view->installEventFilter(this);
        if (auto* list = qobject_cast<QAbstractItemView*>(view)) WatchLines(list);
    }
    Update();
}

const CaptureGuard* CaptureGuard::Of(const QWidget* window) {
    return window->findChild<const CaptureGuard*>("CaptureGuard", Qt::FindDirectChildrenOnly);
}

// A view hidden with one of its parents gets its own hide event, so watching
// the views alone follows every way they leave the screen.
bool CaptureGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
            Update();
            break;
        case QEvent::WinIdChange:
            // A new native window starts with no exclusion of its own.
            if (watched == window_ && excluded_) Apply();
            break;
        default:
            break;
    }
    return false;
}

// A record list that is filled or emptied while on screen starts or stops
// showing secrets without being shown or hidden.
void CaptureGuard::WatchLines(QAbstractItemView* list) {
    QAbstractItemModel* lines = list->model();
    if (!lines) return;
    connect(lines, &QAbstractItemModel::modelReset, this, &CaptureGuard::Update);
    connect(lines, &QAbstractItemModel::rowsInserted, this, &CaptureGuard::Update);
    connect(lines, &QAbstractItemModel::rowsRemoved, this, &CaptureGuard::Update);
}

namespace {

// A list shows a secret once it holds a record: more than its header line.
bool ShowsSecretNow(const QWidget* view) {
    if (!view || !view->isVisible()) return false;
    const auto* list = qobject_cast<const QAbstractItemView*>(view);
    return !list || (list->model() && list->model()->rowCount() > 1);
}

}  // namespace

bool CaptureGuard::ShowsSecret() const {
    return std::any_of(views_.begin(), views_.end(), [](const QPointer<QWidget>& view) { return ShowsSecretNow(view); });
}

void CaptureGuard::Update() {
    const bool wanted = policy_ == CapturePolicy::KeepSecretsOut && ShowsSecret();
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
