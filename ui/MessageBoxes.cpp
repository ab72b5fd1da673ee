#include "MessageBoxes.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSpacerItem>

#include "Look.h"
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

}  // namespace kvx
