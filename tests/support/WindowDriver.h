#pragma once

#include <QtTest>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <memory>

#include "FormBehaviour.h"
#include "KeyModel.h"
#include "NativeKeyEvents.h"
#include "PPData1.h"
#include "RecordList.h"
#include "Records.h"
#include "Seams.h"

namespace kvx::testing {

// How long the windows under test let a key's release wait for a press at its
// moment. The program's own wait is longer, for loaded machines; the tests
// send a repeat's release and press together, so a short one serves.
inline constexpr std::chrono::milliseconds kTestReleaseGrace{2};

// True while a key's release is still held back.
inline bool ReleaseHeldBack() { return KeyModel::Instance().HoldsRelease(); }

// Lets the last release of a key reach the windows: waits until no window
// holds one back, however late the platform fires the timer (Windows fires
// timers on its clock tick, later on a loaded machine).
inline void LetReleaseThrough() {
    QCoreApplication::processEvents();
    if (!QTest::qWaitFor([] { return !ReleaseHeldBack(); }, 5000)) qWarning("a key's release was never handed on");
    QCoreApplication::processEvents();
}

// The forms in which a real X server sends a held key: with detectable
// repeat, presses alone and one release at the end; without it, a release and
// a press at one time stamp for every repeat, which Qt cannot always mark.
enum class Held { PressesAlone, UnmarkedPairs };

inline const char* Describe(Held form) { return form == Held::PressesAlone ? "presses alone" : "release/press pairs"; }

// X time stamps, in milliseconds, always later than the last one sent.
inline quint64 KeyTime(quint64 advance) {
    static quint64 now = 50'000'000;
    return now += advance;
}

// The window the server sends keys to. A box that closed may leave Qt
// believing no window is active; the server still sends them to the window
// on top, and the program must cope with that.
inline QWindow* KeyboardWindow() {
    if (QWindow* focus = QGuiApplication::focusWindow()) return focus;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal->windowHandle();
    QWidget* top = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowType() != Qt::ToolTip) top = window;
    return top ? top->windowHandle() : nullptr;
}

// One key event as the platform hands it to a window, which gives it to its
// control with the focus: the key, what it types, its physical key and time.
inline void SendKeyEvent(QEvent::Type type, int key, quint64 time, Qt::KeyboardModifiers modifiers = {},
                         bool markedRepeat = false) {
    QWindow* to = KeyboardWindow();
    if (!to) return;  // the key closed its window: the rest of it goes elsewhere
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
    const QString text = key == Qt::Key_Space    ? QStringLiteral(" ")
                         : key == Qt::Key_Return ? QStringLiteral("\r")
                         : letter                ? QString(QChar(key)).toLower()
                                                 : QString();
    QKeyEvent event(type, key, modifiers, NativeCodeOf(key), 0, 0, text, markedRepeat);
    event.setTimestamp(time);
    QCoreApplication::sendEvent(to, &event);
}

// The first press of a held key.
inline void PressKeyDown(int key, Qt::KeyboardModifiers modifiers = {}) {
    SendKeyEvent(QEvent::KeyPress, key, KeyTime(1000), modifiers);
    QCoreApplication::processEvents();
}

// The rest of a held key after its first press: the repeats and the release.
inline void RepeatAndRelease(int key, Held form, int repeats = 8, Qt::KeyboardModifiers modifiers = {}) {
    quint64 time = KeyTime(600);
    for (int i = 0; i < repeats; ++i, time = KeyTime(40)) {
        if (form == Held::UnmarkedPairs) SendKeyEvent(QEvent::KeyRelease, key, time, modifiers);
        SendKeyEvent(QEvent::KeyPress, key, time, modifiers);
        QCoreApplication::processEvents();
    }
    SendKeyEvent(QEvent::KeyRelease, key, KeyTime(40), modifiers);
    LetReleaseThrough();
}

// A key held down for a while: the first press, the server's repeats after
// its delay, one every 40 ms, and the release; the event loop turns between
// what the server sends apart, never between a repeat's release and press.
inline void HoldKey(int key, Held form, int repeats = 8, Qt::KeyboardModifiers modifiers = {}) {
    PressKeyDown(key, modifiers);
    RepeatAndRelease(key, form, repeats, modifiers);
}

// A short stroke, as typed: press, a turn of the event loop, release.
inline void StrokeKey(int key, Qt::KeyboardModifiers modifiers = {}) {
    SendKeyEvent(QEvent::KeyPress, key, KeyTime(1000), modifiers);
    QCoreApplication::processEvents();
    SendKeyEvent(QEvent::KeyRelease, key, KeyTime(90), modifiers);
    LetReleaseThrough();
}

// A tap as on-screen keyboards, remote desktops and auto-type tools send it:
// down and up at one moment, handed on together.
inline void TapKey(int key, Qt::KeyboardModifiers modifiers = {}) {
    const quint64 time = KeyTime(1000);
    SendKeyEvent(QEvent::KeyPress, key, time, modifiers);
    SendKeyEvent(QEvent::KeyRelease, key, time, modifiers);
    LetReleaseThrough();
}

