#include "FormBehaviour.h"

#include "KeyModel.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <exception>
#include <utility>

namespace kvx {
namespace {

QRect RectInWindow(const QWidget* widget) {
    if (widget->isWindow()) return widget->rect();
    return {widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()};
}

// A control that hides what lies under it; a label or a plain container
// without a background of its own does not.
bool IsOpaque(const QWidget* widget) {
    return widget->autoFillBackground() || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QAbstractScrollArea*>(widget) || qobject_cast<const QLineEdit*>(widget);
}

// What the opaque siblings stacked above the control cover of the window.
QRegion CoverAbove(const QWidget* control) {
    QRegion cover;
    const QObjectList& siblings = control->parentWidget()->children();
    for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(control)) + 1; i < siblings.size(); ++i) {
        const auto* sibling = qobject_cast<const QWidget*>(siblings[i]);
        if (!sibling || sibling->isWindow() || !sibling->isVisible() || !IsOpaque(sibling)) continue;
        cover += RectInWindow(sibling);
    }
    return cover;
}

// The part of the control the user sees: inside its window and every parent,
// less what lies above it at every level.
QRegion VisiblePart(const QWidget* control) {
    const QWidget* window = control->window();
    QRegion visible(RectInWindow(control) & window->rect());
    for (const QWidget* level = control; level != window && !visible.isEmpty(); level = level->parentWidget()) {
        visible &= RectInWindow(level->parentWidget());
        visible -= CoverAbove(level);
    }
    return visible;
}

qint64 Area(const QRegion& region) {
    qint64 area = 0;
    for (const QRect& rect : region) area += qint64(rect.width()) * rect.height();
    return area;
}

bool MovesOnLikeTab(const QKeyEvent* event) {
    const int key = event->key();
    return (key == Qt::Key_Tab || key == Qt::Key_Backtab) && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// A focus given by keyboard or by program, as opposed to a click or the
// window coming back to the front.
bool SelectsText(int reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason ||
           reason == Qt::OtherFocusReason;
}

void SelectWholeText(QWidget* widget, int reason) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && SelectsText(reason)) edit->selectAll();
}

// Some part of the control shows: a click there is the user's to make, also
// on a strip too thin to make the control out by.
bool UserCanSee(const QWidget* control) {
    return control && control->isVisible() && control->isEnabled() && !VisiblePart(control).isEmpty();
}

// Where a rule that did not let the user go sends the focus: its target if
// the user can reach it, else back to the field.
QWidget* FocusAfterRule(QWidget* field, const FieldExit& exit) {
    return exit.kind == FieldExit::MoveTo && UserCanReach(exit.target) ? exit.target : field;
}

bool IsArrow(int key) { return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right; }

// A held key repeats only where that means more of the same: typing and
// moving the cursor in a text. A key that presses, confirms, moves on or acts
// through the preview acts once however long it is held.
bool RepeatsIn(const QWidget* receiver, const QKeyEvent* key) {
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
            return false;
        default:
            break;
    }
    if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35) return false;
    return qobject_cast<const QLineEdit*>(receiver) || qobject_cast<const QAbstractScrollArea*>(receiver);
}

}  // namespace

// A control the user can make out shows its middle, where a button's caption
// sits, and at least half of itself; a strip left beside a panel, or a
// button whose caption lies under one, is not a control to act on.
bool UserCanReach(const QWidget* control) {
    if (!control || !control->isVisible() || !control->isEnabled()) return false;
    const QRect whole = RectInWindow(control);
    const QRegion visible = VisiblePart(control);
    return visible.contains(whole.center()) && 2 * Area(visible) >= qint64(whole.width()) * whole.height();
}

void PutFocus(QWidget* control) {
    control->setFocus(Qt::OtherFocusReason);
    SelectWholeText(control, Qt::OtherFocusReason);
}

void ShowInPlace(QAbstractButton* button) {
    for (QObject* child : button->parentWidget()->children()) {
        auto* other = qobject_cast<QAbstractButton*>(child);
        if (other && other != button && other->geometry().intersects(button->geometry())) other->hide();
    }
    button->show();
    button->raise();
}

FormBehaviour::FormBehaviour(QWidget* form)
    : QObject(form), form_(form), report_([](const QString& text) { qWarning("%s", qPrintable(text)); }) {
    qApp->installEventFilter(this);
    KeyModel::InstallInFront();
}

