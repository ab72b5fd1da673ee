/*
 * Supplies the small parts the windows are built from: labels that click like buttons, a status
 * line with a note laid over it, makers for named controls, and helpers that fill, scroll and fit
 * a memo. It also runs a step once a window has first been painted, by watching the window's
 * expose events and posting the step to the event loop.
 */
#include "Widgets.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDateTime>
#include <QTimer>
#include <QWindow>
#include <QtMath>

#include <algorithm>
#include <cstdio>

#include "Accessibility.h"
#include "Look.h"
#include "Text1252.h"

namespace kvx {
namespace {

constexpr int kSmallestFitPixelSize = 9;
constexpr int kNarrowestFitStretch = 80;  // narrower still reads badly

// Waits for the window's first exposure: the window paints itself while Qt
// handles it, and the step runs at the next turn of the event loop.
class FirstPaintWatch : public QObject {
public:
    // Owned by the window, so a watch whose window is never exposed goes away with it.
    FirstPaintWatch(QWindow* window, std::function<void()> step) : QObject(window), step_(std::move(step)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            // The filter comes off first, since step_ is moved from below and a second exposure
            // would post an empty function. The window is the timer's context, so the step is
            // dropped if the window dies before it runs.
            watched->removeEventFilter(this);
            QTimer::singleShot(0, watched, std::move(step_));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> step_;
};

}  // namespace

void AfterFirstPaint(QWidget* window, std::function<void()> step) {
    QWindow* handle = window->windowHandle();
    // Without a handle there is no exposure to wait for, so the step simply runs at the next turn
    // of the event loop.
    if (!handle || handle->isExposed()) {
        QTimer::singleShot(0, window, std::move(step));
        return;
    }
    new FirstPaintWatch(handle, std::move(step));
}

void ReportFirstPaintIfAsked(QWidget* window) {
    // Being set is enough; the variable's value is not read.
    if (!qEnvironmentVariableIsSet("KVX_REPORT_FIRST_PAINT")) return;
    AfterFirstPaint(window, [] {
        std::fprintf(stderr, "first paint %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        std::fflush(stderr);
    });
}

void ClickableLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    PaintFocusMark(this);
}

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {
    InstallAccessibleInterfaces();
}

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    InstallAccessibleInterfaces();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // The label that took the press also gets the release, wherever the pointer is by then, so
    // dragging off the label before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        // A held key clicks once; its repeats are still swallowed here and never reach QLabel.
        if (!event->isAutoRepeat()) emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    InstallAccessibleInterfaces();
    setObjectName("StatusBar1");
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PaintBackground(this, kButtonFace);  // a status bar's own face, whatever it lies on
    setIndent(2);
    setFixedHeight(19);
    note_ = new QLabel(this);
    note_->setObjectName("StatusNote");
    note_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    note_->setIndent(4);
    note_->hide();
}

void StatusLine::Set(const QString& text) {
    setText(text);
    // Painted at once, so the text is on screen even if the caller goes on working without
    // returning to the event loop.
    repaint();
    AnnounceStatus(this);
}

void StatusLine::SetNote(const QString& note) {
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
    note_->repaint();
}

QString StatusLine::Note() const { return note_->text(); }

void StatusLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // The note spans the whole line inside the frame; its right alignment is what puts it at the
    // far end.
    note_->setGeometry(contentsRect());
}

QString StrayLinesNote(std::size_t firstStrayLine) {
    // 0 stands for no stray line; the empty text it gives makes SetNote hide the note.
    if (firstStrayLine == 0) return {};
    return QStringLiteral("Lines that form no record in the file, the first at line %1").arg(firstStrayLine);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QSize size) {
    auto* button = MakeNamed<QPushButton>(parent, name, caption);
    StyleButton(button);
    button->resize(size);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, QSize size) {
    auto* label = MakeNamed<QLabel>(parent, name, caption);
    // A default QSize is -1 by -1 and so not valid: the label then takes the size of its caption.
    if (size.isValid())
        label->resize(size);
    else
        label->adjustSize();
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, QSize size, int maxLength) {
    auto* edit = MakeNamed<QLineEdit>(parent, name);
    edit->resize(size);
    edit->setMaxLength(maxLength);
    return edit;
}

void ShowLastLine(QPlainTextEdit* memo) {
    memo->moveCursor(QTextCursor::End);
    // Back to the start of the last line, or a long one that does not wrap would leave the view
    // scrolled sideways to its end.
    memo->moveCursor(QTextCursor::StartOfBlock);
    memo->ensureCursorVisible();
}

void ShowRawLines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines) texts << ShownText(line);
    memo->setPlainText(texts.join('\n'));
}

// Tries the designed pixel size first at stretch 100, 98 and so on down to 80, then one pixel less
// from 100 again, so narrowing is preferred to shrinking. The first font that holds every line
// wins; if none does, the memo keeps the font it has.
void FitLinesToMemo(QPlainTextEdit* memo) {
    // The parent's font is the starting point because an earlier call may have shrunk the memo's
    // own; shorter text can then grow back.
    const QFont designed = memo->parentWidget() ? memo->parentWidget()->font() : memo->font();
    const QStringList lines = memo->toPlainText().split('\n');
    const int margin = qCeil(memo->document()->documentMargin());
    // One pixel more across for the text cursor the layout keeps room for.
    const QSize room = memo->contentsRect().size() - QSize(2 * margin + 1, 2 * margin);
    // QFontInfo gives the size in pixels even for a font set in points, where QFont::pixelSize
    // would return -1.
    for (int pixelSize = QFontInfo(designed).pixelSize(); pixelSize >= kSmallestFitPixelSize; --pixelSize) {
        for (int stretch = 100; stretch >= kNarrowestFitStretch; stretch -= 2) {
            QFont font = designed;
            font.setPixelSize(pixelSize);
            font.setStretch(stretch);
            const QFontMetrics metrics(font);
            int widest = 0;
            for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
            if (widest <= room.width() && lines.size() * metrics.lineSpacing() <= room.height()) {
                memo->setFont(font);
                return;
            }
        }
    }
}

void SetTabChain(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        // Links neighbours in list order: for A, B, C first A to B, then B to C. A list of one
        // changes nothing.
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

}  // namespace kvx
