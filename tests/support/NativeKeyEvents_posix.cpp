/*
 * Builds XCB events by hand and passes them straight to the native event filter, with key presses,
 * releases and the keymap all numbered through one lookup, so that they agree on each physical
 * key.
 */
#include "NativeKeyEvents.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <map>

namespace kvx::testing {

// X keycodes of a US keyboard as Xorg and Xvfb number them (evdev, plus 8).
quint32 NativeCodeOf(int key) {
    static const std::map<int, quint32> keycodes = {
        {Qt::Key_Escape, 9},  {Qt::Key_Backspace, 22}, {Qt::Key_Tab, 23},   {Qt::Key_Backtab, 23},
        {Qt::Key_Return, 36}, {Qt::Key_Control, 37},   {Qt::Key_Shift, 50}, {Qt::Key_Alt, 64},
        {Qt::Key_Space, 65},  {Qt::Key_Enter, 104},    {Qt::Key_Up, 111},   {Qt::Key_Left, 113},
        {Qt::Key_Right, 114}, {Qt::Key_Down, 116},     {Qt::Key_F11, 95},   {Qt::Key_F12, 96},
        {Qt::Key_0, 19},
    };
    // F11 and F12 do not follow F10's 76, so the table holds them.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F10) return 67 + quint32(key - Qt::Key_F1);
    if (key >= Qt::Key_1 && key <= Qt::Key_9) return 10 + quint32(key - Qt::Key_1);
    static const QByteArray rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const quint32 rowStarts[] = {24, 38, 52};
    // Qt's codes for letters are their ASCII capitals: S is at index 1 of the second row, so 38 +
    // 1 = 39. The bound comes before the cast, which would cut F18, 0x01000041, down to an A.
    for (int row = 0; row < 3; ++row)
        if (key > 0 && key < 0x80 && rows[row].contains(char(key))) return rowStarts[row] + quint32(rows[row].indexOf(char(key)));
    const auto found = keycodes.find(key);
    return found == keycodes.end() ? 0 : found->second;
}

bool QtTimesAreNativeTimes() { return true; }

void SendNative(NativeKeys& filter, const NativeKey& key) {
    xcb_key_press_event_t event{};
    event.response_type = key.press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    event.detail = xcb_keycode_t(NativeCodeOf(key.key));
    event.time = xcb_timestamp_t(key.time);
    event.same_screen = 1;
    filter.nativeEventFilter(QByteArrayLiteral("xcb_generic_event_t"), &event, nullptr);
}

void SendKeysDown(NativeKeys& filter, const QList<int>& keysDown) {
    xcb_keymap_notify_event_t event{};
    event.response_type = XCB_KEYMAP_NOTIFY;
    for (int key : keysDown) {
        const quint32 code = NativeCodeOf(key);
        // The event leaves out the byte for keycodes 0 to 7, so keys[0] starts at 8: Return, 36,
        // is bit 4 of keys[3].
        event.keys[code / 8 - 1] |= std::uint8_t(1u << (code % 8));
    }
    filter.nativeEventFilter(QByteArrayLiteral("xcb_generic_event_t"), &event, nullptr);
}

}  // namespace kvx::testing
