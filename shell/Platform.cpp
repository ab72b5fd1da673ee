/*
 * Puts Qt's message boxes, browser launch, clipboard and lock file behind small calls. They share
 * no state, but the caller must keep the lock that LockDataFolder returns, since destroying it
 * releases the folder.
 */
#include "Platform.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QStandardPaths>

#include "Look.h"

namespace kvx {

// Yes is the default button, so Enter accepts; dismissing the box with Escape counts as No.
bool QtMessageBoxes::AskYesNo(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, ApplicationTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

void QtMessageBoxes::ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, ApplicationTitle(), text);
}

void QtMessageBoxes::ShowError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, ApplicationTitle(), text);
}

bool DesktopBrowser::Open(const QUrl& address) { return QDesktopServices::openUrl(address); }

std::filesystem::path DefaultDataFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return std::filesystem::path(QDir(base).filePath("KVX").toStdString());
}

void CopySecretToClipboard(const QString& text) {
    auto* mime = new QMimeData;
    mime->setText(text);
    // Asks clipboard managers that honour this KDE hint to keep the text out of their history.
    mime->setData("x-kde-passwordManagerHint", "secret");
    // The clipboard takes ownership of mime, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

}  // namespace kvx

#include <QLockFile>

#include "RecordFile.h"

namespace kvx {

std::unique_ptr<QLockFile> LockDataFolder(const std::filesystem::path& dataFolder, bool& heldElsewhere) {
    heldElsewhere = false;
    if (CreateDataFolder(dataFolder)) return nullptr;
    auto lock = std::make_unique<QLockFile>(QString::fromStdString((dataFolder / "KVX.lock").string()));
    if (lock->tryLock(0)) return lock;
    // Tells a lock held by another process from other failures, such as missing permission, which
    // leave the flag false.
    heldElsewhere = lock->error() == QLockFile::LockFailedError;
    return nullptr;
}

}  // namespace kvx
