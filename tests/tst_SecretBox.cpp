// Whether an edit box that may hold a secret ever gives a buffer holding it
// back to the heap unwiped. This binary stands in for the C library's free(),
// so every block the process frees is searched for the text as it was.
#include <QtTest>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "PMinput.h"
#include "MessageBoxes.h"
#include "SecretBox.h"
#include "Text1252.h"

extern "C" void __libc_free(void* block);

namespace {

// The text searched for; while empty, free() searches nothing. Set only from
// the test, and never allocated by free() itself.
std::u16string_view g_sought;
int g_freedHolding = 0;

}  // namespace

extern "C" void free(void* block) {
    if (block && !g_sought.empty()) {
        const auto* start = static_cast<const char16_t*>(block);
        const std::u16string_view freed(start, malloc_usable_size(block) / sizeof(char16_t));
        if (freed.find(g_sought) != std::u16string_view::npos) ++g_freedHolding;
    }
    __libc_free(block);
}

namespace {

using namespace kvx;

// The text never stands in this binary as it is: each character is kept one
// code higher.
constexpr const char* kLogin = "R{9mphjo8Ly";  // Qz8login7Kx

QString Revealed(const char* shifted) {
    QString text;
    for (const char* c = shifted; *c; ++c) text.append(QChar(*c - 1));
    return text;
}

// What becomes of the box's text; each step is one a user or a window takes.
enum class Step { TypedOver, Backspaced, SetAnew, Cleared, Wiped, Deleted };

void Take(QLineEdit& box, Step step) {
    switch (step) {
        case Step::TypedOver:
            QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(&box, "new");
            break;
        case Step::Backspaced:
            QTest::keyClick(&box, Qt::Key_End);
            QTest::keyClick(&box, Qt::Key_Backspace);
            break;
        case Step::SetAnew: SetSecretText(&box, "other"); break;
        case Step::Cleared: box.clear(); break;
        case Step::Wiped: WipeEditBox(&box); break;
        case Step::Deleted: break;  // the caller deletes it
    }
}

}  // namespace

class TestSecretBox : public QObject {
    Q_OBJECT

private slots:
    void drawnCopyIsNewWhenTextChangedIsEmitted_data();
    void drawnCopyIsNewWhenTextChangedIsEmitted();
    void noBufferIsFreedHoldingTheText_data();
    void noBufferIsFreedHoldingTheText();
    void textTheProgramHoldsIsNeverZeroed();
    void shownSecretLeavesNoFreedCopy_data();
    void shownSecretLeavesNoFreedCopy();
};

void TestSecretBox::drawnCopyIsNewWhenTextChangedIsEmitted_data() {
    QTest::addColumn<Step>("step");
    QTest::newRow("typed over") << Step::TypedOver;
    QTest::newRow("backspaced") << Step::Backspaced;
    QTest::newRow("set anew") << Step::SetAnew;
    QTest::newRow("cleared") << Step::Cleared;
}

// The guard takes the box's buffers when textChanged comes: by then the drawn
// copy must already be the new one, or the old one would be taken for new.
void TestSecretBox::drawnCopyIsNewWhenTextChangedIsEmitted() {
    QFETCH(Step, step);
    QLineEdit box;
    box.setText("abcdef");
    QStringList drawnAtSignal;
    connect(&box, &QLineEdit::textChanged, [&] { drawnAtSignal << box.displayText(); });
    Take(box, step);
    QVERIFY(!drawnAtSignal.isEmpty());
    QCOMPARE(drawnAtSignal.last(), box.text());
}

void TestSecretBox::noBufferIsFreedHoldingTheText_data() {
    QTest::addColumn<Step>("step");
    QTest::addColumn<bool>("guarded");
    QTest::newRow("typed over") << Step::TypedOver << true;
    QTest::newRow("backspaced") << Step::Backspaced << true;
    QTest::newRow("set anew") << Step::SetAnew << true;
    QTest::newRow("cleared for the next record") << Step::Cleared << true;
    QTest::newRow("wiped as its window goes") << Step::Wiped << true;
    QTest::newRow("deleted with its window") << Step::Deleted << true;
    // Without the guard the same step leaves the text in freed blocks: the
    // search above does see them.
    QTest::newRow("unguarded, typed over") << Step::TypedOver << false;
}

