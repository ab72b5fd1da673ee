#pragma once

#include <QList>
#include <QtGlobal>

#include "KeyModel.h"
#include "NativeKeys.h"

// The platform's own key events as the program's native event filter gets
// them, one source file per system (NativeKeyEvents_posix.cpp: XCB key events
// from an X server; NativeKeyEvents_win.cpp: WM_KEYDOWN and WM_KEYUP messages).
namespace kvx::testing {

// One key going down or up, as the platform reports it. wasDown is what
// Windows says of a key-down (the previous-state bit); X says nothing of it.
struct NativeKey {
    bool press = true;
    int key = 0;  // Qt's name of the physical key, unshifted
    quint64 time = 0;
    bool wasDown = false;
};

// The code by which this system names the physical key a Qt key comes from
// (the X keycode, the Windows scan code with its extended bit), as Qt gives it
// in its key events' native scan code; 0 for a key the tests never send.
quint32 NativeCodeOf(int key);

// Whether Qt's key events carry the platform's times (X11) rather than a
// clock of Qt's own (Windows).
bool QtTimesAreNativeTimes();

// Hands one key event to the filter as the platform would.
void SendNative(NativeKeys& filter, const NativeKey& key);
// What the platform says of the keyboard as a window of the program's gets it
// back: these keys are down, every other is up (X11's KeymapNotify; Windows
// says it in each key-down instead, and sends nothing).
void SendKeysDown(NativeKeys& filter, const QList<int>& keysDown);

// The model hears this system's key events while the object lives, as it does
// on the platform the program runs on; they come from SendNative.
class NativeFeedOn {
public:
    explicit NativeFeedOn(bool repeatsArePressesAlone = true) {
        KeyModel::Instance().SetNativeFeed(NativeKeys::Feed(repeatsArePressesAlone));
    }
    ~NativeFeedOn() { KeyModel::Instance().SetNativeFeed(std::nullopt); }
    NativeFeedOn(const NativeFeedOn&) = delete;
    NativeFeedOn& operator=(const NativeFeedOn&) = delete;

    void Send(const NativeKey& key) { SendNative(filter_, key); }
    void SendKeyboardBack(const QList<int>& keysDown) { SendKeysDown(filter_, keysDown); }

private:
    NativeKeys filter_{KeyModel::Instance()};
};

}  // namespace kvx::testing
