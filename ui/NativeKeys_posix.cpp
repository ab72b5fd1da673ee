#include <QGuiApplication>

#include <xcb/xcb.h>

#include "KeyModel.h"
#include "NativeKeys.h"

namespace kvx {

// Qt stamps its key events with the X server's time and names the key by its
// X keycode, so each Qt event meets the X event it came from. X marks no
// repeat: without detectable repeat (Qt asks for none) a held key comes as a
// release and a press at one time stamp for every repeat.
NativeFeed NativeKeys::Feed() { return NativeFeed{.timesAreQtTimes = true, .marksEveryRepeat = false}; }

bool NativeKeys::PlatformSendsThem() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

bool NativeKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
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
        default:
            break;
    }
    return false;  // Qt handles every event as ever
}

}  // namespace kvx
