#include <QApplication>
#include <QIcon>

#include "GraphicalSession.h"
#include "Look.h"
#include "PMamend.h"
#include "PMinput.h"
#include "PPData1.h"
#include "Platform.h"
#include "ProcessGuards.h"
#include "QRDL2Tmstr.h"

int main(int argc, char** argv) {
    kvx::DisableCoreDumps();  // before anything is deciphered: a crash must not write secrets to disk
    if (!kvx::PrepareGraphicalSession()) return 2;

    QApplication application(argc, argv);
    QApplication::setApplicationName("korvane-riruz");
    // No display name: the platform would append it to every window's caption.
    QGuiApplication::setDesktopFileName(KVX_APP_ID);
    QApplication::setWindowIcon(QIcon(kvx::DrawLogo()));
    kvx::InstallLook();
    kvx::GuardSecretsForRun();

    kvx::PPData1 data;
    kvx::QtMessageBoxes messages;
    kvx::DesktopBrowser browser;
    kvx::ShellContext context{kvx::DefaultDataFolder(), messages, browser};

    const kvx::DataFolderLock instanceLock = kvx::LockDataFolder(context.dataFolder);
    if (instanceLock.state == kvx::DataFolderLock::State::HeldElsewhere) {
        messages.ShowError(nullptr, "Korvane Riruz is already running. Only one copy may use the record file at a time.");
        return 1;
    }
    if (instanceLock.state == kvx::DataFolderLock::State::Unavailable) {
        // Without the lock two copies could write at once: this one only reads.
        context.writingRefused = instanceLock.reason;
        messages.ShowError(nullptr, QStringLiteral("Korvane Riruz cannot make sure that it is the only copy using the "
                                                   "record file: %1.\nRecords can be looked at with CHECK; INPUT and "
                                                   "AMEND stay off until the program starts without this problem.")
                                        .arg(instanceLock.reason));
    }

    kvx::TFormQRDLmstr mainWindow(data, context);
    // The program keeps one input and one amend window that are never shown;
    // INPUT and AMEND always open fresh ones.
    kvx::TFormPMINPUT hiddenInput(data, context, &mainWindow);
    kvx::TFormPPAMEND hiddenAmend(data, context, &mainWindow);
    mainWindow.show();
    return QApplication::exec();
}
