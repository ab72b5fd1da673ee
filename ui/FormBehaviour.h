#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

class QKeyEvent;
class QWidget;

namespace kvx {

// What a field's rule decides when the user leaves the field.
struct FieldExit {
    enum Kind { Proceed, Stay, MoveTo };
    Kind kind = Proceed;
    QWidget* target = nullptr;  // for MoveTo

    static FieldExit Go() { return {Proceed, nullptr}; }
    static FieldExit StayInField() { return {Stay, nullptr}; }
    static FieldExit FocusOn(QWidget* widget) { return {MoveTo, widget}; }
};

// Gives one window the keyboard and focus behaviour its users expect from the
// program, which Qt does not have by default:
// - Enter on a focused button presses it; Enter in a single-line field moves
//   the focus on as Tab does and is swallowed (never a dialog's default button).
// - A field's rule runs when the field is left by Tab, Enter, a click or code.
//   A rule that keeps the focus, or sends it elsewhere, also stops the click
//   or key that tried to leave: a click on a button then does nothing.
// - Optional key preview: the window sees every key before its controls do,
//   and never swallows it.
// The rule decides where the focus goes; the move is made here, after the
// focus change in progress, so that rules never change the focus mid-change.
class FormBehaviour : public QObject {
    Q_OBJECT

public:
    using ExitRule = std::function<FieldExit()>;
    using KeyHandler = std::function<void(QKeyEvent*)>;

    explicit FormBehaviour(QWidget* form);
    ~FormBehaviour() override;

    void SetExitRule(QWidget* field, ExitRule rule);
    void SetEnterAction(QWidget* field, std::function<void()> action);
    void SetKeyPreview(KeyHandler keyDown, KeyHandler keyUp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleKeyPress(QWidget* receiver, QKeyEvent* event);
    bool HandlePress(QWidget* receiver);
    void HandleFocusOut(QWidget* field, int reason);
    void PreviewKey(QWidget* receiver, QEvent* event);
    FieldExit RunRule(QWidget* field);
    void MoveFocus(QWidget* from, QWidget* to, int reason);
    void MoveOnLikeTab(QWidget* field, bool forward);
    QWidget* ClickFocusTarget(QWidget* pressed) const;

    QPointer<QWidget> form_;
    std::map<QWidget*, ExitRule> exitRules_;
    std::map<QWidget*, std::function<void()>> enterActions_;
    KeyHandler keyDown_;
    KeyHandler keyUp_;
    bool ruleRunning_ = false;
    bool synthesizingTab_ = false;
    QPointer<QWidget> leftWithoutRule_;  // a focus move this class made, already judged
    bool swallowNextPress_ = false;
    QPointer<QWidget> focusAfterPress_;
};

}  // namespace kvx
