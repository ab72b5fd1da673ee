#include "SecretControls.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include "CaptureGuard.h"
#include "Clipboard.h"
#include "SecretBox.h"
#include "Text1252.h"

namespace kvx {
namespace {

bool CopiesOrCuts(const QKeyEvent* key) { return key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut); }

}  // namespace

SecretControl::SecretControl(QWidget* control, Copies copies, std::chrono::milliseconds copyLifetime)
    : QObject(control), control_(control), copies_(copies), copyLifetime_(copyLifetime) {
    setObjectName("SecretControl");
    control->installEventFilter(this);
    if (auto* box = qobject_cast<QLineEdit*>(control)) WatchBox(box);
    if (qobject_cast<QAbstractItemView*>(control)) WatchList();
    // Whatever holds the window's capture exclusion hears of every change.
    connect(this, &SecretControl::changed, this, [this] {
        if (!control_) return;
        if (CaptureGuard* guard = CaptureGuard::Of(control_->window())) guard->Update();
    });
}

SecretControl* SecretControl::Mark(QWidget* control, Copies copies, std::chrono::milliseconds copyLifetime) {
    if (SecretControl* marked = Of(control)) return marked;
    auto* marked = new SecretControl(control, copies, copyLifetime);
    emit marked->changed();
    return marked;
}

SecretControl* SecretControl::Of(const QWidget* control) {
    return control->findChild<SecretControl*>("SecretControl", Qt::FindDirectChildrenOnly);
}

std::vector<SecretControl*> SecretControl::In(const QWidget* window) {
    std::vector<SecretControl*> controls;
    for (SecretControl* marked : window->findChildren<SecretControl*>("SecretControl"))
        if (marked->control_ && marked->control_->window() == window) controls.push_back(marked);
    return controls;
}

void SecretControl::WatchBox(QLineEdit* box) {
    box->setDragEnabled(false);  // a drag would hand the text to any program that takes it
    connect(box, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) storedText_ = false;
        emit changed();
    });
    // Only the user edits: from then on the text is the user's, not the file's.
    connect(box, &QLineEdit::textEdited, this, [this] { storedText_ = false; });
}

void SecretControl::WatchList() {
    QAbstractItemModel* lines = static_cast<QAbstractItemView*>(control_.data())->model();
    if (!lines) return;
    connect(lines, &QAbstractItemModel::modelReset, this, &SecretControl::changed);
    connect(lines, &QAbstractItemModel::rowsInserted, this, &SecretControl::changed);
    connect(lines, &QAbstractItemModel::rowsRemoved, this, &SecretControl::changed);
}

// A list holds a secret once it holds a record, more than its header line;
// a box that shows a secret as a whole always does.
bool SecretControl::HoldsSecret() const {
    if (!control_) return false;
    if (const auto* box = qobject_cast<const QLineEdit*>(control_)) return !box->text().isEmpty();
    if (const auto* list = qobject_cast<const QAbstractItemView*>(control_))
        return list->model() && list->model()->rowCount() > 1;
    return true;
}

bool SecretControl::ShowsSecret() const { return HoldsSecret() && control_->isVisible(); }

void SecretControl::NoteStoredText() { storedText_ = HoldsSecret(); }

bool SecretControl::WipeStoredText() {
    auto* box = qobject_cast<QLineEdit*>(control_);
    if (!storedText_ || !box) return false;
    WipeEditBox(box);
    storedText_ = false;
    return true;
}

bool SecretControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched != control_) return false;
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
            emit changed();
            return false;
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            if (!CopiesOrCuts(static_cast<QKeyEvent*>(event))) return false;
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();  // the key is this control's, never a shortcut's
                return true;
            }
            return LetOut(event);
        case QEvent::ContextMenu:
            return LetOut(event);
        default:
            return false;
    }
}

// Copy and Cut, from the keyboard or the context menu: through the secret
// copy for a box that allows it, nowhere for the rest.
bool SecretControl::LetOut(QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(control_);
    const bool allowed = box && copies_ == Copies::ThroughSecretCopy && box->echoMode() == QLineEdit::Normal;
    if (event->type() == QEvent::ContextMenu) {
        if (allowed) ShowContextMenu(box, static_cast<QContextMenuEvent*>(event));
        event->accept();
        return true;
    }
    if (allowed) CopySelection(static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cut));
    event->accept();
    return true;
}

void SecretControl::CopySelection(bool cut) {
    auto* box = qobject_cast<QLineEdit*>(control_);
    if (!box || !box->hasSelectedText() || (cut && box->isReadOnly())) return;  // as a box cuts nothing it may not change
    QString selected = box->selectedText();
    CopySecretToClipboard(selected, copyLifetime_);
    WipeText(selected);
    if (cut) box->del();
}

// The box's own menu, but its Copy and Cut go through the secret copy.
void SecretControl::ShowContextMenu(QLineEdit* box, const QContextMenuEvent* event) {
    QMenu* menu = box->createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        if (QObject::disconnect(action, SIGNAL(triggered()), box, SLOT(copy())))
            connect(action, &QAction::triggered, this, [this] { CopySelection(false); });
        if (QObject::disconnect(action, SIGNAL(triggered()), box, SLOT(cut())))
            connect(action, &QAction::triggered, this, [this] { CopySelection(true); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

std::function<bool()> ShowsSecretIn(const QWidget* window) {
    return [window = QPointer<const QWidget>(window)] {
        if (!window) return false;
        for (const SecretControl* control : SecretControl::In(window))
            if (control->ShowsSecret()) return true;
        return false;
    };
}

}  // namespace kvx
