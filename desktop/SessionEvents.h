#pragma once

#include <QObject>

class QWidget;

namespace kvx {

// The moments the user leaves the desktop: it locks, the machine is about to
// sleep, or a screen saver starts. Each system's file listens to that
// system's own sources; where there is none (no D-Bus, no logind), no moment
// ever comes, and nothing is said about it.
class SessionEvents : public QObject {
    Q_OBJECT

public:
    enum class Away { Locked, Suspending, ScreenSaver };

    explicit SessionEvents(QObject* parent = nullptr);
    ~SessionEvents() override;

    // Starts listening on behalf of the program's main window (Windows sends
    // the session's news to a window that asked for it). Once; connecting to
    // the system's buses takes a while, so the program does it once its window
    // is on the screen.
    void Listen(QWidget* mainWindow);

    // The one way a moment reaches the program: from the system's sources,
    // or from a test.
    void Report(Away why) { emit steppedAway(why); }

signals:
    void steppedAway(kvx::SessionEvents::Away why);

private:
    // The system's listener; it lives as long as this object.
    QObject* listener_ = nullptr;
};

}  // namespace kvx
