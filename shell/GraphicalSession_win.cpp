#include "GraphicalSession.h"

#include <QString>
#include <QtGlobal>

#include <windows.h>

namespace kvx {
namespace {

QtMessageHandler previousHandler = nullptr;

// A GUI program has no standard error anyone reads: what stops Qt before a
// window can show (no platform plugin, no screen) goes into a box.
void ShowFatalInBox(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        const QString text = QStringLiteral("Korvane Riruz cannot show its window and has to end.\n\n") + message;
        MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.utf16()), L"KORVANE RIRUZ VERSION",
                    MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    }
    if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

// Windows always has a desktop for a program started in a user's session, so
// there is nothing to look for before Qt starts.
bool PrepareGraphicalSession() {
    previousHandler = qInstallMessageHandler(ShowFatalInBox);
    return true;
}

}  // namespace kvx
