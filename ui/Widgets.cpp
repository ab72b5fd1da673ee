#include "Widgets.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "Look.h"

namespace kvx {

void ClickableLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    PaintFocusMark(this);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    setObjectName("StatusBar1");
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PaintBackground(this, kButtonFace);  // a status bar's own face, whatever it lies on
    setIndent(2);
    setFixedHeight(19);
}

void StatusLine::Set(const QString& text) {
    setText(text);
    repaint();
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