void TestSecretBox::noBufferIsFreedHoldingTheText() {
    QFETCH(Step, step);
    QFETCH(bool, guarded);
    const bool deleteBox = step == Step::Deleted;
    auto* box = new QLineEdit;
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    if (guarded) GuardSecretBox(box);
    QString login = Revealed(kLogin);
    box->setText(QString(login.constData(), login.size()));  // the box's own buffer
    const std::u16string sought(reinterpret_cast<const char16_t*>(login.constData()), static_cast<std::size_t>(login.size()));
    WipeText(login);
    QTest::qWait(20);  // drawn once, as a user sees it

    g_freedHolding = 0;
    g_sought = sought;
    if (deleteBox)
        delete box;
    else
        Take(*box, step);
    QCoreApplication::processEvents();
    g_sought = {};
    const int freedHolding = g_freedHolding;
    if (!deleteBox) delete box;

    if (guarded)
        QCOMPARE(freedHolding, 0);
    else
        QVERIFY(freedHolding > 0);
}

// Wiping must never change a text someone else still holds: the program's
// copy set into a box, and a copy taken from it.
void TestSecretBox::textTheProgramHoldsIsNeverZeroed() {
    QLineEdit box;
    GuardSecretBox(&box);
    const QString set = QStringLiteral("kept") + QString::number(1);  // on the heap, not a literal
    box.setText(set);
    QTest::keyClicks(&box, "x");
    const QString taken = box.text();
    const QString drawn = box.displayText();
    QTest::keyClick(&box, Qt::Key_Backspace);
    SetSecretText(&box, "other");
    WipeEditBox(&box);
    QCOMPARE(set, QStringLiteral("kept1"));
    QCOMPARE(taken, QStringLiteral("kept1x"));
    QCOMPARE(drawn, QStringLiteral("kept1x"));
    QVERIFY(box.text().isEmpty());
}

namespace {

// How a box showing a login and a password comes up.
enum class Shown { AsSecret, AsMessage };

}  // namespace

void TestSecretBox::shownSecretLeavesNoFreedCopy_data() {
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<QString>("password");
    QTest::newRow("shown as a secret") << Shown::AsSecret << "pw";
    // Characters the painter rewrites in a copy of the text before it lays it out.
    QTest::newRow("shown as a secret, a tab in the password") << Shown::AsSecret << "p\tw";
    QTest::newRow("shown as a secret, a return in the password") << Shown::AsSecret << "p\rw";
    QTest::newRow("shown as a secret, an ampersand in the password") << Shown::AsSecret << "p&w";
    QTest::newRow("shown as a secret, markup in the password") << Shown::AsSecret << "<b>pw</b>";
    // An ordinary message box lays out and draws a text with a line break
    // through copies it frees as they are: the search sees them.
    QTest::newRow("shown as an ordinary message") << Shown::AsMessage << "pw";
}

void TestSecretBox::shownSecretLeavesNoFreedCopy() {
    QFETCH(Shown, shown);
    QFETCH(QString, password);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QString login = Revealed(kLogin);
    QString text = DecryptText(login, password);
    const std::u16string sought(reinterpret_cast<const char16_t*>(login.constData()), static_cast<std::size_t>(login.size()));
    WipeText(login);

    // The box is closed with its default button once it has been drawn, as a
    // user reads it and presses Enter. Its text shows on two lines either way.
    bool answered = false;
    int textHeight = 0;
    QTimer closer;
    closer.setInterval(50);
    connect(&closer, &QTimer::timeout, [&answered, &textHeight] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        if (const auto* label = box->findChild<QLabel*>("qt_msgbox_label")) textHeight = label->height();
        answered = true;
        QTest::keyClick(box, Qt::Key_Return);
    });
    closer.start();

    g_freedHolding = 0;
    g_sought = sought;
    QtMessageBoxes messages;
    if (shown == Shown::AsSecret)
        messages.ShowSecret(&window, text);
    else
        messages.ShowMessage(&window, text);
    WipeText(text);
    QCoreApplication::processEvents();
    g_sought = {};
    closer.stop();

    QVERIFY(answered);
    QVERIFY(textHeight >= 2 * window.fontMetrics().lineSpacing());
    if (shown == Shown::AsSecret)
        QCOMPARE(g_freedHolding, 0);
    else
        QVERIFY(g_freedHolding > 0);
}

QTEST_MAIN(TestSecretBox)
#include "tst_SecretBox.moc"
