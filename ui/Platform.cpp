#include "Platform.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include "Look.h"
#include "RecordFile.h"
#include "SecretControls.h"
#include "Text1252.h"

namespace kvx {

// A path runs from a drive ("C:\\") or a root ("/", "~/") to where the
// sentence goes on: the ": " before a reason, a ", ", a ";" or the line's
// end (a path holds neither of these itself, but for a rare folder name).
// Between any two of its characters goes a word joiner, and its blanks
// become blanks that join, so that no line is broken inside it ("in C:" on
// one line, "\\Users\\..." on the next); a path longer than the box widens
// the box instead.
QString KeepPathsWhole(const QString& text) {
    static const QRegularExpression path(QStringLiteral(R"((?:(?<![\w])[A-Za-z]:[\\/]|(?<![\w.])~?/)[^\n]*?(?=: |, |;|\n|$))"));
    QString kept;
    qsizetype done = 0;
    for (const QRegularExpressionMatch& match : path.globalMatch(text)) {
        kept += text.mid(done, match.capturedStart() - done);
        const QString whole = match.captured();
        for (qsizetype i = 0; i < whole.size(); ++i) {
            if (i > 0) kept += QChar(0x2060);  // word joiner
            kept += whole[i] == QLatin1Char(' ') ? QChar(QChar::Nbsp) : whole[i];
        }
        done = match.capturedEnd();
    }
    return kept + text.mid(done);
}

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

// A window manager writes the box's title in the frame above it, in a bold
// face of its own, beside its buttons (an icon, minimise, maximise, close);
// a box only as wide as its text would show "KORVAN... ERSION". The box is
// made wide enough for the title in a bold face a good deal larger than the
// box's own, as title bars use, and for four such buttons.
void FitTitle(QMessageBox& box) {
    QFont titleFont = box.font();
    titleFont.setBold(true);
    titleFont.setPixelSize(QFontInfo(box.font()).pixelSize() * 5 / 4);
    const QFontMetrics title(titleFont);
    const int frameButtons = 4 * 2 * title.height();
    const int wanted = title.horizontalAdvance(box.windowTitle()) + frameButtons;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

int ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) {
    QMessageBox box(icon, ApplicationTitle(), KeepPathsWhole(text), buttons, parent);
    box.setTextFormat(Qt::PlainText);  // a path or a reason is never read as markup
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    FitTitle(box);
    const int answer = box.exec();
    ReturnToWindow(parent);
    return answer;
}

}  // namespace

