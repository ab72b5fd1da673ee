#include "ProcessGuards.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>
#include <ole2.h>

#include <csignal>

#include "Clipboard.h"

// MinGW-w64 10's werapi.h does not compile on its own; this is the one
// function needed, as wer.dll exports it.
extern "C" HRESULT WINAPI WerAddExcludedApplication(PCWSTR exeName, BOOL allUsers);

namespace kvx {
namespace {

// The system may end the process right after the message or control event
// that announced the end has been handled, so the clipboard's contents are
// handed to the system at once: otherwise a copy Qt renders only on request
// would vanish with the process instead of reading "end".
void EndOwnCopyBeforeTheProcessIsEnded() {
    if (!ClipboardHoldsOwnCopy()) return;
    EndOwnClipboardCopy();
    OleFlushClipboard();
}

class SessionEndFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        const bool ending = msg->message == WM_QUERYENDSESSION || (msg->message == WM_ENDSESSION && msg->wParam);
        if (ending) EndOwnCopyBeforeTheProcessIsEnded();
        // Qt's own handling (commitDataRequest, aboutToQuit) goes on.
        return false;
    }
};

std::function<void()>& QuitRequest() {
    static std::function<void()> quit;
    return quit;
}

// Runs on a thread the system starts for it. Returning ends the process for
// a close, logoff or shutdown, so the main thread's work is waited for.
BOOL WINAPI OnConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: break;
        default: return FALSE;
    }
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return FALSE;
    QMetaObject::invokeMethod(
        application,
        [] {
            EndOwnCopyBeforeTheProcessIsEnded();
            if (QuitRequest()) QuitRequest()();
        },
        Qt::BlockingQueuedConnection);
    return TRUE;
}

// Runs in the thread that faulted, with the process in an unknown state:
// the line is formatted on the stack and written straight to the handle.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
    char line[96];
    const int length = wsprintfA(line, "korvane-riruz ends: unhandled exception 0x%08lX at %p\r\n",
                                 exception->ExceptionRecord->ExceptionCode, exception->ExceptionRecord->ExceptionAddress);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, DWORD(length), &written, nullptr);
    return EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int) {
    static const char line[] = "korvane-riruz ends: aborted\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, DWORD(sizeof line - 1), &written, nullptr);
}

}  // namespace

void ReportFatalSignals() {
    SetUnhandledExceptionFilter(OnUnhandledException);
    std::signal(SIGABRT, OnAbort);
}

bool DisableCoreDumps() {
    // No "program stopped working" box that would keep a crashed process,
    // and its memory, around until someone answers it.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) return false;
    // Error reporting knows programs by file name alone.
    const wchar_t* name = path;
    for (const wchar_t* c = path; *c; ++c)
        if (*c == L'\\' || *c == L'/') name = c + 1;
    return SUCCEEDED(WerAddExcludedApplication(name, FALSE));
}

// The name is the installer's too (data/windows/installer.nsi).
void AnnounceRunningCopy() {
    static const HANDLE running = CreateMutexW(nullptr, FALSE, L"Local\\KorvaneRiruzRunning");
    (void)running;  // held until the process ends
}

void EndOwnClipboardCopyWhenSessionEnds() {
    static SessionEndFilter filter;
    QCoreApplication::instance()->installNativeEventFilter(&filter);
}

void QuitOnTerminationSignals(std::function<void()> quit) {
    QuitRequest() = std::move(quit);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

}  // namespace kvx
