#include <QGuiApplication>

#include <windows.h>

#include "KeyModel.h"
#include "NativeKeys.h"

namespace kvx {
namespace {

// The scan code with its extended-key bit, as Qt names the key.
quint32 ScanCode(LPARAM lParam) { return quint32(lParam >> 16) & 0x1ff; }

// Windows sets the previous-state bit of a key-down message when the key was
// already down: a repeat.
constexpr LPARAM kWasDown = LPARAM(1) << 30;

}  // namespace

// Windows marks every repeat, and Qt passes the mark on; its key events carry
// a clock of Qt's own, not the message's time.
NativeFeed NativeKeys::Feed(bool) { return NativeFeed{.timesAreQtTimes = false, .marksEveryRepeat = true}; }

bool NativeKeys::AskForPressesAloneRepeats() { return true; }  // a repeat is a key-down marked as one

// Windows hands a key to the window that has the keyboard when the program
// takes it from its queue: a key typed ahead reaches a box that has opened
// meanwhile, and nothing waits here.
void NativeKeys::NoteDelivered(const QKeyEvent*) {}

bool NativeKeys::PlatformSendsThem() { return QGuiApplication::platformName() == QLatin1String("windows"); }

bool NativeKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "windows_generic_MSG") return false;
    const auto* msg = static_cast<const MSG*>(message);
    switch (msg->message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            model_.NativePress(ScanCode(msg->lParam), msg->time,
                               (msg->lParam & kWasDown) ? PressMark::Repeat : PressMark::First);
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            model_.NativeRelease(ScanCode(msg->lParam), msg->time);
            break;
        default:
            break;
    }
    return false;  // Qt handles every message as ever
}

}  // namespace kvx
