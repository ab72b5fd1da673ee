#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <windows.h>

#include <vector>

#include "KeyModel.h"
#include "NativeKeys.h"

namespace kvx {
namespace {

// The scan code with its extended-key bit, as Qt names the key.
quint32 ScanCode(LPARAM lParam) { return quint32(lParam >> 16) & 0x1ff; }

// Windows sets the previous-state bit of a key-down message when the key was
// already down: a repeat.
constexpr LPARAM kWasDown = LPARAM(1) << 30;

bool IsKey(UINT message) {
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_KEYUP || message == WM_SYSKEYUP;
}
bool IsPress(UINT message) { return message == WM_KEYDOWN || message == WM_SYSKEYDOWN; }

// Windows hands a key to the window that has the keyboard when the program
// takes it from its queue, but a key taken before a box that has just opened
// got the keyboard (a second Enter typed while the program was busy, or, under
// Wine, before the box's window took the X server's keyboard) still goes to
// the window under the box, where Qt drops it. Every key is noted as it
// comes; once a box has the keyboard, every earlier key Qt did not hand to a
// window goes to the box, in its order.
class KeysForTheBox : public QObject {
public:
    KeysForTheBox() {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) { HandOn(focus); });
    }

    // False for a key of the program's own handing on, which the model heard
    // of when it first came.
    bool Note(const MSG& key) {
        for (auto at = handedOn_.begin(); at != handedOn_.end(); ++at) {
            if (at->message != key.message || at->wParam != key.wParam || at->lParam != key.lParam) continue;
            handedOn_.erase(at);
            return false;
        }
        noted_.push_back(key);
        if (noted_.size() > kMostNoted) noted_.erase(noted_.begin());
        return true;
    }

    // Qt hands keys on in their order: the first noted key of the kind is it.
    void NoteDelivered(quint32 scanCode, bool press) {
        for (auto at = noted_.begin(); at != noted_.end(); ++at) {
            if (IsPress(at->message) != press || ScanCode(at->lParam) != scanCode) continue;
            noted_.erase(at);
            return;
        }
    }

private:
    static constexpr std::size_t kMostNoted = 64;

    void HandOn(QWindow* focus) {
        QWindow* modal = QGuiApplication::modalWindow();
        if (!focus || focus != modal || noted_.empty()) {
            noted_.clear();  // only a box taking the keyboard gets what was typed ahead
            return;
        }
        const auto box = reinterpret_cast<HWND>(focus->winId());
        for (const MSG& key : std::exchange(noted_, {})) {
            handedOn_.push_back(key);
            ::PostMessageW(box, key.message, key.wParam, key.lParam);
        }
    }

    std::vector<MSG> noted_;     // not handed to a window yet
    std::vector<MSG> handedOn_;  // posted to a box, on their way back
};

KeysForTheBox& BoxKeys() {
    static auto* keys = new KeysForTheBox;  // lives with the application
    return *keys;
}

}  // namespace

// Windows marks every repeat, and Qt passes the mark on; its key events carry
// a clock of Qt's own, not the message's time.
NativeFeed NativeKeys::Feed(bool) { return NativeFeed{.timesAreQtTimes = false, .marksEveryRepeat = true}; }

bool NativeKeys::AskForPressesAloneRepeats() { return true; }  // a repeat is a key-down marked as one

// Each key-down says whether the key was down before, so a release that went
// elsewhere leaves nothing to mend.
void NativeKeys::WindowMade(QWindow*) {}

void NativeKeys::NoteDelivered(const QKeyEvent* key) {
    BoxKeys().NoteDelivered(key->nativeScanCode(), key->type() == QEvent::KeyPress);
}

bool NativeKeys::PlatformSendsThem() { return QGuiApplication::platformName() == QLatin1String("windows"); }

bool NativeKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "windows_generic_MSG") return false;
    const auto* msg = static_cast<const MSG*>(message);
    if (!IsKey(msg->message) || !BoxKeys().Note(*msg)) return false;
    if (IsPress(msg->message))
        model_.NativePress(ScanCode(msg->lParam), msg->time, (msg->lParam & kWasDown) ? PressMark::Repeat : PressMark::First);
    else
        model_.NativeRelease(ScanCode(msg->lParam), msg->time);
    return false;  // Qt handles every message as ever
}

}  // namespace kvx
