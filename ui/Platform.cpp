#include "Platform.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QLockFile>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QStandardPaths>

#include "Look.h"
#include "RecordFile.h"

namespace kvx {

namespace {

// Without a window manager nobody gives the window the keyboard back when a
// box closes: ask for it, and tell Qt at once, so that its focus moves (and
// the field rules they run) work on the very next step.
void ReturnToWindow(QWidget* parent) {
    if (!parent || !parent->window()->isVisible()) return;
    QWidget* window = parent->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
}

}  // namespace

bool QtMessageBoxes::AskYesNo(QWidget* parent, const QString& text) {
    const bool yes = QMessageBox::question(parent, ApplicationTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                           QMessageBox::Yes) == QMessageBox::Yes;
    ReturnToWindow(parent);
    return yes;
}

void QtMessageBoxes::ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, ApplicationTitle(), text);
    ReturnToWindow(parent);
}

void QtMessageBoxes::ShowError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, ApplicationTitle(), text);
    ReturnToWindow(parent);
}

std::function<void(const QString&)> RefusalReporter(MessageBoxes& messages, QWidget* parent) {
    return [&messages, parent](const QString& what) {
        messages.ShowError(parent, QStringLiteral("This step was refused: %1").arg(what));
    };
}

bool DesktopBrowser::Open(const QUrl& address) { return QDesktopServices::openUrl(address); }

std::filesystem::path DefaultDataFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return std::filesystem::path(QDir(base).filePath("KVX").toStdString());
}

void CopySecretToClipboard(const QString& text) {
    auto* mime = new QMimeData;
    mime->setText(text);
    mime->setData("x-kde-passwordManagerHint", "secret");
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}


std::unique_ptr<QLockFile> LockDataFolder(const std::filesystem::path& dataFolder, bool& heldElsewhere) {
    heldElsewhere = false;
    if (CreateDataFolder(dataFolder)) return nullptr;
    auto lock = std::make_unique<QLockFile>(QString::fromStdString((dataFolder / "KVX.lock").string()));
    if (lock->tryLock(0)) return lock;
    heldElsewhere = lock->error() == QLockFile::LockFailedError;
    return nullptr;
}


WebAddress ToWebAddress(const QString& website) {
    const QString text = website.trimmed();
    if (text.isEmpty()) return {{}, QStringLiteral("This record holds no website to open.")};
    // "scheme:" at the start, unless what follows the colon is a port ("localhost:8080").
    static const QRegularExpression schemePattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?!\\d+(/|$))"));
    const QRegularExpressionMatch scheme = schemePattern.match(text);
    const QString address = scheme.hasMatch() ? text : QStringLiteral("https://") + text;
    const QUrl url(address, QUrl::StrictMode);
    const QString name = url.scheme().toLower();
    if (name != QLatin1String("http") && name != QLatin1String("https"))
        return {{},
                QStringLiteral("\"%1\" is not opened: only web addresses (http and https) go to the browser.").arg(text)};
    if (!url.isValid() || url.host().isEmpty())
        return {{}, QStringLiteral("\"%1\" is not a web address the browser can open.").arg(text)};
    return {url, {}};
}

QString LaunchBrowser(Browser& browser, const QString& website) {
    const WebAddress address = ToWebAddress(website);
    if (address.url.isEmpty()) return address.refusal;
    if (!browser.Open(address.url))
        return QStringLiteral("The web browser could not be started for %1.").arg(address.url.toString());
    return {};
}

}  // namespace kvx
