#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;

namespace kvx {

class NativeKeys;

// What the platform itself says of a key press.
enum class PressMark { Unmarked, Repeat, First };

// How a platform's own key events relate to the key events Qt makes of them.
struct NativeFeed {
    // Qt stamps its key events with the platform's own times (X11), so a Qt
    // event can be matched with the platform's event it came from.
    bool timesAreQtTimes = false;
    // The platform marks every repeat, and Qt passes the mark on, so an
    // unmarked press starts a stroke and an unmarked release ends one (Windows).
    bool marksEveryRepeat = false;
    // A release and a press of one key at one moment may be a repeat (an X
    // server that was not asked to send repeats as presses alone), and Qt
    // then marks them as one; otherwise they are two taps, whatever Qt says.
    bool pairsMayBeRepeats = true;
};

// A key event travels from the control it is sent to up through its parents
// while they ignore it: this tells its first sight from its passing of a
// parent, to act on it once.
class KeyOnItsWay {
public:
    bool FirstSight(QWidget* receiver, const QKeyEvent* key);

private:
    const QKeyEvent* event_ = nullptr;
    quint64 time_ = 0;
    int key_ = 0;
    quint32 nativeCode_ = 0;
    QPointer<QWidget> receiver_;
};

// The keyboard as the user works it, in one place: which physical keys are
// down, whether a press starts a stroke or repeats one, which window a stroke
// started in, and whether a release ends its stroke. Every key action asks it;
// nothing else keeps key state.
//
// A stroke is a physical key, named by its native code (the X keycode, the
// Windows scan code), never by Qt's key, which changes with the modifiers
// held: Shift+Tab goes down as Backtab and, Shift let go first, comes up as Tab.
//
// Its state comes from the platform's own key events where there are any
// (NativeKeys, one file per system), which it sees before Qt drops the keys
// meant for a window that a modal box blocks: a key let go there still ends
// its stroke. Where there are none (offscreen, Wayland) Qt's events are all it
// has.
//
// What it decides, as the one filter in front of every other of the
// application's, for each key where it starts (the focused control, else its
// window):
// - a press that repeats a stroke started in another window, and a release of
//   such a stroke, never reach this one (a key that opened a box, closed a
//   window or opened one stays with the window it went down in);
// - a release that may still be half of a repeat (a platform that sends a
//   held key as release and press pairs at one time stamp, unmarked) waits a
//   short while for the press at its moment (the release grace), and is handed
//   on at once when anything else happens;
// - the rest goes on, and the window's rules ask IsRepeat() for the press.
class KeyModel : public QObject {
public:
    static KeyModel& Instance();
    // Puts the one instance in front of every other filter of the
    // application's, so that it sees each key before any window's rules.
    static void InstallInFront();

    // The platform's own key events, in the order it sends them.
    void SetNativeFeed(std::optional<NativeFeed> feed);
    void NativePress(quint32 code, quint64 time, PressMark mark);
    void NativeRelease(quint32 code, quint64 time);
    // The platform's word on which keys are down as a window of the program's
    // gets the keyboard: a key it counts up was let go while the keyboard was
    // elsewhere, and the release went there; a key down that the program did
    // not see go down went down elsewhere, and what it sends here repeats it.
    void NativeKeysDown(const std::vector<quint32>& downCodes);

    // True while the physical key is down, as far as the program can tell.
    bool IsDown(quint32 nativeCode) const;
    // The press being handed to the controls repeats a stroke.
    bool IsRepeat(const QKeyEvent* press) const;
    // True while a release is held back, not yet handed on.
    bool HoldsRelease() const { return held_ != nullptr; }
    void SetReleaseGrace(std::chrono::milliseconds grace) { grace_ = grace; }
    // Forgets every key, as at the program's start.
    void Reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyModel(QObject* parent);
    ~KeyModel() override;

    // How a press the platform did not mark goes on from what came before.
    // RepeatElsewhere: the key was down when the program lost the keyboard,
    // so its release may have gone to another program. Back in its stroke's
    // window, the press is a new one; in another window of the program's it
    // still repeats its stroke (the key closed its window or opened one).
    enum class Continuation { NewStroke, Repeat, RepeatElsewhere };
    // A press of the platform's that Qt has not handed on yet.
    struct NativePressSeen {
        quint64 time = 0;
        Continuation continuation = Continuation::NewStroke;
        quint64 strokeStart = 0;  // the time of its stroke's first press
    };
    struct Key {
        bool down = false;
        bool keyboardLeft = false;  // the program lost the keyboard since its last press
        bool heldAcross = false;    // the platform said it was down as a window got the keyboard
        quint64 pressedAt = 0;
        bool released = false;
        quint64 releasedAt = 0;
        quint64 strokeStart = 0;   // the first press of the last stroke the platform sent
        QPointer<QWidget> window;  // where the stroke Qt handed on started; null once it is gone
        quint64 windowStroke = 0;  // the first press of that stroke
        std::deque<NativePressSeen> unseen;
    };
    enum class Release { Ends, HalfOfRepeat, Unsure };

    static Continuation Continues(const Key& key, quint64 time, bool pairsMayBeRepeats);
    static void NotePress(Key& key, quint64 time);
    Key& KeyOf(const QKeyEvent* event);
    bool FedNatively(const QKeyEvent* event) const;
    bool JudgePress(QWidget* receiver, QKeyEvent* press);
    bool JudgeRelease(QWidget* receiver, QKeyEvent* release);
    bool HandOnUnmarked(QWidget* receiver, const QKeyEvent* key);
    bool PairsMayBeRepeats(const QKeyEvent* event) const;
    Release Finality(const Key& key, const QKeyEvent* release) const;
    static std::optional<NativePressSeen> TakeNativePress(Key& key, quint64 time);
    void Hold(QWidget* receiver, QKeyEvent* release);
    void HandOnHeldRelease();
    void WindowLeaves(QObject* watched, QEvent::Type type);
    void NoteKeyboardLeft();

    std::map<quint64, Key> keys_;
    std::optional<NativeFeed> feed_;
    // The verdict on the press now on its way to the controls.
    const QKeyEvent* judgedPress_ = nullptr;
    bool judgedRepeat_ = false;
    KeyOnItsWay release_;
    std::unique_ptr<QKeyEvent> held_;
    QPointer<QWidget> heldReceiver_;
    // The press of a repeat's pair follows its release at once; this long
    // covers a loaded machine, and a user does not notice the wait after
    // letting go.
    std::chrono::milliseconds grace_{80};
    QTimer releaseTimer_;
    const QKeyEvent* handingOn_ = nullptr;  // the held release on its way to its control
    std::unique_ptr<NativeKeys> native_;
};

}  // namespace kvx
