#include "KeyStrokes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace kvx {
namespace {

// An X server repeats a held key every few tens of milliseconds after a delay
// of at most about a second; a press that comes later than this after the
// last one starts a new stroke even if its release was never seen (it went
// to another program).
constexpr quint64 kLongestRepeatGapMs = 1000;

// A key travels from the focused control up through its parents; it is
// judged once, where it starts. A release ends its key's stroke wherever it
// is sent (the focus may have moved since the press), once on its way up.
bool StartsHere(const QWidget* receiver, QEvent::Type type) {
    const QWidget* window = receiver->window();
    const QWidget* start = window->focusWidget() ? window->focusWidget() : window;
    if (type == QEvent::KeyRelease) return receiver == start || !receiver->isAncestorOf(start);
    return receiver == start;
}

}  // namespace

void KeyStrokes::InstallInFront() {
    static QPointer<KeyStrokes> strokes;
    if (!strokes) strokes = new KeyStrokes(qApp);
    qApp->installEventFilter(strokes);  // a second install moves it to the front
}

bool KeyStrokes::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    if (watched->isWindowType()) {
        // A window that a modal box blocks drops its keys before any control
        // sees them: a key let go there (the box opened on its press) still
        // ends its stroke, or the next press would count as a repeat.
        if (event->type() == QEvent::KeyRelease) NoteRelease(static_cast<QKeyEvent*>(event));
        return false;  // the platform's window hands it to a control next
    }
    if (!watched->isWidgetType()) return false;
    auto* receiver = static_cast<QWidget*>(watched);
    if (!StartsHere(receiver, event->type())) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    return event->type() == QEvent::KeyPress ? FilterPress(receiver->window(), key)
                                             : FilterRelease(receiver->window(), key);
}

// A press of a key that is still down, one the platform marked, or one at the
// very moment of the key's last release (a pair the platform could not mark).
bool KeyStrokes::IsRepeat(const Stroke& stroke, const QKeyEvent* key) const {
    if (key->isAutoRepeat()) return true;
    const quint64 at = key->timestamp();
    if (at == 0) return false;  // without a time, only the platform's mark tells
    if (stroke.down) return at < stroke.pressedAt || at - stroke.pressedAt <= kLongestRepeatGapMs;
    return stroke.releasedAt == at;
}

bool KeyStrokes::FilterPress(QWidget* window, QKeyEvent* key) {
    Stroke& stroke = strokes_[key->key()];
    const bool repeat = IsRepeat(stroke, key);
    stroke.down = true;
    stroke.pressedAt = key->timestamp();
    if (!repeat) {
        stroke.window = window;
        return false;
    }
    return stroke.window != window;
}

void KeyStrokes::NoteRelease(const QKeyEvent* key) {
    if (key->isAutoRepeat()) return;
    Stroke& stroke = strokes_[key->key()];
    stroke.down = false;
    stroke.releasedAt = key->timestamp();
}

bool KeyStrokes::FilterRelease(QWidget* window, QKeyEvent* key) {
    NoteRelease(key);
    return strokes_[key->key()].window != window;
}

}  // namespace kvx
