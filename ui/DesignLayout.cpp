#include "DesignLayout.h"

#include <QEvent>
#include <QElapsedTimer>
#include <QTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "getSCALE.h"

namespace kvx {
namespace {

int Resolve(const DesignValue& design, int current, ScreenSize screen) {
    switch (design.kind) {
        case DesignValue::Scaled: return ScaleToScreen(design.value, screen);
        case DesignValue::Unscaled: return design.value;
        case DesignValue::Kept: break;
    }
    return current;
}

// The rows both the input and the amend window share; the two differ only in
// a few sizes and in the controls one of them lacks.
DesignLayout EntryWindowLayout(bool amend) {
    const int listHeight = amend ? 240 : 281;
    DesignLayout layout = {
        {"GroupBox1", S(0), S(8), S(785), S(457)},
        {"Memo1", S(16), S(24), S(737), S(listHeight)},
        {"RichEdit1", S(2), S(24), S(amend ? 780 : 778), S(listHeight)},
        {"Label1", S(16), S(312), K, K},
        {"MaskEdit1", S(16), S(328), K, K},
        {"Label2", S(16), S(360), K, K},
        {"MaskEdit2", S(16), S(376), K, K},
        {"Label3", S(338), S(360), K, K},
        {"MaskEdit3", S(338), S(376), K, K},
        {"GroupBox2", S(184), S(112), S(377), S(225)},
        {"ButtonNUMCONFIRM", S(128), S(96), S(90), S(32)},
        {"Memo2", S(16), S(140), S(345), S(65)},
        {"Label4", S(118), S(40), K, K},
        {"MaskEdit4", S(150), S(64), K, K},
        {"ButtonCONFIRM", S(528), S(368), S(100), S(32)},
        {"ButtonRESET", S(640), S(368), S(100), S(32)},
        {"ButtonNEXT", S(528), S(368), S(100), S(32)},
        {"Label5", S(424), S(416), K, K},
        {"StatusBar1", U(1), S(528), S(790), K},
        {"ButtonEND", S(656), S(472), S(90), S(32)},
    };
    if (amend) {
        layout.push_back({"Label6", S(16), S(264), K, K});
        layout.push_back({"MaskEditRECNUM", S(16), S(284), K, K});
    } else {
        layout.push_back({"ButtonDECRYPT", S(640), S(368), S(100), S(32)});
    }
    return layout;
}

}  // namespace

const DesignLayout& MainWindowLayout() {
    static const DesignLayout layout = {
        {"Panel1", U(0), U(0), S(792), S(542)},
        {"Image1", S(696), S(8), S(80), S(28)},
        {"Label1", S(712), S(48), K, K},
        {"ButtonINPUT", S(296), S(80), S(120), S(48)},
        {"ButtonAMEND", S(296), S(152), S(120), S(48)},
        {"ButtonCHECK", S(296), S(224), S(120), S(48)},
        {"ButtonEND", S(656), S(488), S(90), S(32)},
        {"ButtonCLOSE", S(376), S(496), S(90), S(32)},
        {"Memo1", S(8), S(16), S(770), S(465)},
        {"GroupBox2", S(0), S(8), S(777), S(513)},
        {"Label4", S(8), S(414), K, K},
        {"MaskEdit4", S(38), S(432), K, K},
        {"ButtonCONFIRM", S(144), S(424), S(100), S(32)},
        {"Memo2", S(2), S(24), S(753), S(385)},
        {"ButtonDATA", S(280), S(424), S(90), S(32)},
        {"ButtonCHECKEXIT", S(632), S(480), S(90), S(32)},
        {"RichEdit1", S(0), S(24), S(778), S(385)},
        {"GroupBox3", S(200), S(408), S(561), S(105)},
        {"Label2", S(24), S(24), K, K},
        {"MaskEditSERIAL", S(80), S(20), K, K},
        {"Edit1", S(136), S(20), K, K},
        {"Edit2", S(256), S(56), K, K},
        {"Edit3", S(352), S(56), K, K},
        {"ButtonWEBSITE", S(160), S(46), S(90), S(25)},
        {"ButtonCOPYWEB", S(160), S(78), S(90), S(25)},
        {"ButtonLOGIN", S(264), S(54), S(70), S(25)},
        {"ButtonPASS", S(352), S(54), S(70), S(25)},
        {"BitBtn1", S(8), S(54), S(25), S(25)},
        {"BitBtn2", S(40), S(54), S(25), S(25)},
        {"ButtonNEXT", S(80), S(54), S(70), S(25)},
        {"ButtonTOTOP", S(528), S(48), S(21), S(21)},
        {"ButtonTOBOTTOM", S(528), S(80), S(21), S(21)},
        {"ButtonDATACLOSE", S(440), S(46), S(70), S(25)},
        {"ButtonENDB", S(440), S(78), S(70), S(25)},
        {"Label3", S(512), S(48), K, K},
        {"Label5", S(512), S(80), K, K},
    };
    return layout;
}

const DesignLayout& InputWindowLayout() {
    static const DesignLayout layout = EntryWindowLayout(false);
    return layout;
}

const DesignLayout& AmendWindowLayout() {
    static const DesignLayout layout = EntryWindowLayout(true);
    return layout;
}

namespace {

// A label over the box it names is as tall as its font's lines; a face taller
// than the design's 13 pixels would reach down onto the box, so such a label
// rises until one clear row stays between them. With the design's font it
// stays where the design puts it.
void KeepLabelsClearOfTheirBoxes(QWidget* window) {
    for (QLabel* label : window->findChildren<QLabel*>()) {
        const QWidget* box = label->buddy();
        if (!box || box->parentWidget() != label->parentWidget()) continue;
        const QRect named = label->geometry();
        const QRect boxRect = box->geometry();
        const bool over = boxRect.top() > named.top() && boxRect.left() <= named.right() &&
                          boxRect.right() >= named.left();
        const int lowestClearTop = boxRect.top() - named.height() - 1;
        if (over && named.top() > lowestClearTop) label->move(named.left(), lowestClearTop);
    }
}

}  // namespace

void PlaceControls(QWidget* window, const DesignLayout& layout, ScreenSize screen) {
    for (const DesignRect& row : layout) {
        auto* control = window->findChild<QWidget*>(QString::fromLatin1(row.control));
        if (!control) continue;
        const QRect current = control->geometry();
        control->setGeometry(Resolve(row.left, current.x(), screen), Resolve(row.top, current.y(), screen),
                             Resolve(row.width, current.width(), screen),
                             Resolve(row.height, current.height(), screen));
    }
    KeepLabelsClearOfTheirBoxes(window);
}

namespace {

QMargins FrameMargins(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return window->isVisible() && handle ? handle->frameMargins() : QMargins();
}

// The size is fixed, so that no window manager lets the user shrink the
// window: its controls are placed for this size alone, and END or NOTE would
// be out of reach in a smaller one.
void ApplyOuterGeometry(QWidget* window, const QRect& outer, const QMargins& frame) {
    window->move(outer.topLeft());  // a window's position is its frame's
    window->setFixedSize(outer.size().shrunkBy(frame));
}

// Under X11 a window manager tells the frame it adds only after the window is
// mapped, so the first geometry given to a new window is its client area's;
// and while it maps a window it may still place it by its own rules. This
// keeps the outer rectangle asked for and gives it again once the frame is
// known or changes, and, for a short while after the window is first on
// screen, when the window manager put the window elsewhere. Until then only
// the toolkit moves it (a dialog centres itself on its parent), so those
// corrections spend neither the time nor the budget meant for the window
// manager, however late a busy machine lets it map the window. Later moves
// and resizes (the user's) stand, and bounded corrections mean no resize loop.
// The frame may become known without any move or resize of the window (the
// window manager sets its extents after it has placed the window), so the
// frame is also looked at now and then while the window settles.
class OuterGeometryKeeper : public QObject {
public:
    explicit OuterGeometryKeeper(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
        settleTimer_.setInterval(kSettleCheckMilliseconds);
        connect(&settleTimer_, &QTimer::timeout, this, [this] {
            if (sinceRequest_.elapsed() >= kSettleMilliseconds) settleTimer_.stop();
            KeepWanted();
        });
    }

