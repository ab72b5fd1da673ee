#include "GraphicalSession.h"

#include <QLatin1String>
#include <QString>
#include <QtGlobal>

#include <windows.h>

namespace kvx {
namespace {

QtMessageHandler previousHandler = nullptr;

// Qt boxes this one itself in a program without a console, just before it
// stops with the same text.
bool QtHasShownItsBox(const QString& message) {
    return message.contains(QLatin1String("no Qt platform plugin could be initialized"));
}

// A GUI program has no standard error anyone reads: whatever else stops the
// program before or while its window shows goes into a box.
void ShowFatalInBox(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg && !QtHasShownItsBox(message)) {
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

void GraphicalSessionStarted() {}

}  // namespace kvx