bool QtMessageBoxes::AskYesNo(QWidget* parent, const QString& text) {
    return ShowBox(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

void QtMessageBoxes::ShowMessage(QWidget* parent, const QString& text) {
    ShowBox(parent, QMessageBox::Information, text, QMessageBox::Ok);
}

void QtMessageBoxes::ShowError(QWidget* parent, const QString& text) {
    ShowBox(parent, QMessageBox::Critical, text, QMessageBox::Ok);
}

namespace {

// The text as the painter and font metrics lay it out: given '\n' or '\r',
// they would make (and free, unwiped) a copy of the text that holds a line
// separator and a blank in their places. Made into a buffer of its own, which
// the caller wipes.
QString AsLaidOut(const QString& text) {
    QString shown(text.constData(), text.size());
    std::replace(shown.begin(), shown.end(), QChar('\n'), QChar(QChar::LineSeparator));
    std::replace(shown.begin(), shown.end(), QChar('\r'), QChar(' '));
    return shown;
}

}  // namespace

// The label of an ordinary box is selectable, and so keeps its text in a text
// document that lays it out through copies it frees as they are; a label that
// only draws its plain text uses the text it holds. Plain text also keeps a
// login or password that looks like markup ("<b>") as it was typed.
void QtMessageBoxes::ShowSecret(QWidget* parent, const QString& text) {
    QString shown = AsLaidOut(text);
    {
        QMessageBox box(QMessageBox::Information, ApplicationTitle(), QString(), QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.setTextInteractionFlags(Qt::NoTextInteraction);
        box.setText(shown);
        SecretControl::Mark(&box, SecretControl::Copies::Never);
        CaptureGuard guard(&box, ShowsSecretIn(&box), capture);
        openSecret_ = &box;
        FitTitle(box);
        box.exec();
    }
    WipeText(shown);  // the box, which shared it, is gone
    ReturnToWindow(parent);
}

void QtMessageBoxes::CloseSecrets() {
    if (openSecret_) openSecret_->done(QMessageBox::Ok);
}

std::function<void(const QString&)> RefusalReporter(MessageBoxes& messages, QWidget* parent) {
    return [&messages, parent](const QString& what) {
        messages.ShowError(parent, QStringLiteral("This step was refused: %1").arg(what));
    };
}

bool DesktopBrowser::Open(const QUrl& address) { return QDesktopServices::openUrl(address); }

std::filesystem::path DefaultDataFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Through UTF-16 on every system: a user name with letters outside the
    // local code page (Windows) or a non-UTF-8 locale (Linux) keeps its path.
    // Qt hands out '/' on every system; the path is shown in messages.
    return std::filesystem::path(QDir::toNativeSeparators(QDir(base).filePath("KVX")).toStdU16String());
}

namespace {

// Marks what this program put on the clipboard. The clipboard hands back the
// very object while it holds the copy; anything copied elsewhere (or within
// an edit box) is another object without the mark.
constexpr char kOwnCopy[] = "korvaneRiruzCopy";

}  // namespace

namespace {

// The clipboard deletes the copy it replaces without overwriting it; the
// program's own copy holds its text alone (never a box's buffer), so it can
// be overwritten first.
void WipeOwnCopy(QClipboard* clipboard) {
    const QMimeData* held = clipboard->mimeData(QClipboard::Clipboard);
    if (held && held->property(kOwnCopy).toBool()) WipeSharedText(held->text());
}

}  // namespace

QMimeData* CopySecretToClipboard(const QString& text, std::optional<std::chrono::milliseconds> lifetime) {
    auto* mime = new QMimeData;
    mime->setText(QString(text.constData(), text.size()));  // a buffer of its own
    mime->setData("x-kde-passwordManagerHint", "secret");
    // Windows reads these formats by name: the first keeps clipboard monitors
    // from processing the copy, the two zero DWORDs keep it out of the
    // clipboard history (Win+V) and the cloud clipboard. Elsewhere they are
    // names nobody reads.
    const QByteArray zeroDword(4, '\0');
    mime->setData("ExcludeClipboardContentFromMonitorProcessing", zeroDword);
    mime->setData("CanIncludeInClipboardHistory", zeroDword);
    mime->setData("CanUploadToCloudClipboard", zeroDword);
    mime->setProperty(kOwnCopy, true);
    QClipboard* clipboard = QGuiApplication::clipboard();
    WipeOwnCopy(clipboard);
    clipboard->setMimeData(mime, QClipboard::Clipboard);
    if (!lifetime) return mime;
    // The clipboard deletes the copy when something replaces it; the pointer
    // then reads null and the end leaves the newer text alone.
    QTimer::singleShot(*lifetime, clipboard, [clipboard, copy = QPointer<QMimeData>(mime)] {
        if (copy && clipboard->mimeData(QClipboard::Clipboard) == copy) CopySecretToClipboard(QStringLiteral("end"));
    });
    return mime;
}

// Ownership also covers a text the user copied from one of the program's
// boxes with Ctrl+C; the mark serves platforms that cannot tell who owns the
// clipboard.
bool ClipboardHoldsOwnCopy() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->ownsClipboard()) return true;
    const QMimeData* held = clipboard->mimeData(QClipboard::Clipboard);
    return held && held->property(kOwnCopy).toBool();
}

void EndOwnClipboardCopy() {
    if (ClipboardHoldsOwnCopy()) CopySecretToClipboard(QStringLiteral("end"));
}


