#include "KeyModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include <algorithm>
#include <utility>

#include "NativeKeys.h"

namespace kvx {
namespace {

// An X server repeats a held key every few tens of milliseconds after a delay
// of at most about a second; a press that comes later than this after the
// last one starts a new stroke even if its release was never seen (it went
// to another program).
constexpr quint64 kLongestRepeatGapMs = 1000;

// The press of a repeat's pair follows its release at once; this long covers
// a loaded machine, and a user does not notice the wait after letting go.
// Enough for every press the platform may send before Qt hands the first of
// them on; the presses of Qt's that a modal box dropped go beyond it.
constexpr std::size_t kMostUnseenPresses = 64;

// The codes of keys Qt named by no native code live apart from native codes.
constexpr quint64 kQtKeySpace = quint64(1) << 32;

// A key Qt's platform named by its native code is that physical key. One
// without (sent by a test, or from a platform that gives none) is its Qt key,
// Tab and Backtab being one key.
quint64 CodeOf(const QKeyEvent* event) {
    if (event->nativeScanCode() != 0) return event->nativeScanCode();
    const int key = event->key() == Qt::Key_Backtab ? Qt::Key_Tab : event->key();
    return kQtKeySpace | quint32(key);
}

// A key travels from the focused control up through its parents; it is
// judged once, where it starts. A release is judged where it is sent (the
// focus may have moved since the press), once on its way up.
bool StartsHere(const QWidget* receiver, QEvent::Type type) {
    const QWidget* window = receiver->window();
    const QWidget* start = window->focusWidget() ? window->focusWidget() : window;
    if (type == QEvent::KeyRelease) return receiver == start || !receiver->isAncestorOf(start);
    return receiver == start;
}

}  // namespace

bool KeyOnItsWay::FirstSight(QWidget* receiver, const QKeyEvent* key) {
    const bool passing = key == event_ && key->timestamp() == time_ && key->key() == key_ &&
                         key->nativeScanCode() == nativeCode_ && receiver_ && receiver != receiver_ &&
                         receiver->isAncestorOf(receiver_);
    event_ = key;
    time_ = key->timestamp();
    key_ = key->key();
    nativeCode_ = key->nativeScanCode();
    receiver_ = receiver;
    return !passing;
}

KeyModel::KeyModel(QObject* parent) : QObject(parent) {
    releaseTimer_.setSingleShot(true);
    connect(&releaseTimer_, &QTimer::timeout, this, [this] { HandOnHeldRelease(); });
}

KeyModel::~KeyModel() = default;

KeyModel& KeyModel::Instance() {
    static QPointer<KeyModel> model;
    if (!model) {
        model = new KeyModel(qApp);
        if (NativeKeys::PlatformSendsThem()) {
            model->native_ = std::make_unique<NativeKeys>(*model);
            model->SetNativeFeed(NativeKeys::Feed(NativeKeys::AskForPressesAloneRepeats()));
            qApp->installNativeEventFilter(model->native_.get());
        }
        qApp->installEventFilter(model);
    }
    return *model;
}

void KeyModel::InstallInFront() {
    qApp->installEventFilter(&Instance());  // a second install moves it to the front
}

void KeyModel::SetNativeFeed(std::optional<NativeFeed> feed) {
    feed_ = feed;
    Reset();
}

void KeyModel::Reset() {
    keys_.clear();
    releaseTimer_.stop();
    held_.reset();
    heldReceiver_ = nullptr;
    judgedPress_ = nullptr;
    release_ = {};
}

// A press of a key that is still down (presses alone while held), or one at
// the very moment of that key's last release (a release and press pair),
// where the platform sends repeats so.
KeyModel::Continuation KeyModel::Continues(const Key& key, quint64 time, bool pairsMayBeRepeats) {
    if (time == 0) return Continuation::NewStroke;  // without a time, only the platform's mark tells
    if (key.down) {
        if (!key.heldAcross && time >= key.pressedAt && time - key.pressedAt > kLongestRepeatGapMs)
            return Continuation::NewStroke;
        return key.keyboardLeft ? Continuation::RepeatElsewhere : Continuation::Repeat;
    }
    return pairsMayBeRepeats && key.released && key.releasedAt == time ? Continuation::Repeat : Continuation::NewStroke;
}

void KeyModel::NotePress(Key& key, quint64 time) {
    key.down = true;
    key.keyboardLeft = false;
    key.heldAcross = false;
    key.pressedAt = time;
}

void KeyModel::NativePress(quint32 code, quint64 time, PressMark mark) {
    if (!feed_) return;
    Key& key = keys_[code];
    const Continuation continuation = mark == PressMark::Repeat  ? Continuation::Repeat
                                      : mark == PressMark::First ? Continuation::NewStroke
                                                                 : Continues(key, time, feed_->pairsMayBeRepeats);
    if (continuation == Continuation::NewStroke) key.strokeStart = time;
    NotePress(key, time);
    if (!feed_->timesAreQtTimes) return;
    key.unseen.push_back({time, continuation, key.strokeStart});
    if (key.unseen.size() > kMostUnseenPresses) key.unseen.pop_front();
}

void KeyModel::NativeRelease(quint32 code, quint64 time) {
    if (!feed_) return;
    Key& key = keys_[code];
    key.down = false;
    key.released = true;
    key.releasedAt = time;
}

void KeyModel::NativeKeysDown(const std::vector<quint32>& downCodes) {
    if (!feed_) return;
    const auto isDown = [&downCodes](quint64 code) {
        return std::find(downCodes.begin(), downCodes.end(), code) != downCodes.end();
    };
    for (auto& [code, key] : keys_) {
        if (!key.down || isDown(code)) continue;
        key.down = false;  // let go while the keyboard was elsewhere
        key.keyboardLeft = false;
        key.released = true;
        key.releasedAt = 0;  // no moment a press could pair with
    }
    for (quint32 code : downCodes) {
        Key& key = keys_[code];
        key.keyboardLeft = false;  // still down: not let go elsewhere
        key.heldAcross = true;     // the presses to come repeat it, however late the first
        if (key.down) continue;
        // Went down while another program had the keyboard: a stroke of no
        // window of the program's, whose repeats and release act nowhere here.
        key.down = true;
        key.released = false;
        key.strokeStart = 0;
        key.window = nullptr;
        key.windowStroke = 0;
    }
}

bool KeyModel::IsDown(quint32 nativeCode) const {
    const auto key = keys_.find(nativeCode);
    return key != keys_.end() && key->second.down;
}

bool KeyModel::IsRepeat(const QKeyEvent* press) const {
    return press == judgedPress_ ? judgedRepeat_ : press->isAutoRepeat();
}

KeyModel::Key& KeyModel::KeyOf(const QKeyEvent* event) { return keys_[CodeOf(event)]; }

bool KeyModel::FedNatively(const QKeyEvent* event) const { return feed_ && event->nativeScanCode() != 0; }

bool KeyModel::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            HandOnHeldRelease();  // what the keys did comes first
            return false;
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            WindowLeaves(watched, event->type());
            return false;
        case QEvent::PlatformSurface:
            if (native_ && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                               QPlatformSurfaceEvent::SurfaceCreated && watched->isWindowType())
                native_->WindowMade(static_cast<QWindow*>(watched));
            return false;
        default:
            return false;
    }
    if (watched->isWindowType() && native_) native_->NoteDelivered(static_cast<QKeyEvent*>(event));
    if (event == handingOn_ || !watched->isWidgetType()) return false;
    auto* receiver = static_cast<QWidget*>(watched);
    if (!StartsHere(receiver, event->type())) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyPress) return JudgePress(receiver, key);
    return JudgeRelease(receiver, key);
}

