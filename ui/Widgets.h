#pragma once

#include <QLabel>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kvx {

// Runs the step once the window has been painted on the screen for the first
// time: work the user need not wait for before seeing the window.
void AfterFirstPaint(QWidget* window, std::function<void()> step);

// With KVX_REPORT_FIRST_PAINT set, prints when the window was first painted,
// in milliseconds since the epoch: what the start-up benchmark reads.
void ReportFirstPaintIfAsked(QWidget* window);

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
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// A window's one-line status text. Set shows the text and paints it at once,
// since the work that follows keeps the event loop busy. A note, at the right
// end of the line, stays while the step texts come and go (the lines of a
// damaged record file that form no record).
class StatusLine : public QLabel {
    Q_OBJECT

public:
    explicit StatusLine(QWidget* parent);
    void Set(const QString& text);
    void SetNote(const QString& note);
    QString Note() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* note_;
};

// The note for a record file whose lines from firstStrayLine on do not all
// form records; empty for a well-formed file (firstStrayLine 0).
QString StrayLinesNote(std::size_t firstStrayLine);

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

// Fills a raw view with the record file's lines, each as a view shows it.
void ShowRawLines(QPlainTextEdit* memo, const std::vector<std::string>& lines);

// A note of a few short lines, each meant to fill one line of its memo: the
// font keeps the window's font and height but narrows, and only if that is not
// enough grows smaller, until every line fits the memo's width unbroken and
// all lines fit its height. The system's font is wider than the one the
// memo was designed for.
void FitLinesToMemo(QPlainTextEdit* memo);

// Sets the order in which Tab visits the controls.
void SetTabChain(std::initializer_list<QWidget*> widgets);

}  // namespace kvx
