#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <vector>

class QContextMenuEvent;
class QLineEdit;
class QWidget;

namespace kvx {

// Every control that can show a login or password is one kind of control: the
// website, login and password boxes of the input and amend windows, the
// INTERNET panel's fields, the record lists and the DECRYPT box. Each knows
// whether it holds a secret (a box its text, a list a record, a box that shows
// one always), and while it does:
// - its window stays out of screen capture where the system can do that
//   (CaptureGuard asks it), never released while such a control shows text;
// - what it lets out goes through the program's secret copy (the password
//   managers' hint, Windows' exclusion formats, "end" after the copy's
//   lifetime and on every way out), or nowhere: Ctrl+C, Ctrl+X, Ctrl+Insert,
//   Shift+Delete and the context menu's Copy and Cut copy a box's selection so;
//   a list and a box that shows a secret copy nothing; nothing is dragged out;
// - a text the program put into a box from the record file (a record looked
//   up, a record just stored) is known as such until the user changes it, so
//   that stepping away wipes it and keeps what the user typed.
class SecretControl : public QObject {
    Q_OBJECT

public:
    enum class Copies { ThroughSecretCopy, Never };

    // Makes the control one of the kind; a second call changes nothing.
    static SecretControl* Mark(QWidget* control, Copies copies,
                               std::chrono::milliseconds copyLifetime = std::chrono::seconds(30));
    static SecretControl* Of(const QWidget* control);
    // The window's own controls of the kind (not those of a window it owns).
    static std::vector<SecretControl*> In(const QWidget* window);

    QWidget* Control() const { return control_; }
    bool HoldsSecret() const;
    // It holds one and is on screen.
    bool ShowsSecret() const;

    // The box now holds the record file's text.
    void NoteStoredText();
    bool HoldsStoredText() const { return storedText_; }
    // Wipes and empties the box if it holds the record file's text; true
    // when it did.
    bool WipeStoredText();

signals:
    // Shown, hidden, or what it holds changed.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SecretControl(QWidget* control, Copies copies, std::chrono::milliseconds copyLifetime);
    void WatchBox(QLineEdit* box);
    void WatchList();
    bool LetOut(QEvent* event);
    void CopySelection(bool cut);
    void ShowContextMenu(QLineEdit* box, const QContextMenuEvent* event);

    QPointer<QWidget> control_;
    Copies copies_;
    std::chrono::milliseconds copyLifetime_;
    bool storedText_ = false;
};

// Whether any control of the kind shows a secret in the window now: what
// keeps the window out of screen capture.
std::function<bool()> ShowsSecretIn(const QWidget* window);

}  // namespace kvx
