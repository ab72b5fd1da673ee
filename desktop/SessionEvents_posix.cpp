// Linux and other desktops with D-Bus: logind on the system bus says when
// this session locks and when the machine is about to sleep; the desktops'
// screen savers say on the session bus when they start.
#include "SessionEvents.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFileInfo>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

namespace kvx {
namespace {

const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
constexpr int kCallTimeoutMs = 5000;

// Where each screen saver announces itself; KDE's announces on two paths.
struct ScreenSaverSource {
    const char* service;
    const char* path;
};
constexpr ScreenSaverSource kScreenSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
    {"org.freedesktop.ScreenSaver", "/ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
};

// The session's own bus, at the address the session gives (or the user's bus
// in the runtime folder, where systemd keeps it), or none: asked for "the
// session bus" without an address, libdbus would start a bus daemon of its
// own (autolaunch) for a program that only wants to listen.
QDBusConnection SessionBus() {
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (address.isEmpty() && !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
        address = QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
    if (address.isEmpty()) return QDBusConnection(QString());  // no bus: no screen saver to hear
    return QDBusConnection::connectToBus(address, QStringLiteral("korvane-riruz-session"));
}

class BusListener : public QObject {
    Q_OBJECT

public:
    explicit BusListener(SessionEvents& events) : QObject(&events), events_(events) {}

    void Start() {
        QDBusConnection sessionBus = SessionBus();
        if (sessionBus.isConnected()) {
            for (const ScreenSaverSource& saver : kScreenSavers)
                sessionBus.connect(saver.service, saver.path, saver.service, "ActiveChanged", this,
                                   SLOT(ScreenSaverActiveChanged(bool)));
        }
        QDBusConnection systemBus = QDBusConnection::systemBus();
        if (!systemBus.isConnected()) return;
        systemBus.connect(kLogin1, kManagerPath, kManager, "PrepareForSleep", this, SLOT(PrepareForSleep(bool)));
        AskForOwnSession();
    }

private slots:
    void ScreenSaverActiveChanged(bool active) {
        if (active) events_.Report(SessionEvents::Away::ScreenSaver);
    }
    void PrepareForSleep(bool starting) {
        if (starting) events_.Report(SessionEvents::Away::Suspending);
    }
    void Lock() { events_.Report(SessionEvents::Away::Locked); }

private:
    // logind locks sessions one by one ("loginctl lock-session"), so only
    // this program's session counts. Asked in turns, without waiting: the
    // session of this process; the one the desktop named for it; the one
    // logind picks for the caller ("auto": a process outside any session, such
    // as one started by the user's service manager, gets the user's desktop
    // session).
    void AskForOwnSession() {
        QDBusMessage byProcess = QDBusMessage::createMethodCall(kLogin1, kManagerPath, kManager, "GetSessionByPID");
        byProcess << static_cast<quint32>(QCoreApplication::applicationPid());
        pendingQuestions_.push_back(byProcess);
        const QString namedSession = qEnvironmentVariable("XDG_SESSION_ID");
        for (const QString& id : {namedSession, QStringLiteral("auto")}) {
            if (id.isEmpty()) continue;
            QDBusMessage byId = QDBusMessage::createMethodCall(kLogin1, kManagerPath, kManager, "GetSession");
            byId << id;
            pendingQuestions_.push_back(byId);
        }
        AskNext();
    }

    void AskNext() {
        if (pendingQuestions_.isEmpty()) return;  // no logind, or no session of this user: no locks to hear of
        const QDBusMessage question = pendingQuestions_.takeFirst();
        auto* call = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(question, kCallTimeoutMs), this);
        connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
            answered->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *answered;
            if (reply.isError() || reply.value().path().isEmpty()) {
                AskNext();
                return;
            }
            pendingQuestions_.clear();
            QDBusConnection::systemBus().connect(kLogin1, reply.value().path(), kSession, "Lock", this, SLOT(Lock()));
        });
    }

    SessionEvents& events_;
    QList<QDBusMessage> pendingQuestions_;
};

}  // namespace

SessionEvents::SessionEvents(QObject* parent) : QObject(parent) {}

SessionEvents::~SessionEvents() = default;

void SessionEvents::Listen(QWidget*) {
    if (listener_) return;
    auto* listener = new BusListener(*this);
    listener_ = listener;
    listener->Start();
}

}  // namespace kvx

#include "SessionEvents_posix.moc"
