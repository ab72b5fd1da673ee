#pragma once

#include <QPointer>
#include <QString>

#include <functional>

#include "CaptureGuard.h"

class QMessageBox;
class QWidget;

namespace kvx {

// Every message and confirmation box goes through here, so that tests can
// answer them and read what they said.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    virtual void ShowError(QWidget* parent, const QString& text) = 0;
    // A message that shows a login or a password: the same box to the user,
    // shown so that it leaves no copy of the text behind.
    virtual void ShowSecret(QWidget* parent, const QString& text) { ShowMessage(parent, text); }
    // Closes a box that shows a login or a password, as its OK would; its
    // ShowSecret returns then. For the user stepping away.
    virtual void CloseSecrets() {}
};

class QtMessageBoxes : public MessageBoxes {
public:
    bool AskYesNo(QWidget* parent, const QString& text) override;
    void ShowMessage(QWidget* parent, const QString& text) override;
    void ShowError(QWidget* parent, const QString& text) override;
    void ShowSecret(QWidget* parent, const QString& text) override;
    void CloseSecrets() override;

    // A box that shows a secret is kept out of screen captures unless allowed.
    CapturePolicy capture = CapturePolicy::KeepSecretsOut;

private:
    QPointer<QMessageBox> openSecret_;
};

// The text as a box shows it: every path in it is kept whole on one line.
QString KeepPathsWhole(const QString& text);

// Shows a step that threw as an error box naming what was refused; the window
// stays as it is and usable.
std::function<void(const QString&)> RefusalReporter(MessageBoxes& messages, QWidget* parent);

}  // namespace kvx