DataFolderLock LockDataFolder(const std::filesystem::path& dataFolder, const FileOps& ops) {
    DataFolderLock result;
    if (FileStatus failed = CreateDataFolder(dataFolder)) {
        result.state = DataFolderLock::State::FolderUnusable;
        result.reason = QString::fromStdString(failed->Describe());
        return result;
    }
    // Only a running copy holds the lock: the system drops it when a copy
    // ends, even by a crash, so a file left behind never delays a start, and
    // every other problem is named as what it is.
    auto lock = std::make_unique<FolderLock>();
    FileStatus problem;
    switch (lock->Take(LockFilePath(dataFolder), problem)) {
        case FolderLock::Outcome::Held:
            result.state = DataFolderLock::State::Held;
            result.lock = std::move(lock);
            // What a refused record file leads to is the records themselves:
            // nothing is finished, removed or renamed on its account.
            if (FileStatus refused = RecordFileRefusal(dataFolder)) {
                result.state = DataFolderLock::State::RecordFileRefused;
                result.reason = QString::fromStdString(refused->Describe());
                break;
            }
            // No other copy can be amending now: whatever an amendment left
            // is what a crash or a held file left.
            if (FileStatus unfinished = FinishInterruptedAmendment(dataFolder, ops))
                result.notice = QString::fromStdString(unfinished->Describe());
            break;
        case FolderLock::Outcome::HeldElsewhere: result.state = DataFolderLock::State::HeldElsewhere; break;
        case FolderLock::Outcome::Failed: result.reason = QString::fromStdString(problem->Describe()); break;
    }
    return result;
}

QString DataFolderLock::WritingRefused() const {
    const bool onlyReads = state == State::Unavailable || state == State::RecordFileRefused;
    return onlyReads ? reason : QString();
}

namespace {

// A system's reason may end with its own full stop (Windows' do).
QString Sentence(const QString& text) { return text.endsWith('.') ? text : text + '.'; }

QString OnlyReadsText() {
    return QStringLiteral("Records can be looked at with CHECK; INPUT and AMEND stay off until the program starts "
                          "without this problem.");
}

}  // namespace

StartUpBox StartUpBoxFor(const DataFolderLock& lock) {
    switch (lock.state) {
        case DataFolderLock::State::Held:
            if (lock.notice.isEmpty()) return {};
            return {Sentence(lock.notice) + QStringLiteral("\nKorvane Riruz tries again at the next start and at the next "
                                                 "amendment."),
                    false, true};
        case DataFolderLock::State::HeldElsewhere:
            return {QStringLiteral("Korvane Riruz is already running. Only one copy may use the record file at a time."),
                    true, false};
        case DataFolderLock::State::FolderUnusable:
            return {Sentence(lock.reason) + QStringLiteral("\nKorvane Riruz keeps its records there. Move or rename what is in "
                                                 "the way, then start Korvane Riruz again."),
                    true, false};
        // Reading the file harms nothing, and shows the user their records.
        case DataFolderLock::State::RecordFileRefused:
            return {Sentence(lock.reason) + '\n' + OnlyReadsText(), true, true};
        case DataFolderLock::State::Unavailable: break;
    }
    // Without the lock two copies could write at once: this one only reads.
    return {QStringLiteral("Korvane Riruz cannot make sure that it is the only copy using the record file: %1\n")
                    .arg(Sentence(lock.reason)) +
                OnlyReadsText(),
            true, true};
}

namespace {

// Schemes whose links are no web pages, taken as schemes even where the rest
// looks like "user:password@host" ("mailto:a@b"). Unknown words followed by a
// colon count as schemes too, unless a port or a user and password follow.
bool IsKnownScheme(const QString& name) {
    static const QStringList known = {"about", "blob",   "callto",   "chrome",      "chrome-extension",
                                      "data",  "edge",   "file",     "ftp",         "ftps",
                                      "git",   "im",     "irc",      "ircs",        "javascript",
                                      "jar",   "ldap",   "magnet",   "mailto",      "ms-settings",
                                      "news",  "nntp",   "resource", "sftp",        "sip",
                                      "skype", "sms",    "smb",      "ssh",         "steam",
                                      "tel",   "telnet", "vbscript", "view-source", "ws",
                                      "wss",   "xmpp"};
    return known.contains(name);
}

WebAddress Refused(const QString& text, const QString& why) { return {{}, why.arg(text)}; }

WebAddress RefusedScheme(const QString& text) {
    return Refused(text,
                   QStringLiteral("\"%1\" is not opened: only web addresses (http and https) go to the browser."));
}

WebAddress RefusedNoAddress(const QString& text) {
    return Refused(text, QStringLiteral("\"%1\" is not a web address the browser can open."));
}

// What follows "word:" when the word is a host ("localhost:8080/x") or a user
// name ("user:pw@host.example") rather than a scheme.
bool FollowsAsPort(const QString& rest) {
    static const QRegularExpression port(QStringLiteral("^\\d+([/?#]|$)"));
    return port.match(rest).hasMatch();
}

bool FollowsAsPassword(const QString& rest) {
    static const QRegularExpression authorityEnd(QStringLiteral("[/?#]"));
    return rest.left(rest.indexOf(authorityEnd)).contains('@');
}

// Without a scheme typed, a host must look like one: a single word is a
// reference ("Bank"), as a browser's address bar would search for it.
bool LooksLikeHost(const QUrl& url) {
    const QString host = url.host();
    return host.contains('.') || host.contains(':') || host == QLatin1String("localhost") || url.port() != -1;
}

WebAddress Checked(const QString& text, const QUrl& url, bool schemeTyped) {
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return RefusedScheme(text);
    if (!url.isValid() || url.host().isEmpty() || (!schemeTyped && !LooksLikeHost(url))) return RefusedNoAddress(text);
    return {url, {}};
}

}  // namespace

