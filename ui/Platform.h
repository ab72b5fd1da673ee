#pragma once

#include <QString>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>

#include "FileOps.h"

class QLockFile;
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
};

class QtMessageBoxes : public MessageBoxes {
public:
    bool AskYesNo(QWidget* parent, const QString& text) override;
    void ShowMessage(QWidget* parent, const QString& text) override;
    void ShowError(QWidget* parent, const QString& text) override;
};

// Shows a step that threw as an error box naming what was refused; the window
// stays as it is and usable.
std::function<void(const QString&)> RefusalReporter(MessageBoxes& messages, QWidget* parent);

// Opens an address in the user's web browser; false when nothing opened it.
class Browser {
public:
    virtual ~Browser() = default;
    virtual bool Open(const QUrl& address) = 0;
};

class DesktopBrowser : public Browser {
public:
    bool Open(const QUrl& address) override;
};

// What the windows need from the platform, handed to them at construction.
struct ShellContext {
    std::filesystem::path dataFolder;
    MessageBoxes& messages;
    Browser& browser;
    // The record file's writes go through these; tests make them fail.
    const FileOps* fileOps = &RealFileOps();
};

// $XDG_DATA_HOME/KVX, by default ~/.local/share/KVX.
std::filesystem::path DefaultDataFolder();

// Puts a text on the clipboard only (never the X primary selection), marked
// as a secret so that clipboard history tools leave it out.
void CopySecretToClipboard(const QString& text);

// Holds the data folder for this process alone while the result lives. Empty,
// with heldElsewhere set, when another running instance holds it; empty
// without it when the lock could not be made at all (the folder's own error
// then shows at activation).
std::unique_ptr<QLockFile> LockDataFolder(const std::filesystem::path& dataFolder, bool& heldElsewhere);

// A record's website as the browser gets it: a text without a scheme gets
// "https://" in front, as a browser's address bar would do; only http and
// https addresses are opened. An empty url comes with the reason.
struct WebAddress {
    QUrl url;
    QString refusal;
};
WebAddress ToWebAddress(const QString& website);

// Opens the website in the browser. Empty on success; otherwise the text for
// the error box.
QString LaunchBrowser(Browser& browser, const QString& website);

}  // namespace kvx
