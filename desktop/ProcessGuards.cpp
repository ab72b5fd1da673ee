#include "ProcessGuards.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "Clipboard.h"

namespace kvx {
namespace {

QtMessageHandler previousHandler = nullptr;

// Qt's own text goes on as ever; a fatal one is also named as the end.
void ReportMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "korvane-riruz ends: Qt reported a fatal error: %s\n", qPrintable(text));
        std::fflush(stderr);
    }
    if (previousHandler) previousHandler(type, context, text);
}

[[noreturn]] void ReportTermination() {
    const char* what = "an unknown exception";
    if (const std::exception_ptr escaped = std::current_exception()) {
        try {
            std::rethrow_exception(escaped);
        } catch (const std::exception& error) {
            what = error.what();
        } catch (...) {
        }
        std::fprintf(stderr, "korvane-riruz ends: an exception escaped: %s\n", what);
    } else {
        std::fprintf(stderr, "korvane-riruz ends: std::terminate was called\n");
    }
    std::fflush(stderr);
    std::abort();
}

}  // namespace

void ReportAbnormalEnds() {
    previousHandler = qInstallMessageHandler(ReportMessage);
    std::set_terminate(ReportTermination);
    ReportFatalSignals();
}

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

namespace {

bool endAsked = false;

}  // namespace

void GuardSecretsForRun() {
    KeepPrimarySelectionEmpty();
    EndOwnClipboardCopyOnExit();
    // As END does: the loop ends and the ways out above run. A signal while a
    // box of the start-up is open ends only the box's loop; the program then
    // asks EndAsked before its own loop starts.
    QuitOnTerminationSignals([] {
        endAsked = true;
        QCoreApplication::exit(0);
    });
}

bool EndAsked() { return endAsked; }

}  // namespace kvx
