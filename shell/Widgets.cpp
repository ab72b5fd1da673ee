/*
 * Gives labels a click signal and an immediate repaint, and links controls into a tab order.
 */
#include "Widgets.h"

#include <QMouseEvent>

namespace kvx {

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A release outside the label does not count, so a press can be called off by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    setObjectName("StatusBar1");
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setIndent(2);
    setFixedHeight(19);
}

void StatusLine::Set(const QString& text) {
    setText(text);
    repaint();
}

void SetTabChain(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    // For {a, b, c} this links a to b, then b to c.
    for (QWidget* widget : widgets) {
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

}  // namespace kvx