namespace {

// The text as a browser takes it from the address bar before it parses it:
// tabs and line breaks anywhere are dropped, and so are control characters
// and blanks at either end.
QString AsTheBrowserTakesIt(const QString& website) {
    QString text;
    text.reserve(website.size());
    for (const QChar c : website)
        if (c != '\t' && c != '\n' && c != '\r') text += c;
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && text[first].unicode() <= 0x20) ++first;
    while (end > first && text[end - 1].unicode() <= 0x20) --end;
    return text.mid(first, end - first);
}

// An http or https address after its "scheme:", as a browser parses it: any
// run of slashes and backslashes before the host stands for "//", and up to
// the query or fragment a backslash is a slash, so it ends the host
// ("evil.example\@good.example" is the host evil.example). QUrl would take
// such a backslash into a user name and open the host after the "@".
QString WithTheBrowsersSlashes(const QString& scheme, const QString& rest) {
    qsizetype hostStart = 0;
    while (hostStart < rest.size() && (rest[hostStart] == '/' || rest[hostStart] == '\\')) ++hostStart;
    const QString afterSlashes = rest.mid(hostStart);
    static const QRegularExpression queryOrFragment(QStringLiteral("[?#]"));
    const qsizetype partsEnd = afterSlashes.indexOf(queryOrFragment);
    QString parts = partsEnd < 0 ? afterSlashes : afterSlashes.left(partsEnd);
    parts.replace('\\', '/');
    return scheme + QStringLiteral("://") + parts + (partsEnd < 0 ? QString() : afterSlashes.mid(partsEnd));
}

}  // namespace

WebAddress ToWebAddress(const QString& website) {
    const QString text = AsTheBrowserTakesIt(website);
    if (text.isEmpty()) return {{}, QStringLiteral("This record holds no website to open.")};
    static const QRegularExpression schemePrefix(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(.*)$"),
                                                 QRegularExpression::DotMatchesEverythingOption);
    if (const QRegularExpressionMatch prefix = schemePrefix.match(text); prefix.hasMatch()) {
        const QString word = prefix.captured(1).toLower();
        const QString rest = prefix.captured(2);
        if (word == QLatin1String("http") || word == QLatin1String("https"))
            return Checked(text, QUrl(WithTheBrowsersSlashes(word, rest), QUrl::TolerantMode), true);
        const bool scheme = rest.startsWith(QLatin1String("//")) || IsKnownScheme(word) ||
                            !(FollowsAsPort(rest) || FollowsAsPassword(rest));
        if (scheme) return RefusedScheme(text);
    }
    const QString address = text.startsWith(QLatin1String("//")) ? text.mid(2) : text;
    // A path ("/etc/passwd", "\\\\server\\share") names no host, whatever follows.
    if (address.startsWith('/') || address.startsWith('\\')) return RefusedNoAddress(text);
    return Checked(text, QUrl(WithTheBrowsersSlashes(QStringLiteral("https"), address), QUrl::TolerantMode), false);
}

QString LaunchBrowser(Browser& browser, const QString& website) {
    const WebAddress address = ToWebAddress(website);
    if (address.url.isEmpty()) return address.refusal;
    if (!browser.Open(address.url))
        return QStringLiteral("The web browser could not be started for %1.").arg(address.url.toString());
    return {};
}

}  // namespace kvx
