#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <vector>

#include <sys/uio.h>

#include "KeyModel.h"
#include "NativeKeys.h"

namespace kvx {
namespace {

// The XKEYBOARD extension's PerClientFlags request, as the protocol lays it
// out; asked once, so the extension's own library is not needed for it.
struct PerClientFlagsRequest {
    std::uint8_t majorOpcode = 0;  // filled in by xcb
    std::uint8_t minorOpcode = 21;
    std::uint16_t length = 0;  // filled in by xcb
    std::uint16_t deviceSpec = 0x0100;  // the core keyboard
    std::uint16_t pad = 0;
    std::uint32_t change = 0;
    std::uint32_t value = 0;
    std::uint32_t ctrlsToChange = 0;
    std::uint32_t autoCtrls = 0;
    std::uint32_t autoCtrlValues = 0;
};
static_assert(sizeof(PerClientFlagsRequest) == 28);

struct PerClientFlagsReply {
    std::uint8_t type;
    std::uint8_t deviceId;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint32_t supported;
    std::uint32_t value;
};

constexpr std::uint32_t kDetectableAutoRepeat = 1;

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

bool IsKey(const xcb_generic_event_t* event) {
    const int type = event->response_type & 0x7f;  // the top bit marks an event another client sent
    return type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE;
}

// The X server sends a key to the window that has the keyboard when the key
// goes down or up. A key typed just after one that opens a modal box (a
// second Enter, typed ahead while the program was busy, or before the window
// manager gave the box the keyboard) went to the window under the box, where
// Qt drops it. Every key is noted as it comes; once a box has the keyboard,
// every earlier key Qt did not hand to a window goes to the box, in its
// order, as the X server sends a key to the window that has the keyboard.
// (Qt hands the window-system events on in their order, so by the time it
// tells of the box's activation it has handed on or dropped every key before.)
class KeysForTheBox : public QObject {
public:
    KeysForTheBox() {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) { HandOn(focus); });
    }

    // False for a key of the program's own handing on, which the model heard
    // of when it first came.
    bool Note(const xcb_key_press_event_t& key) {
        if (Take(handedOn_, key)) return false;
        noted_.push_back(key);
        if (noted_.size() > kMostNoted) noted_.erase(noted_.begin());
        return true;
    }

    void NoteDelivered(quint32 code, quint64 time, bool press) {
        xcb_key_press_event_t key{};
        key.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
        key.detail = xcb_keycode_t(code);
        key.time = xcb_timestamp_t(time);
        Take(noted_, key);
    }

private:
    static constexpr std::size_t kMostNoted = 64;

    static bool Same(const xcb_key_press_event_t& one, const xcb_key_press_event_t& other) {
        return (one.response_type & 0x7f) == (other.response_type & 0x7f) && one.detail == other.detail &&
               one.time == other.time;
    }
    static bool Take(std::vector<xcb_key_press_event_t>& keys, const xcb_key_press_event_t& key) {
        for (auto at = keys.begin(); at != keys.end(); ++at) {
            if (!Same(*at, key)) continue;
            keys.erase(at);
            return true;
        }
        return false;
    }

    void HandOn(QWindow* focus) {
        QWindow* modal = QGuiApplication::modalWindow();
        if (!focus || focus != modal || noted_.empty()) {
            noted_.clear();  // only a box taking the keyboard gets what was typed ahead
            return;
        }
        xcb_connection_t* connection = Connection();
        if (!connection) return;
        for (xcb_key_press_event_t key : std::exchange(noted_, {})) {
            key.event = xcb_window_t(focus->winId());
            key.child = XCB_NONE;
            handedOn_.push_back(key);
            const std::uint32_t mask =
                (key.response_type & 0x7f) == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
            xcb_send_event(connection, false, key.event, mask, reinterpret_cast<const char*>(&key));
        }
        xcb_flush(connection);
    }

    std::vector<xcb_key_press_event_t> noted_;     // not handed to a window yet
    std::vector<xcb_key_press_event_t> handedOn_;  // sent to a box, on their way back
};

KeysForTheBox& BoxKeys() {
    static auto* keys = new KeysForTheBox;  // lives with the application
    return *keys;
}

}  // namespace

