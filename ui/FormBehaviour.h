#pragma once

#include <QObject>

#include "KeyModel.h"
#include <QPointer>

#include <functional>
#include <map>
#include <set>

class QAbstractButton;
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

// True when the user can make the control out and so may reach it: shown,
// enabled, and with its middle and at least half of it inside its window and
// not covered by an opaque control (a panel, a page, a list, a button) that
// lies above it. A strip beside a panel does not count.
bool UserCanReach(const QWidget* control);

// A handler's focus move: the control gets the focus as by program, and an
// edit selects its whole text, also when it had the focus already.
void PutFocus(QWidget* control);

// Of the buttons that share a place, the one shown is on top and the others
// are hidden, so what the user sees is what Enter or a click presses.
void ShowInPlace(QAbstractButton* button);

// Gives one window the keyboard and focus behaviour its users expect, which Qt
// does not have by default. The focus model, in one place:
//
// Who moves the focus: the user (Tab, Shift+Tab, Enter in a field, a click),
// the window's handlers (setFocus), and this class itself when a rule sends
// the focus back or elsewhere, or a control the user was on disappears under a
// panel. The moves this class makes are its own: they never run a rule.
//
// When a rule runs: once, when the user or a handler takes the focus out of
// its field. Not when the focus only passed through another field because a
// refused click put it there, not when the field itself was hidden, and never
// for a click on an exit control (END): END and the close box leave a window
// whatever a rule says. A rule that keeps the focus or sends it elsewhere also
// stops the click or key that tried to leave: a clicked button does nothing.
//
// Which controls take the focus: only those the user can make out
// (UserCanReach). Tab and Enter walk the tab order over those alone; a focus
// left on a control that a panel has just covered moves on to the next one the
// user can make out, and no key acts on a control the user cannot make out. A
// click on the strip of a control that shows acts, as aimed, and the focus
// moves on from it.
//
// Keys: a held key is one stroke, however the platform reports its repeats;
// the key model (KeyModel) tells a stroke's first press from its repeats and
// its last release from the rest, and every key action here asks it: the
// preview sees a stroke's first press and its last release; Enter and Space on
// a button, and Enter in a field, act once per stroke. Only typing and cursor
// keys in a text repeat. Arrow keys never move the focus between controls
// (Tab does); in the main window they step the record.
//
// Clicks: a control the user pressed stays the focus until the button comes
// up, so the release clicks it even where only a strip of it shows; the focus
// moves on from such a strip after the click.
//
// What a focus move does to the text: an edit that gets the focus by keyboard
// or by program selects its whole text, so that typing replaces it; a click
// into an edit places the cursor where it was clicked.
//
// Every handler, rule and key runs guarded: an exception becomes an error box
// and the window stays usable. Nothing depends on which window the platform
// believes active: input that reaches the window makes it the active one.
class FormBehaviour : public QObject {
    Q_OBJECT

public:
    using ExitRule = std::function<FieldExit()>;
    using KeyHandler = std::function<void(QKeyEvent*)>;
    using ErrorReporter = std::function<void(const QString&)>;

    explicit FormBehaviour(QWidget* form);
    ~FormBehaviour() override;

    void SetExitRule(QWidget* field, ExitRule rule);
    void SetEnterAction(QWidget* field, std::function<void()> action);
    void SetKeyPreview(KeyHandler keyDown, KeyHandler keyUp);
    // A control that leaves the window: clicking it never runs a rule.
    void SetExitControl(QWidget* control);
    void SetErrorReporter(ErrorReporter report) { report_ = std::move(report); }
    // Gives the window the keyboard, so the focus shows on it: at start and
    // when a window of the program closes over it, without a window manager
    // nobody else does.
    void TakeKeyboard();

    // Runs the handler when the button is clicked, guarded.
    void OnClick(QAbstractButton* button, std::function<void()> handler);
    // Runs any step guarded; false when it threw.
    bool Guarded(const std::function<void()>& step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FilterWindowEvent(QEvent* event);
    bool FilterWidgetEvent(QWidget* widget, QEvent* event);
    void MakeActive();
    bool HandleKeyPress(QWidget* receiver, QKeyEvent* event);
    bool HandlePress(QWidget* receiver);
    bool PressStopped(QWidget* receiver);
    bool HandleRelease(QWidget* receiver);
    void HandleFocusOut(QWidget* field, int reason);
    void SettleFocusBack();
    void HandleFocusIn(QWidget* widget, int reason);
    bool FilterKey(QWidget* receiver, QKeyEvent* event);
    FieldExit RunRule(QWidget* field);
    void MoveOnLikeTab(QWidget* from, bool forward);
    void FollowRule(QWidget* field, const FieldExit& exit, int reason);
    void MoveFocus(QWidget* to, int reason);
    void ScheduleFocusRepair();
    void RepairFocus();
    QWidget* NextReachable(QWidget* from, bool forward) const;
    QWidget* ClickFocusTarget(QWidget* pressed) const;
    bool IsMine(const QWidget* widget) const;
    bool ControlHeldByMouse(const QWidget* control) const;

    QPointer<QWidget> form_;
    std::map<QWidget*, ExitRule> exitRules_;
    std::map<QWidget*, std::function<void()>> enterActions_;
    std::set<QWidget*> exitControls_;
    KeyHandler keyDown_;
    KeyHandler keyUp_;
    ErrorReporter report_;
    bool ruleRunning_ = false;
    int ownMoves_ = 0;  // focus moves this class is making
    bool repairScheduled_ = false;
    // A real click hands the focus over before its press arrives; when the
    // left field's rule refused, that press (and its release) must not act.
    bool swallowNextPress_ = false;
    // Where the focus goes back to after a refused move, once the focus
    // change has ended; null once it went back or the user moved on.
    QPointer<QWidget> focusBack_;
    QPointer<QWidget> swallowRelease_;
    // The control the mouse button went down on, until it comes up.
    QPointer<QWidget> pressedControl_;
    // What the last single press went to: the first click of a double click.
    QPointer<QWidget> clickedFirst_;
    KeyOnItsWay previewedRelease_;  // the preview sees a release once on its way up
};

}  // namespace kvx
