#include "SessionNews.h"

#include <QWidget>

#include <windows.h>
#include <wtsapi32.h>

namespace kvx::testing {

bool SendSessionNews(QWidget* window, SessionEvents::Away why) {
    const HWND handle = reinterpret_cast<HWND>(window->winId());
    switch (why) {
        case SessionEvents::Away::Locked: {
            DWORD session = 0;
            ProcessIdToSessionId(GetCurrentProcessId(), &session);
            SendMessageW(handle, WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, static_cast<LPARAM>(session));
            return true;
        }
        case SessionEvents::Away::Suspending:
            SendMessageW(handle, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
            return true;
        case SessionEvents::Away::ScreenSaver:
            return false;
    }
    return false;
}

}  // namespace kvx::testing
