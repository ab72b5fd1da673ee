#include <QApplication>
#include <QIcon>

#include <memory>

#include "Browser.h"
#include "DataFolder.h"
#include "GraphicalSession.h"
#include "Look.h"
#include "MessageBoxes.h"
#include "PMamend.h"
#include "PMinput.h"
#include "PPData1.h"
#include "ProcessGuards.h"
#include "QRDL2Tmstr.h"
#include "SessionEvents.h"
#include "ShellContext.h"
#include "Widgets.h"

int main(int argc, char** argv) {
    kvx::ReportAbnormalEnds();
    kvx::DisableCoreDumps();  // before anything is deciphered: a crash must not write secrets to disk
    kvx::AnnounceRunningCopy();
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
    const kvx::StartUpBox box = kvx::StartUpBoxFor(instanceLock);
    if (!box.text.isEmpty()) {
        if (box.isError)
            messages.ShowError(nullptr, box.text);
        else
            messages.ShowMessage(nullptr, box.text);
    }
    if (!box.goesOn) return 1;
    if (kvx::EndAsked()) return 0;  // asked while the box was open
    // Without the lock two copies could write at once, and a refused record
    // file must not be written: then this one only reads.
    context.writingRefused = instanceLock.WritingRefused();

    // Remote support may need to see the windows that show secrets.
    if (QApplication::arguments().contains(QStringLiteral("--allow-screen-capture"))) {
        context.capture = kvx::CapturePolicy::AllowCapture;
        messages.capture = kvx::CapturePolicy::AllowCapture;
    }

    kvx::TFormQRDLmstr mainWindow(data, context);
    kvx::GraphicalSessionStarted();
    // The program keeps one input and one amend window that are never shown;
    // INPUT and AMEND always open fresh ones. Nobody waits for them: they are
    // made once the main window is on the screen.
    std::unique_ptr<kvx::TFormPMINPUT> hiddenInput;
    std::unique_ptr<kvx::TFormPPAMEND> hiddenAmend;
    kvx::SessionEvents sessionEvents;
    QObject::connect(&sessionEvents, &kvx::SessionEvents::steppedAway, &mainWindow, [&mainWindow] { mainWindow.StepAway(); });
    mainWindow.show();
    // The buses answer in their own time; the window shows first.
    kvx::AfterFirstPaint(&mainWindow, [&] {
        hiddenInput = std::make_unique<kvx::TFormPMINPUT>(data, context, &mainWindow);
        hiddenAmend = std::make_unique<kvx::TFormPPAMEND>(data, context, &mainWindow);
        sessionEvents.Listen(&mainWindow);
    });
    // Watched last, so told first: the report comes before the steps above.
    kvx::ReportFirstPaintIfAsked(&mainWindow);
    return QApplication::exec();
}
