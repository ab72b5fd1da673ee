#pragma once

#include <QLabel>

#include <initializer_list>

namespace kvx {

// A label or picture that acts on a click, as the logo and "NOTE" do.
class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A window's one-line status text. Set shows the text and paints it at once,
// since the work that follows keeps the event loop busy.
class StatusLine : public QLabel {
    Q_OBJECT

public:
    explicit StatusLine(QWidget* parent);
    void Set(const QString& text);
};

// Sets the order in which Tab visits the controls.
void SetTabChain(std::initializer_list<QWidget*> widgets);

}  // namespace kvx
