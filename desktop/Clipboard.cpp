#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include "WipeText.h"

namespace kvx {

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

}  // namespace kvx
