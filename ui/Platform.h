#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "CaptureGuard.h"
#include "FileOps.h"

class QMessageBox;
class QMimeData;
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
    // Why this run may not write the record file at all; empty when it may.
    QString writingRefused{};
    // How long a copied login or password stays on the clipboard before "end"
    // replaces it; tests shorten it.
    std::chrono::milliseconds secretCopyLifetime = std::chrono::seconds(30);
    // Whether windows showing a secret are kept out of screen captures.
    CapturePolicy capture = CapturePolicy::KeepSecretsOut;
};

// $XDG_DATA_HOME/KVX, by default ~/.local/share/KVX; %LOCALAPPDATA%\KVX on
// Windows, with the system's own separators.
std::filesystem::path DefaultDataFolder();

// Puts a text on the clipboard only (never the X primary selection), marked
// as a secret so that clipboard history tools leave it out (KDE's hint, and
// Windows' clipboard history, cloud clipboard and monitor formats). With a lifetime,
// "end" replaces the text when the lifetime is over, unless the clipboard
// holds something newer by then (a copy made elsewhere, or a newer copy of
// this program's, which has a lifetime of its own). Returns the copy, which
// the clipboard owns and deletes once anything replaces it.
QMimeData* CopySecretToClipboard(const QString& text, std::optional<std::chrono::milliseconds> lifetime = std::nullopt);

// True while the clipboard holds a text from this program: its own last copy,
// or one the user copied from one of its boxes.
bool ClipboardHoldsOwnCopy();

// Puts "end" on the clipboard if it holds a text from this program; a newer
// copy made in another program stays.
void EndOwnClipboardCopy();

// Holds the data folder for this process alone while the lock lives. A
// start that holds it first finishes what a crash, or another program
// holding QRDB.bak, left of an amendment.
struct DataFolderLock {
    // FolderUnusable: the data folder is not there and cannot be made (a file
    // stands in its place, say); nothing can be stored or read.
    // RecordFileRefused: the lock is held, but the record file is one that
    // must not be written (RecordFileRefusal); nothing of an earlier
    // amendment is touched, and the run only reads.
    enum class State { Held, HeldElsewhere, Unavailable, FolderUnusable, RecordFileRefused };
    State state = State::Unavailable;
    std::unique_ptr<FolderLock> lock;
    // Why the lock could not be made, when Unavailable or FolderUnusable; why
    // the record file is refused, when RecordFileRefused.
    QString reason;
    QString notice;  // what the start could not finish of an earlier amendment, when Held

    // Why this run may not write the record file at all; empty when it may.
    QString WritingRefused() const;
};
DataFolderLock LockDataFolder(const std::filesystem::path& dataFolder, const FileOps& ops = RealFileOps());

// What a start tells the user about the lock, in one box: the text, and
// whether the program goes on (read-only when the lock could not be made).
// No text when all is well.
struct StartUpBox {
    QString text;
    bool isError = false;
    bool goesOn = true;
};
StartUpBox StartUpBoxFor(const DataFolderLock& lock);

// A record's website as the browser gets it, read as a browser's address bar
// reads it: "http://" and "https://" addresses as typed; a text starting with
// another scheme and a colon (javascript:, file:, mailto:, ...) refused;
// anything else, a host with a port ("example.com:8080") or a user and
// password ("user:pw@host.example") included, gets "https://" in front, is read
// tolerantly (blanks encoded) and needs a host: one with a dot, localhost, an
// address literal, or any host with a port. A leading "//" names a host too.
// So only http and https addresses are ever opened. The text is read as a
// browser reads it (tabs and line breaks dropped, control characters and
// blanks at the ends dropped, a backslash before the query a slash), so the
// host opened is the host a browser finds in the text. An empty url comes
// with the reason.
struct WebAddress {
    QUrl url;
    QString refusal;
};
WebAddress ToWebAddress(const QString& website);

// Opens the website in the browser. Empty on success; otherwise the text for
// the error box.
QString LaunchBrowser(Browser& browser, const QString& website);

}  // namespace kvx