// A stroke while the program is busy: the release comes while the press's
// work still runs, and is handed on only after it, with no turn of the event
// loop in between.
inline void StrokeKeyWhileBusy(int key, Qt::KeyboardModifiers modifiers = {}) {
    const quint64 pressed = KeyTime(1000);
    SendKeyEvent(QEvent::KeyPress, key, pressed, modifiers);
    SendKeyEvent(QEvent::KeyRelease, key, pressed + 80, modifiers);
    LetReleaseThrough();
}

// Letters and Enters typed while the program is busy: queued, and handed on
// together once it is free, with no turn of the event loop in between (on
// Windows, Qt's own posted work waits behind every queued input message).
inline void TypeWhileBusy(const QList<int>& keys) {
    for (int key : keys) {
        const quint64 pressed = KeyTime(60);
        SendKeyEvent(QEvent::KeyPress, key, pressed);
        SendKeyEvent(QEvent::KeyRelease, key, pressed + 30);
    }
}

// Shift+Tab as fingers roll it: Shift down, Tab down (Backtab), Shift up,
// Tab up (Tab, as Shift is up by then).
inline void RolledShiftTab() {
    SendKeyEvent(QEvent::KeyPress, Qt::Key_Shift, KeyTime(1000), Qt::ShiftModifier);
    QCoreApplication::processEvents();
    SendKeyEvent(QEvent::KeyPress, Qt::Key_Backtab, KeyTime(50), Qt::ShiftModifier);
    QCoreApplication::processEvents();
    SendKeyEvent(QEvent::KeyRelease, Qt::Key_Shift, KeyTime(50));
    LetReleaseThrough();
    SendKeyEvent(QEvent::KeyRelease, Qt::Key_Tab, KeyTime(50));
    LetReleaseThrough();
}

// Sends a mouse event as the platform does, with its time, so that Qt tells a
// double click from two clicks by the times as it does for real input.
}  // namespace kvx::testing
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
namespace kvx::testing {

// A double click as a hand makes it: press, release, press, release, 120 ms
// apart, the event loop turning in between; Qt makes the second press a
// double click, as the platform's times say.
inline void DoubleClickOn(QWidget* control, QPoint pointInControl) {
    QWindow* window = control->window()->windowHandle();
    const QPointF local = control->mapTo(control->window(), pointInControl);
    const QPointF global = control->mapToGlobal(pointInControl);
    static int time = 100000;
    time += 10000;  // well apart from any earlier click
    const QEvent::Type steps[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                                  QEvent::MouseButtonRelease};
    for (QEvent::Type type : steps) {
        const Qt::MouseButtons down = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        qt_handleMouseEvent(window, local, global, down, Qt::LeftButton, type, Qt::NoModifier, time += 120);
        for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    }
}

// A click while the program is busy: press and release handed on together,
// as the window system hands them on, with no turn of the event loop.
inline void ClickWhileBusy(QWidget* control) {
    QWindow* window = control->window()->windowHandle();
    const QPoint middle = control->rect().center();
    const QPointF local = control->mapTo(control->window(), middle);
    const QPointF global = control->mapToGlobal(middle);
    static int time = 500000;
    time += 10000;  // well apart from any earlier click
    qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier, time);
    qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoModifier,
                        time + 80);
}

// A click as a hand makes it: the button stays down for a while, and the
// event loop runs in between (timers fire, the focus may be moved).
inline void SlowClick(QWidget* window, QPoint pointInWindow, int heldMs = 150) {
    QWindow* handle = window->windowHandle();
    QTest::mousePress(handle, Qt::LeftButton, {}, pointInWindow);
    QTest::qWait(heldMs);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, pointInWindow);
    QCoreApplication::processEvents();
}

// The same on a control, at a point of it inside its window.
inline void SlowClickOn(QWidget* control, QPoint pointInControl, int heldMs = 150) {
    SlowClick(control->window(), control->mapTo(control->window(), pointInControl), heldMs);
}

// Opens one window on a temporary data folder and drives it as a user would.
template <typename Window>
struct WindowDriver {
    TestShell shell;
    PPData1 data;
    std::unique_ptr<Window> window;

    WindowDriver() { KeyModel::Instance().SetReleaseGrace(kTestReleaseGrace); }

    std::filesystem::path folder() const { return shell.context.dataFolder; }

    bool OpenWindow() {
        window = std::make_unique<Window>(data, shell.context);
        window->show();
        return QTest::qWaitForWindowActive(window.get());
    }
    // The data folder holds records 1..count, stored under the Numkey, before the window opens.
    bool Open(int records, int numkey) { return WriteRecords(folder(), records, numkey, data.random) && OpenWindow(); }

    template <typename T = QWidget>
    T* Child(const char* name) const {
        return window->template findChild<T*>(name);
    }
    QLineEdit* Field(const char* name) const { return Child<QLineEdit>(name); }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(name); }
    QString Status() const { return Child<QLabel>("StatusBar1")->text(); }
    // The window's record list.
    RecordListView* List() const { return Child<RecordListView>("RichEdit1"); }
    static QWidget* Focus() { return QApplication::focusWidget(); }

    void PressEnter() { QTest::keyClick(Focus(), Qt::Key_Return); }
    void TypeAndEnter(const char* field, const QString& text) {
        Field(field)->setFocus();
        Field(field)->setText(text);
        PressEnter();
    }
};

}  // namespace kvx::testing
