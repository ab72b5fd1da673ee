#include "FormBehaviour.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

namespace kvx {

FormBehaviour::FormBehaviour(QWidget* form) : QObject(form), form_(form) { qApp->installEventFilter(this); }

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

bool FormBehaviour::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType() || !form_) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != form_) return false;

    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            PreviewKey(widget, event);
            return event->type() == QEvent::KeyPress && HandleKeyPress(widget, static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return HandlePress(widget);
        case QEvent::FocusOut:
            if (exitRules_.count(widget)) HandleFocusOut(widget, static_cast<QFocusEvent*>(event)->reason());
            return false;
        case QEvent::FocusIn:
            if (auto action = enterActions_.find(widget); action != enterActions_.end()) action->second();
            return false;
        default:
            return false;
    }
}

void FormBehaviour::PreviewKey(QWidget* receiver, QEvent* event) {
    // A key travels from the focused control up through its parents; preview it once, at its start.
    QWidget* start = QApplication::focusWidget() ? QApplication::focusWidget() : form_.data();
    if (receiver != start || synthesizingTab_) return;
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyPress && keyDown_) keyDown_(key);
    if (event->type() == QEvent::KeyRelease && keyUp_) keyUp_(key);
}

bool FormBehaviour::HandleKeyPress(QWidget* receiver, QKeyEvent* event) {
    if (synthesizingTab_ || receiver != QApplication::focusWidget()) return false;
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool tab = (key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
                     !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (enter) {
        if (auto* button = qobject_cast<QAbstractButton*>(receiver)) {
            if (!event->isAutoRepeat()) button->click();
            return true;
        }
        if (qobject_cast<QLineEdit*>(receiver)) {
            MoveOnLikeTab(receiver, true);
            return true;
        }
        return false;
    }
    if (tab && exitRules_.count(receiver)) {
        const bool backwards = key == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        MoveOnLikeTab(receiver, !backwards);
        return true;
    }
    return false;
}

void FormBehaviour::MoveOnLikeTab(QWidget* field, bool forward) {
    const FieldExit exit = exitRules_.count(field) ? RunRule(field) : FieldExit::Go();
    if (exit.kind == FieldExit::Stay) return;
    if (exit.kind == FieldExit::MoveTo) {
        MoveFocus(field, exit.target, Qt::TabFocusReason);
        return;
    }
    // Let Qt walk the tab order exactly as a real Tab would.
    QKeyEvent tab(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                  forward ? Qt::NoModifier : Qt::ShiftModifier);
    leftWithoutRule_ = field;
    synthesizingTab_ = true;
    QCoreApplication::sendEvent(field, &tab);
    synthesizingTab_ = false;
    leftWithoutRule_ = nullptr;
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
    if (swallowNextPress_) {
        // The field's rule already ran when the press took the focus, and refused the move.
        swallowNextPress_ = false;
        if (QWidget* target = focusAfterPress_) target->setFocus(Qt::OtherFocusReason);
        focusAfterPress_ = nullptr;
        return true;
    }
    QWidget* field = QApplication::focusWidget();
    if (!field || field->window() != form_ || !exitRules_.count(field)) return false;
    QWidget* target = ClickFocusTarget(receiver);
    if (!target || target == field) return false;
    const FieldExit exit = RunRule(field);
    if (exit.kind == FieldExit::Stay) return true;
    if (exit.kind == FieldExit::MoveTo && exit.target != target) {
        MoveFocus(field, exit.target, Qt::MouseFocusReason);
        return true;
    }
    // The rule let the click through, or sent the focus where the user clicked anyway.
    MoveFocus(field, target, Qt::MouseFocusReason);
    return false;
}

void FormBehaviour::HandleFocusOut(QWidget* field, int reason) {
    if (ruleRunning_ || field == leftWithoutRule_) return;
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;  // another window, not a move
    const FieldExit exit = RunRule(field);
    if (exit.kind == FieldExit::Proceed) return;
    if (exit.kind == FieldExit::MoveTo && exit.target == QApplication::focusWidget()) return;  // already there
    QPointer<QWidget> target = exit.kind == FieldExit::Stay ? field : exit.target;
    if (reason == Qt::MouseFocusReason) {
        // A real click gave the focus away before the press arrives: stop that press.
        swallowNextPress_ = true;
        focusAfterPress_ = target;
    }
    QTimer::singleShot(0, this, [this, target] {
        swallowNextPress_ = false;
        if (target && focusAfterPress_ == target) focusAfterPress_ = nullptr;
        if (target) target->setFocus(Qt::OtherFocusReason);
    });
}

FieldExit FormBehaviour::RunRule(QWidget* field) {
    ruleRunning_ = true;
    const FieldExit exit = exitRules_.at(field)();
    ruleRunning_ = false;
    return exit;
}

void FormBehaviour::MoveFocus(QWidget* from, QWidget* to, int reason) {
    if (!to) return;
    leftWithoutRule_ = from;
    to->setFocus(static_cast<Qt::FocusReason>(reason));
    leftWithoutRule_ = nullptr;
}

}  // namespace kvx
