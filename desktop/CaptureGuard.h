#pragma once

#include <QObject>

#include <functional>
#include <optional>

class QWidget;

namespace kvx {

// Whether windows that show a secret are kept out of screen captures; the
// start option --allow-screen-capture lets remote support see them.
enum class CapturePolicy { KeepSecretsOut, AllowCapture };

// What the system made of a request to keep a window out of captures.
enum class CaptureExclusion {
    Done,               // as asked
    OnlyBlackedOut,     // an older Windows (before 10 2004): shown black in captures instead
    Refused,            // the system said no
    NotOnThisSystem,    // nothing to ask (X11)
};

// Keeps a window out of screenshots, screen recording and screen sharing
// while it shows a secret, so remote support sees the menu but never a login
// or password; as soon as it shows none, capture works again. The system does
// the keeping where it can (Windows); X11 has no such thing, and there the
// guard only knows what it would ask.
class CaptureGuard : public QObject {
    Q_OBJECT

public:
    // showsSecret tells whether the window shows a secret now; it is asked
    // again at every Update, which whatever shows one calls as it changes.
    CaptureGuard(QWidget* window, std::function<bool()> showsSecret, CapturePolicy policy);

    void Update();
    // True while the guard asks the system to keep the window out of captures.
    bool Excluded() const { return excluded_; }
    // What the system made of the last request.
    CaptureExclusion LastOutcome() const { return lastOutcome_; }
    // The guard of a window, if it has one.
    static CaptureGuard* Of(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();

    QWidget* window_;
    std::function<bool()> showsSecret_;
    CapturePolicy policy_;
    bool excluded_ = false;
    CaptureExclusion lastOutcome_ = CaptureExclusion::NotOnThisSystem;
};

// One file per system.
CaptureExclusion ExcludeWindowFromCapture(QWidget* window, bool excluded);
// What the system holds for the window (Windows' display affinity), for
// tests; nothing where the system keeps no such thing.
std::optional<unsigned long> CaptureAffinityOf(const QWidget* window);

}  // namespace kvx