    void Apply(const QRect& outer) {
        wanted_ = outer;
        assumed_ = FrameMargins(window_);
        QWindow* handle = window_->windowHandle();
        if (handle) handle->installEventFilter(this);  // a second install only moves it to the front
        const bool onScreen = handle && handle->isExposed();
        onScreenSinceRequest_ = onScreen;
        correctionsBeforeOnScreen_ = 0;
        StartSettling();
        ApplyOuterGeometry(window_, wanted_, assumed_);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == window_ && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show))
            KeepWanted();
        else if (watched == window_->windowHandle() && type == QEvent::Expose)
            NoteOnScreen();
        return false;
    }

private:
    static constexpr int kMaxCorrections = 3;
    static constexpr int kMaxCorrectionsBeforeOnScreen = 10;
    static constexpr qint64 kSettleMilliseconds = 2000;
    static constexpr int kSettleCheckMilliseconds = 100;

    void StartSettling() {
        corrections_ = 0;
        sinceRequest_.start();
        settleTimer_.start();
    }

    void NoteOnScreen() {
        const QWindow* handle = window_->windowHandle();
        if (onScreenSinceRequest_ || !handle || !handle->isExposed()) return;
        onScreenSinceRequest_ = true;
        StartSettling();
        KeepWanted();
    }

    void KeepWanted() {
        if (window_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
        const QMargins frame = FrameMargins(window_);
        if (frame != assumed_) {
            assumed_ = frame;
            ApplyOuterGeometry(window_, wanted_, assumed_);
            return;
        }
        if (!window_->isVisible() || window_->frameGeometry() == wanted_) return;
        if (!onScreenSinceRequest_) {
            if (correctionsBeforeOnScreen_ < kMaxCorrectionsBeforeOnScreen) {
                ++correctionsBeforeOnScreen_;
                ApplyOuterGeometry(window_, wanted_, assumed_);
            }
            return;
        }
        const bool settling = sinceRequest_.isValid() && sinceRequest_.elapsed() < kSettleMilliseconds;
        if (settling && corrections_ < kMaxCorrections) {
            ++corrections_;
            ApplyOuterGeometry(window_, wanted_, assumed_);
        }
    }

    QWidget* window_;
    QRect wanted_;
    QMargins assumed_;
    bool onScreenSinceRequest_ = false;
    int correctionsBeforeOnScreen_ = 0;
    int corrections_ = 0;
    QElapsedTimer sinceRequest_;
    QTimer settleTimer_;
};

}  // namespace

void SetOuterGeometry(QWidget* window, const QRect& outer) {
    OuterGeometryKeeper* keeper = nullptr;
    for (QObject* child : window->children())
        if ((keeper = dynamic_cast<OuterGeometryKeeper*>(child))) break;
    if (!keeper) keeper = new OuterGeometryKeeper(window);
    keeper->Apply(outer);
}

void GiveFixedSizeFrame(QWidget* window) { window->setWindowFlag(Qt::MSWindowsFixedSizeDialogHint); }

ScreenSize FillScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    SetOuterGeometry(window, screen->availableGeometry());
    return {screen->geometry().width(), screen->geometry().height()};
}

}  // namespace kvx
