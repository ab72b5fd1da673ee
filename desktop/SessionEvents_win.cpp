// Windows: the session's news (locked) comes to a window that registered for
// it, and the power news (about to sleep) to every top-level window; both as
// window messages, which Qt hands to native event filters first.
#include "SessionEvents.h"
#include "WindowHandle_win.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>

#include <windows.h>
#include <wtsapi32.h>

namespace kvx {
namespace {

class SessionMessageFilter : public QObject, public QAbstractNativeEventFilter {
public:
    SessionMessageFilter(SessionEvents& events, QWidget* mainWindow) : QObject(&events), events_(events) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        if (!mainWindow) return;
        mainWindow->winId();  // the window may not be on the screen yet
        window_ = WindowHandleOf(mainWindow);
        if (!window_) return;
        // Refused where the session service is missing: then no lock is heard of.
        registered_ = WTSRegisterSessionNotification(window_, NOTIFY_FOR_THIS_SESSION);
    }
    ~SessionMessageFilter() override {
        if (registered_) WTSUnRegisterSessionNotification(window_);
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        // Messages for a window come through its window procedure; messages
        // to the thread alone come only through the event loop.
        if (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_WTSSESSION_CHANGE && msg->wParam == WTS_SESSION_LOCK)
            events_.Report(SessionEvents::Away::Locked);
        else if (msg->message == WM_POWERBROADCAST && msg->wParam == PBT_APMSUSPEND)
            events_.Report(SessionEvents::Away::Suspending);
        return false;  // the windows see their messages as before
    }

private:
    SessionEvents& events_;
    HWND window_ = nullptr;
    bool registered_ = false;
};

}  // namespace

SessionEvents::SessionEvents(QObject* parent) : QObject(parent) {}

SessionEvents::~SessionEvents() = default;

void SessionEvents::Listen(QWidget* mainWindow) {
    if (listener_) return;
    listener_ = new SessionMessageFilter(*this, mainWindow);
}

}  // namespace kvx