// Qt stamps its key events with the X server's time and names the key by its
// X keycode, so each Qt event meets the X event it came from. X marks no
// repeat; asked, it sends a held key's repeats as presses alone (detectable
// repeat), and then a release and a press at one moment are two taps (an
// auto-type tool's). Otherwise every repeat comes as such a pair.
NativeFeed NativeKeys::Feed(bool repeatsArePressesAlone) {
    return NativeFeed{.timesAreQtTimes = true, .marksEveryRepeat = false, .pairsMayBeRepeats = !repeatsArePressesAlone};
}

void NativeKeys::NoteDelivered(const QKeyEvent* key) {
    BoxKeys().NoteDelivered(key->nativeScanCode(), key->timestamp(), key->type() == QEvent::KeyPress);
}

namespace {

// The X server tells a window which keys are down right after it gets the
// keyboard (KeymapNotify follows FocusIn), where the window asks for it; Qt's
// windows do not. A key let go while the keyboard was elsewhere (a box that
// closed on the key's press, a window manager slow to give the keyboard back)
// sent its release there; without this the key would stay down for the
// program, and its next press would count as a repeat. Qt sets a window's
// events anew when its flags change (stay on top), so the window asks again
// each time it loses the keyboard, before it can get it back.
void SelectKeymapState(xcb_window_t window) {
    xcb_connection_t* connection = Connection();
    if (!connection) return;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!attributes) return;
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_KEYMAP_STATE;
    const bool asked = attributes->your_event_mask & XCB_EVENT_MASK_KEYMAP_STATE;
    std::free(attributes);
    if (asked) return;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

}  // namespace

void NativeKeys::WindowMade(QWindow* window) {
    if (window->isTopLevel()) SelectKeymapState(xcb_window_t(window->winId()));
}

bool NativeKeys::PlatformSendsThem() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Qt has the server use XKEYBOARD for this client already; a server without
// it goes on sending pairs.
bool NativeKeys::AskForPressesAloneRepeats() {
    xcb_connection_t* connection = Connection();
    if (!connection) return false;
    static xcb_extension_t xkb = {"XKEYBOARD", 0};
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xkb);
    if (!extension || !extension->present) return false;  // sending to a missing extension would close the connection
    PerClientFlagsRequest request;
    request.change = kDetectableAutoRepeat;
    request.value = kDetectableAutoRepeat;
    iovec parts[4] = {};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    const xcb_protocol_request_t protocol = {.count = 2, .ext = &xkb, .opcode = 21, .isvoid = 0};
    const unsigned int sequence = xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &protocol);
    if (sequence == 0) return false;
    xcb_generic_error_t* error = nullptr;
    auto* reply = static_cast<PerClientFlagsReply*>(xcb_wait_for_reply(connection, sequence, &error));
    const bool detectable = reply && (reply->value & kDetectableAutoRepeat);
    std::free(reply);
    std::free(error);
    return detectable;
}

bool NativeKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if (IsKey(event) && !BoxKeys().Note(*reinterpret_cast<const xcb_key_press_event_t*>(event))) return false;
    switch (event->response_type & 0x7f) {  // the top bit marks an event another client sent
        case XCB_KEY_PRESS: {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
            model_.NativePress(press->detail, press->time, PressMark::Unmarked);
            break;
        }
        case XCB_KEY_RELEASE: {
            const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event);
            model_.NativeRelease(release->detail, release->time);
            break;
        }
        case XCB_FOCUS_OUT:
            SelectKeymapState(reinterpret_cast<const xcb_focus_out_event_t*>(event)->event);
            break;
        case XCB_KEYMAP_NOTIFY: {
            // Keycodes 8 to 255, one bit each; the event leaves out the first byte.
            const auto* keymap = reinterpret_cast<const xcb_keymap_notify_event_t*>(event);
            std::vector<quint32> down;
            for (quint32 code = 8; code < 256; ++code)
                if ((keymap->keys[code / 8 - 1] >> (code % 8)) & 1) down.push_back(code);
            model_.NativeKeysDown(down);
            break;
        }
        default:
            break;
    }
    return false;  // Qt handles every event as ever
}

}  // namespace kvx