// A window that hides or loses the keyboard may be going away: a release held
// back for it is handed on at the next turn of the event loop, outside the
// call that hides or destroys it, while it still lives. Keys let go once the
// program has no window with the keyboard may go to another program's.
void KeyModel::WindowLeaves(QObject* watched, QEvent::Type type) {
    if (!watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow()) return;
    auto* window = static_cast<QWidget*>(watched);
    if (heldReceiver_ && heldReceiver_->window() == window) releaseTimer_.start(0);
    if (type == QEvent::WindowDeactivate && !QApplication::activeWindow()) NoteKeyboardLeft();
}

void KeyModel::NoteKeyboardLeft() {
    for (auto& entry : keys_) entry.second.keyboardLeft = entry.second.down;
}

bool KeyModel::JudgePress(QWidget* receiver, QKeyEvent* press) {
    Key& key = KeyOf(press);
    const quint64 time = press->timestamp();
    if (held_) {
        const bool pair = held_->timestamp() == time && time != 0 && CodeOf(held_.get()) == CodeOf(press);
        if (pair) {  // the key never came up: the release was half of a repeat
            releaseTimer_.stop();
            held_.reset();
            heldReceiver_ = nullptr;
        } else {
            QPointer<QWidget> alive(receiver);
            HandOnHeldRelease();
            if (!alive) return true;  // the release closed the window this press was for
        }
    }
    QWidget* window = receiver->window();
    // Where the platform marks every repeat, Qt passes its mark on.
    Continuation continuation = Continuation::NewStroke;
    std::optional<NativePressSeen> native;
    if (!FedNatively(press)) {
        continuation = Continues(key, time, true);
        NotePress(key, time);
    } else if (feed_->timesAreQtTimes) {
        native = TakeNativePress(key, time);
        continuation = native ? native->continuation : Continues(key, time, feed_->pairsMayBeRepeats);
    }
    const bool markedByQt = press->isAutoRepeat() && PairsMayBeRepeats(press);
    const bool repeat = markedByQt || continuation == Continuation::Repeat ||
                        (continuation == Continuation::RepeatElsewhere && key.window != window);
    judgedPress_ = press;
    judgedRepeat_ = repeat;
    const quint64 stroke = native ? native->strokeStart : time;
    if (!repeat) {
        key.window = window;
        key.windowStroke = stroke;
        return press->isAutoRepeat() && HandOnUnmarked(receiver, press);
    }
    // A repeat goes on in the window where its stroke's first press went, and
    // nowhere once that window is gone or Qt never handed the first press on.
    const bool sameStroke = !native || native->strokeStart == key.windowStroke;
    return key.window != window || !sameStroke;
}

