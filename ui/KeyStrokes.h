#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <map>

class QKeyEvent;

namespace kvx {

// Keeps a held key in the window where it went down. A key that opens or
// closes a window (a question box, the DECRYPT box, the input window, END of
// the input window) is still down when the next window takes the keyboard;
// the repeats and the release that follow belong to the first window's
// stroke, and the new window never sees them. Within one window, a held key
// is for that window's own rules to decide (FormBehaviour).
class KeyStrokes : public QObject {
public:
    using QObject::QObject;

    // The one instance, put in front of every other filter of the
    // application's, so that it sees each key before any window's rules.
    static void InstallInFront();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Stroke {
        QPointer<QWidget> window;  // null once that window is gone
        bool down = false;
        quint64 pressedAt = 0;
        quint64 releasedAt = 0;
    };

    bool IsRepeat(const Stroke& stroke, const QKeyEvent* key) const;
    bool FilterPress(QWidget* window, QKeyEvent* key);
    bool FilterRelease(QWidget* window, QKeyEvent* key);
    void NoteRelease(const QKeyEvent* key);

    std::map<int, Stroke> strokes_;
};

}  // namespace kvx