FormBehaviour::~FormBehaviour() {
    if (qApp) qApp->removeEventFilter(this);
}

void FormBehaviour::SetExitRule(QWidget* field, ExitRule rule) { exitRules_[field] = std::move(rule); }

void FormBehaviour::SetEnterAction(QWidget* field, std::function<void()> action) {
    enterActions_[field] = std::move(action);
}

void FormBehaviour::SetKeyPreview(KeyHandler keyDown, KeyHandler keyUp) {
    keyDown_ = std::move(keyDown);
    keyUp_ = std::move(keyUp);
}

void FormBehaviour::SetExitControl(QWidget* control) { exitControls_.insert(control); }

void FormBehaviour::OnClick(QAbstractButton* button, std::function<void()> handler) {
    connect(button, &QAbstractButton::clicked, this, [this, handler = std::move(handler)] { Guarded(handler); });
}

bool FormBehaviour::Guarded(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const std::exception& error) {
        report_(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        report_(QStringLiteral("an unexpected error"));
    }
    return false;
}

bool FormBehaviour::IsMine(const QWidget* widget) const { return widget->window() == form_; }

bool FormBehaviour::eventFilter(QObject* watched, QEvent* event) {
    if (!form_) return false;
    if (watched->isWindowType()) return watched == form_->windowHandle() && FilterWindowEvent(event);
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    return IsMine(widget) && FilterWidgetEvent(widget, event);
}

// Input reaches the window before Qt hands it to a control (and gives the
// focus for a click): the moment to make the window the active one if the
// platform has not, so that focus changes and rules work as ever.
bool FormBehaviour::FilterWindowEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            MakeActive();
            break;
        default:
            break;
    }
    return false;
}

// Without a window manager, closing a message box can leave the platform
// believing no window is active although keys and clicks still arrive here;
// Qt then moves the focus without telling anyone, and no rule would run.
void FormBehaviour::MakeActive() {
    if (QApplication::activeWindow() == form_ || !form_->isVisible() || QApplication::activePopupWidget()) return;
    QApplication::setActiveWindow(form_);
}

void FormBehaviour::TakeKeyboard() {
    if (!form_ || !form_->isVisible() || QApplication::activePopupWidget()) return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != form_) return;
    form_->activateWindow();
    QApplication::setActiveWindow(form_);
}

bool FormBehaviour::FilterWidgetEvent(QWidget* widget, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return FilterKey(widget, static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress:
            clickedFirst_ = widget;
            return HandlePress(widget);
        case QEvent::MouseButtonDblClick:
            // The second click of a double click acts only where the first
            // one did: a button that has just appeared under the pointer (NEXT
            // where CONFIRM was) was not what the user aimed at.
            if (widget != clickedFirst_) {
                swallowRelease_ = widget;
                return true;
            }
            return HandlePress(widget);
        case QEvent::MouseButtonRelease:
            return HandleRelease(widget);
        case QEvent::FocusOut:
            if (exitRules_.count(widget)) HandleFocusOut(widget, static_cast<QFocusEvent*>(event)->reason());
            return false;
        case QEvent::FocusIn:
            HandleFocusIn(widget, static_cast<QFocusEvent*>(event)->reason());
            return false;
        case QEvent::WindowDeactivate:
            if (widget == form_) pressedControl_ = nullptr;
            return false;
        case QEvent::Show:
            if (widget == form_ && !QApplication::activeWindow()) TakeKeyboard();
            ScheduleFocusRepair();
            return false;
        case QEvent::Hide:
            ScheduleFocusRepair();
            return false;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ZOrderChange:
        case QEvent::EnabledChange:
            ScheduleFocusRepair();  // a control may just have been covered or hidden
            return false;
        default:
            return false;
    }
}