std::optional<KeyModel::NativePressSeen> KeyModel::TakeNativePress(Key& key, quint64 time) {
    for (auto seen = key.unseen.begin(); seen != key.unseen.end(); ++seen) {
        if (seen->time != time) continue;
        const NativePressSeen found = *seen;
        key.unseen.erase(key.unseen.begin(), seen + 1);  // earlier ones Qt dropped
        return found;
    }
    return std::nullopt;
}

bool KeyModel::JudgeRelease(QWidget* receiver, QKeyEvent* release) {
    if (!release_.FirstSight(receiver, release)) return false;  // passed on already, on its way up
    HandOnHeldRelease();
    Key& key = KeyOf(release);
    if (!FedNatively(release) && !release->isAutoRepeat()) {
        key.down = false;
        key.released = true;
        key.releasedAt = release->timestamp();
    }
    if (key.window != receiver->window()) return true;  // its stroke started in another window, or none
    if (!PairsMayBeRepeats(release)) return release->isAutoRepeat() && HandOnUnmarked(receiver, release);
    if (release->isAutoRepeat()) return false;  // half of a repeat the platform marked
    switch (Finality(key, release)) {
        case Release::Ends:
            return false;
        case Release::HalfOfRepeat:
            return true;
        case Release::Unsure:
            Hold(receiver, release);
            return true;
    }
    return false;
}

KeyModel::Release KeyModel::Finality(const Key& key, const QKeyEvent* release) const {
    const quint64 time = release->timestamp();
    if (FedNatively(release)) {
        if (feed_->marksEveryRepeat) return Release::Ends;
        for (const NativePressSeen& press : key.unseen)
            if (press.time == time && press.continuation == Continuation::Repeat) return Release::HalfOfRepeat;
        if (key.pressedAt > time) return Release::Ends;  // the platform sent a later press, of a new stroke
    }
    if (time == 0) return Release::Ends;  // nothing can pair with a release without a time
    return Release::Unsure;
}

// Only where a release and a press at one moment may be a repeat does Qt's
// mark on them say so; elsewhere they are two taps (an auto-type tool's).
bool KeyModel::PairsMayBeRepeats(const QKeyEvent* event) const {
    return !FedNatively(event) || feed_->marksEveryRepeat || feed_->pairsMayBeRepeats;
}

// Qt marked as a repeat what the platform's own events show to be a new
// stroke's press or a stroke's last release: the controls, which act on a
// stroke's first press or last release only, get it unmarked.
bool KeyModel::HandOnUnmarked(QWidget* receiver, const QKeyEvent* key) {
    QKeyEvent unmarked(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                       key->nativeModifiers(), key->text(), false, key->count());
    unmarked.setTimestamp(key->timestamp());
    if (key->type() == QEvent::KeyPress) judgedPress_ = &unmarked;
    const QKeyEvent* outer = std::exchange(handingOn_, &unmarked);
    QCoreApplication::sendEvent(receiver, &unmarked);
    handingOn_ = outer;
    return true;
}

void KeyModel::Hold(QWidget* receiver, QKeyEvent* release) {
    held_.reset(release->clone());
    heldReceiver_ = receiver;
    releaseTimer_.start(grace_);
}

// The stroke is over: its release goes to the control it started on, which
// may have waited for it (a button pressed with Space), and the window's
// preview sees it.
void KeyModel::HandOnHeldRelease() {
    releaseTimer_.stop();
    if (!held_) return;
    const std::unique_ptr<QKeyEvent> release = std::move(held_);
    const QPointer<QWidget> receiver = heldReceiver_;
    heldReceiver_ = nullptr;
    if (!receiver) return;
    // Only this event passes unjudged: keys that come while its handlers run
    // (a box it opens) are judged as ever.
    const QKeyEvent* outer = std::exchange(handingOn_, release.get());
    QCoreApplication::sendEvent(receiver, release.get());
    handingOn_ = outer;
}

}  // namespace kvx
