#pragma once

#include <QLabel>

#include <initializer_list>
#include <utility>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kvx {

// A label or picture that acts on a click, as the logo and "NOTE" do. Given a
// keyboard focus policy, Enter or Space acts as the click, and the focus shows.
class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickableLabel(QWidget* parent);
    ClickableLabel(const QString& text, QWidget* parent);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A window's one-line status text. Set shows the text and paints it at once,
// since the work that follows keeps the event loop busy.
class StatusLine : public QLabel {
    Q_OBJECT

public:
    explicit StatusLine(QWidget* parent);
    void Set(const QString& text);
};

// A control under the name the program knows it by.
template <typename Widget, typename... Args>
Widget* MakeNamed(QWidget* parent, const char* name, Args&&... args) {
    auto* widget = new Widget(std::forward<Args>(args)..., parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QSize size);
// Without a size the label takes the size its text needs.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, QSize size = {});
QLineEdit* MakeEdit(QWidget* parent, const char* name, QSize size, int maxLength = 32767);

// Brings a memo's last line into view, from its start.
void ShowLastLine(QPlainTextEdit* memo);

// Sets the order in which Tab visits the controls.
void SetTabChain(std::initializer_list<QWidget*> widgets);

}  // namespace kvx
