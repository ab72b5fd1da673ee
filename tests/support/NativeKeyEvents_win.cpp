#include "NativeKeyEvents.h"

#include <QByteArray>

#include <windows.h>

#include <map>

namespace kvx::testing {
namespace {

// Windows' virtual key for the keys whose messages the tests build.
WPARAM VirtualKeyOf(int key) {
    static const std::map<int, WPARAM> keys = {
        {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Tab, VK_TAB},     {Qt::Key_Backtab, VK_TAB}, {Qt::Key_Return, VK_RETURN},
        {Qt::Key_Space, VK_SPACE},   {Qt::Key_Shift, VK_SHIFT}, {Qt::Key_Up, VK_UP},       {Qt::Key_Down, VK_DOWN},
    };
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + WPARAM(key - Qt::Key_F1);
    const auto found = keys.find(key);
    return found == keys.end() ? 0 : found->second;
}

}  // namespace

// Scan codes of set 1 as Windows reports them; the arrows carry the
// extended-key bit, as in Qt's native scan code.
quint32 NativeCodeOf(int key) {
    static const std::map<int, quint32> codes = {
        {Qt::Key_Escape, 0x01}, {Qt::Key_Backspace, 0x0E}, {Qt::Key_Tab, 0x0F},   {Qt::Key_Backtab, 0x0F},
        {Qt::Key_Return, 0x1C}, {Qt::Key_Control, 0x1D},   {Qt::Key_Shift, 0x2A}, {Qt::Key_Alt, 0x38},
        {Qt::Key_Space, 0x39},  {Qt::Key_Enter, 0x11C},    {Qt::Key_Up, 0x148},   {Qt::Key_Left, 0x14B},
        {Qt::Key_Right, 0x14D}, {Qt::Key_Down, 0x150},     {Qt::Key_F11, 0x57},   {Qt::Key_F12, 0x58},
        {Qt::Key_0, 0x0B},
    };
    if (key >= Qt::Key_F1 && key <= Qt::Key_F10) return 0x3B + quint32(key - Qt::Key_F1);
    if (key >= Qt::Key_1 && key <= Qt::Key_9) return 0x02 + quint32(key - Qt::Key_1);
    static const QByteArray rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const quint32 rowStarts[] = {0x10, 0x1E, 0x2C};
    for (int row = 0; row < 3; ++row)
        if (key > 0 && key < 0x80 && rows[row].contains(char(key))) return rowStarts[row] + quint32(rows[row].indexOf(char(key)));
    const auto found = codes.find(key);
    return found == codes.end() ? 0 : found->second;
}

bool QtTimesAreNativeTimes() { return false; }

// The lParam of a key message: repeat count 1, the scan code and its extended
// bit, the previous state (always set for a key-up), the transition bit.
void SendNative(NativeKeys& filter, const NativeKey& key) {
    const quint32 code = NativeCodeOf(key.key);
    LPARAM lParam = 1 | LPARAM(code & 0xff) << 16 | (code & 0x100 ? LPARAM(1) << 24 : 0);
    if (!key.press || key.wasDown) lParam |= LPARAM(1) << 30;
    if (!key.press) lParam |= LPARAM(1) << 31;
    MSG msg{};
    msg.message = key.press ? WM_KEYDOWN : WM_KEYUP;
    msg.wParam = VirtualKeyOf(key.key);
    msg.lParam = lParam;
    msg.time = DWORD(key.time);
    filter.nativeEventFilter(QByteArrayLiteral("windows_generic_MSG"), &msg, nullptr);
}

void SendKeysDown(NativeKeys&, const QList<int>&) {}

}  // namespace kvx::testing
