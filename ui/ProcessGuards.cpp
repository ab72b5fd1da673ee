#include "ProcessGuards.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include "Platform.h"

namespace kvx {

void KeepPrimarySelectionEmpty() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection()) return;
    // Clearing changes the selection again, but then it is no longer ours, so
    // this runs once more and stops.
    QObject::connect(clipboard, &QClipboard::selectionChanged, clipboard, [clipboard] {
        if (clipboard->ownsSelection()) clipboard->clear(QClipboard::Selection);
    });
}

void EndOwnClipboardCopyOnExit() {
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { EndOwnClipboardCopy(); });
#ifndef QT_NO_SESSIONMANAGER
    // A logout may end the process without the loop ever returning.
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, qApp, [] { EndOwnClipboardCopy(); });
#endif
    EndOwnClipboardCopyWhenSessionEnds();
}

void GuardSecretsForRun() {
    KeepPrimarySelectionEmpty();
    EndOwnClipboardCopyOnExit();
    // As END does: the loop ends and the ways out above run.
    QuitOnTerminationSignals([] { QCoreApplication::exit(0); });
}

}  // namespace kvx
