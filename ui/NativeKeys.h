#pragma once

#include <QAbstractNativeEventFilter>

class QKeyEvent;
class QWindow;

namespace kvx {

class KeyModel;
struct NativeFeed;

// Feeds the key model from the platform's own key events, which it sees
// before Qt drops those meant for a window that a modal box blocks. One file
// per system: XCB key press and release on X11 (NativeKeys_posix.cpp),
// WM_KEYDOWN and WM_KEYUP with their WM_SYS forms on Windows
// (NativeKeys_win.cpp).
class NativeKeys : public QAbstractNativeEventFilter {
public:
    explicit NativeKeys(KeyModel& model) : model_(model) {}

    // The platform the program runs on sends the events this system's file
    // reads; offscreen and Wayland send none, and Qt's events are all there is.
    static bool PlatformSendsThem();
    // Asks the platform to send a held key's repeats as presses alone, where
    // it can be asked (X11's detectable repeat); true when it does so.
    static bool AskForPressesAloneRepeats();
    // How this system's key events relate to Qt's, with repeats sent as
    // presses alone or not: what the model is told when it starts to hear them.
    static NativeFeed Feed(bool repeatsArePressesAlone);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Qt handed the key to a window (where a modal box blocks a window, it
    // drops the window's keys instead).
    void NoteDelivered(const QKeyEvent* key);
    // A window of the program's now exists on the platform, not yet shown.
    void WindowMade(QWindow* window);

private:
    KeyModel& model_;
};

}  // namespace kvx