// A key travels from the focused control up through its parents: it is
// decided once, at its start. The key model has let through only what belongs
// to this window: the presses of strokes that went down here, and of their
// releases the last one and those the platform marked as half of a repeat.
bool FormBehaviour::FilterKey(QWidget* receiver, QKeyEvent* key) {
    if (!form_) return false;
    QWidget* start = form_->focusWidget() ? form_->focusWidget() : form_.data();
    if (key->type() == QEvent::KeyRelease) {
        // A release is previewed where it is sent (the focus may have moved
        // since the press), once on its way up.
        const bool atStart = receiver == start || !receiver->isAncestorOf(start);
        if (atStart && !key->isAutoRepeat() && previewedRelease_.FirstSight(receiver, key) && keyUp_)
            Guarded([&] { keyUp_(key); });
        return false;
    }
    if (receiver != start) return false;
    focusBack_ = nullptr;  // the user acts where the focus is now
    if (KeyModel::Instance().IsRepeat(key)) return !RepeatsIn(receiver, key);
    if (keyDown_) Guarded([&] { keyDown_(key); });
    // Qt walks the focus between buttons with the arrows; they are the record's keys here.
    if (IsArrow(key->key()) && qobject_cast<QAbstractButton*>(receiver)) return true;
    return HandleKeyPress(receiver, key);
}

bool FormBehaviour::ControlHeldByMouse(const QWidget* control) const {
    return control && pressedControl_ == control;
}

bool FormBehaviour::HandleKeyPress(QWidget* receiver, QKeyEvent* event) {
    if (!form_ || receiver != form_->focusWidget()) return false;
    if (MovesOnLikeTab(event)) {
        const bool backwards = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        MoveOnLikeTab(receiver, !backwards);
        return true;
    }
    if (!UserCanReach(receiver)) {
        RepairFocus();  // no key acts on a control the user cannot see
        return true;
    }
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    if (auto* button = qobject_cast<QAbstractButton*>(receiver)) {
        button->click();  // a stroke's first press only: its repeats never get here
        return true;
    }
    if (qobject_cast<QLineEdit*>(receiver)) {
        MoveOnLikeTab(receiver, true);
        return true;
    }
    return false;
}

