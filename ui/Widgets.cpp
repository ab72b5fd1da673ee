#include "Widgets.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include "Accessibility.h"
#include "Look.h"

namespace kvx {

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {
    InstallAccessibleInterfaces();
}

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    InstallAccessibleInterfaces();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        if (!event->isAutoRepeat()) emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

// The focus outline is drawn in the label's own text colour, which stands out
// from its background as the text does.
void ClickableLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(foregroundRole()), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    InstallAccessibleInterfaces();
    setObjectName("StatusBar1");
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setIndent(2);
    setFixedHeight(19);
}

void StatusLine::Set(const QString& text) {
    setText(text);
    repaint();
    AnnounceStatus(this);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QSize size) {
    auto* button = MakeNamed<QPushButton>(parent, name, caption);
    StyleButton(button);
    button->resize(size);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, QSize size) {
    auto* label = MakeNamed<QLabel>(parent, name, caption);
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
    memo->moveCursor(QTextCursor::StartOfBlock);
    memo->ensureCursorVisible();
}

void SetTabChain(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

}  // namespace kvx
