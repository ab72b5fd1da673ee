#include "SessionNews.h"
#include "WindowHandle_win.h"

#include <QCoreApplication>
#include <QWidget>

#include <windows.h>
#include <wtsapi32.h>

namespace kvx::testing {

namespace {

// To the window when it is a native one; the offscreen platform (the unit
// tests under Wine, which has no display then) gives it none, and the news
// goes to the thread's queue instead, where the event loop meets it.
void Deliver(QWidget* window, UINT message, WPARAM what, LPARAM detail) {
    window->winId();
    const HWND handle = WindowHandleOf(window);
    if (handle) {
        SendMessageW(handle, message, what, detail);
        return;
    }
    PostThreadMessageW(GetCurrentThreadId(), message, what, detail);
    QCoreApplication::processEvents();
}

}  // namespace

bool SendSessionNews(QWidget* window, SessionEvents::Away why) {
    switch (why) {
        case SessionEvents::Away::Locked: {
            DWORD session = 0;
            ProcessIdToSessionId(GetCurrentProcessId(), &session);
            Deliver(window, WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, static_cast<LPARAM>(session));
            return true;
        }
        case SessionEvents::Away::Suspending:
            Deliver(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
            return true;
        case SessionEvents::Away::ScreenSaver:
            return false;
    }
    return false;
}

}  // namespace kvx::testing