void FormBehaviour::MoveOnLikeTab(QWidget* from, bool forward) {
    if (exitRules_.count(from) && UserCanReach(from)) {
        const FieldExit exit = RunRule(from);
        if (exit.kind != FieldExit::Proceed) {
            FollowRule(from, exit, Qt::TabFocusReason);
            return;
        }
    }
    if (QWidget* next = NextReachable(from, forward)) MoveFocus(next, forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

// The rule kept the focus or sent it elsewhere; the move that tried to leave
// has not happened yet.
void FormBehaviour::FollowRule(QWidget* field, const FieldExit& exit, int reason) {
    QWidget* target = FocusAfterRule(field, exit);
    MoveFocus(target, target == field ? Qt::OtherFocusReason : reason);
}

QWidget* FormBehaviour::ClickFocusTarget(QWidget* pressed) const {
    for (QWidget* widget = pressed; widget && widget != form_; widget = widget->parentWidget()) {
        QWidget* target = widget;
        while (target->focusProxy()) target = target->focusProxy();
        if (target->isEnabled() && (target->focusPolicy() & Qt::ClickFocus)) return target;
    }
    return nullptr;
}

bool FormBehaviour::HandlePress(QWidget* receiver) {
    const bool stopped = PressStopped(receiver);
    if (!stopped && !pressedControl_) pressedControl_ = ClickFocusTarget(receiver);
    return stopped;
}

bool FormBehaviour::PressStopped(QWidget* receiver) {
    if (swallowNextPress_) {
        // The field's rule already ran when the press took the focus, and refused the move.
        swallowRelease_ = receiver;
        SettleFocusBack();
        RepairFocus();
        return true;
    }
    SettleFocusBack();  // a later click is judged from where the rule put the focus
    QWidget* field = form_->focusWidget();
    if (!field || !exitRules_.count(field) || !UserCanReach(field)) return false;
    QWidget* target = ClickFocusTarget(receiver);
    if (!target || target == field || exitControls_.count(target)) return false;
    const FieldExit exit = RunRule(field);
    if (exit.kind == FieldExit::Stay || (exit.kind == FieldExit::MoveTo && exit.target != target)) {
        FollowRule(field, exit, Qt::MouseFocusReason);
        swallowRelease_ = receiver;
        return true;
    }
    if (!UserCanSee(target)) {  // the rule hid or covered what was clicked
        swallowRelease_ = receiver;
        return true;
    }
    // The rule let the click through, or sent the focus where the user clicked anyway.
    MoveFocus(target, Qt::MouseFocusReason);
    return false;
}

bool FormBehaviour::HandleRelease(QWidget* receiver) {
    const bool swallow = swallowRelease_ && swallowRelease_ == receiver;
    swallowRelease_ = nullptr;
    if (pressedControl_) {
        pressedControl_ = nullptr;
        ScheduleFocusRepair();  // after the click: the focus moves on from a strip
    }
    return swallow;
}

void FormBehaviour::HandleFocusOut(QWidget* field, int reason) {
    if (ruleRunning_ || ownMoves_ > 0) return;
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;  // another window, not a move
    if (!UserCanReach(field)) return;  // the field itself was hidden or covered: nothing to return to
    QWidget* next = QApplication::focusWidget();  // already set while the focus leaves
    if (next && exitControls_.count(next)) return;
    const FieldExit exit = RunRule(field);
    if (exit.kind == FieldExit::Proceed) {
        if (reason == Qt::MouseFocusReason && next && !UserCanSee(next)) {
            // The rule hid or covered what was clicked: the click no longer has a control to act on.
            swallowNextPress_ = true;
            focusBack_ = nullptr;
            ScheduleFocusRepair();
        }
        return;
    }
    if (exit.kind == FieldExit::MoveTo && exit.target == next) return;  // already there
    // A real click gave the focus away before its press arrives: stop that press.
    if (reason == Qt::MouseFocusReason) swallowNextPress_ = true;
    focusBack_ = FocusAfterRule(field, exit);
    // The focus change in progress must end before the focus can move again.
    QTimer::singleShot(0, this, [this] { SettleFocusBack(); });
}

// The focus goes back where the refused move's rule sent it, once: at the
// refused click's press, at the next click, or after the focus change,
// whichever comes first. Input queued while the program was busy comes
// before the step put off (on Windows, Qt's posted work always waits behind
// queued input): a key judged in the meantime acted where the focus was, and
// the user has moved on from there, so the step must not undo it.
void FormBehaviour::SettleFocusBack() {
    swallowNextPress_ = false;
    QPointer<QWidget> target = std::exchange(focusBack_, nullptr);
    if (target && form_ && form_->focusWidget() != target && UserCanReach(target))
        MoveFocus(target, Qt::OtherFocusReason);
}

void FormBehaviour::HandleFocusIn(QWidget* widget, int reason) {
    if (!UserCanReach(widget)) {
        ScheduleFocusRepair();
        return;
    }
    if (swallowNextPress_) return;  // a refused click: the focus only passes through here
    if (auto action = enterActions_.find(widget); action != enterActions_.end()) Guarded(action->second);
    SelectWholeText(widget, reason);
}

FieldExit FormBehaviour::RunRule(QWidget* field) {
    FieldExit exit = FieldExit::StayInField();  // a rule that failed keeps the user in the field
    ruleRunning_ = true;
    Guarded([&] { exit = exitRules_.at(field)(); });
    ruleRunning_ = false;
    return exit;
}

void FormBehaviour::MoveFocus(QWidget* to, int reason) {
    if (!to) return;
    ++ownMoves_;
    to->setFocus(static_cast<Qt::FocusReason>(reason));
    --ownMoves_;
    // Also when the focus was there already, or the platform sent no focus event.
    SelectWholeText(to, reason);
}

void FormBehaviour::ScheduleFocusRepair() {
    if (repairScheduled_) return;
    repairScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        repairScheduled_ = false;
        RepairFocus();
    });
}

// The focus sits on a control a panel or page has just covered, or that was
// hidden or disabled: it moves on to the next control the user can see.
void FormBehaviour::RepairFocus() {
    if (!form_ || !form_->isVisible()) return;
    QWidget* focus = form_->focusWidget();
    if (!focus || UserCanReach(focus)) return;
    if (ControlHeldByMouse(focus)) return;  // the user chose it: the release is its click
    if (QWidget* next = NextReachable(focus, true)) {
        MoveFocus(next, Qt::TabFocusReason);
        return;
    }
    ++ownMoves_;
    focus->clearFocus();
    --ownMoves_;
}

QWidget* FormBehaviour::NextReachable(QWidget* from, bool forward) const {
    QWidget* candidate = from;
    while (true) {
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == from) return nullptr;
        if (!IsMine(candidate) || candidate->focusProxy()) continue;
        if ((candidate->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && UserCanReach(candidate)) return candidate;
    }
}

}  // namespace kvx
