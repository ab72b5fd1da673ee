/*
 * Drives the TFormPMINPUT window by keys and clicks as a user would, then checks what it shows and
 * what the record file holds. A test opens the window through InputFixture, confirms a Numkey,
 * enters a record and presses Enter on CONFIRM; the order matters, since each step leaves the
 * focus where the next one starts. Results are read from the status line, from the questions,
 * messages and errors gathered in shell.messages, from the values captured in f.data and from the
 * file itself, where a record is four lines led by its serial. Stored text is checked by
 * deciphering it with the serial and the Numkey. Faults are brought in between the steps, by
 * changing the file or by swapping shell.context.fileOps.
 */
#include <QtTest>

#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>


#include "FailingOps.h"
#include "FileChecks.h"
#include "NumkeyCipher.h"
#include "PMinput.h"
#include "PPData1.h"
#include "RecordFile.h"
#include "Records.h"
#include "Seams.h"
#include "Text1252.h"
#include "PastedText.h"
#include "UnreadableRecordFile.h"
#include "WindowDriver.h"
#include "Widgets.h"

using namespace kvx;
using namespace kvx::testing;
namespace fs = std::filesystem;

namespace {

// The window under test with the steps these tests share. Each test makes its own, so no record,
// captured value or queued answer passes from one test to another.
struct InputFixture : WindowDriver<TFormPMINPUT> {
    // Gives the base's Open defaults that suit this window: no records yet, and Numkey 17. The
    // tests that compare the list of previous records confirm 17 too, because another Numkey would
    // not bring the sample texts back.
    bool Open(int existingRecords = 0, int numkey = 17) { return WindowDriver::Open(existingRecords, numkey); }
    // The text only, whether or not the label is shown. Tests of a refused store therefore ask
    // Label5 for isVisible() instead.
    QString Verification() const { return Child<QLabel>("Label5")->text(); }

    // Numkey, CONFIRM and the answer to the question, as a user would.
    void ConfirmNumkey(const QString& numkey, bool showPrevious = false) {
        // Queued before the keys are sent, because the question comes up while the second Enter is
        // still being handled. With an empty record file no question is asked, and the answer is
        // not needed.
        shell.messages.answers.push_back(showPrevious);
        QTest::keyClicks(Field("MaskEdit4"), numkey);
        PressEnter();  // leaves the field: the Numkey rule puts the focus on CONFIRM
        PressEnter();  // presses it
    }
    // Stops one step short of storing: Enter in the password box puts the focus on CONFIRM, and
    // the caller's own PressEnter() then stores. That gap lets a test change the file or the file
    // operations just before the store.
    void EnterRecord(const QString& website, const QString& login, const QString& password) {
        TypeAndEnter("MaskEdit1", website);
        TypeAndEnter("MaskEdit2", login);
        TypeAndEnter("MaskEdit3", password);
    }
    // Reads the file again at each call, so it tells what is on disk and not what the window
    // believes. Empty lines are left out, which is why line counts here are multiples of four for
    // complete records.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        ReadRecordLines(folder(), lines);
        return lines;
    }
};

// The flush fails, and so does the cut-back after it, as on a device that
// fails every write from some moment on: the record stays in the file.
class CutBackFails : public FileOps {
public:
    // The flush and the cut-back are the only operations replaced; writing stays as in FileOps, so
    // the record's bytes do reach the file before the flush reports its error.
    std::error_code Sync(FileHandle) const override { return std::make_error_code(std::errc::io_error); }
    // Reports failure without touching the file, so what was appended stays there. The error is
    // the same EIO as the flush gives, and its text is what the test looks for in the message.
    std::error_code Truncate(FileHandle, std::uint64_t) const override {
        return std::make_error_code(std::errc::io_error);
    }
};

// The record typed as far as the stage: 1 website and login, 2 up to CONFIRM, 3 stored.
void TypeAndEnterAll(InputFixture& f, int stage) {
    f.TypeAndEnter("MaskEdit1", "site.example");
    // The login is typed without Enter, so stage 1 ends inside the box with "half" not yet taken
    // by the field's rule. Stages 2 and 3 leave the box with the PressEnter() further down.
    f.Field("MaskEdit2")->setFocus();
    QTest::keyClicks(f.Field("MaskEdit2"), "half");
    if (stage == 1) return;
    f.PressEnter();
    f.TypeAndEnter("MaskEdit3", "pw!");
    // The password's Enter has put the focus on CONFIRM, so this one stores the record and stage 3
    // ends on NEXT.
    if (stage == 3) f.PressEnter();
}

}  // namespace

// QtTest runs the private slots as tests; a slot whose name ends in _data is not a test itself but
// fills the table for the slot of the same name without the ending. A new test must be declared
// here among the slots, or it is not run.
class TestInputWindow : public QObject {
    Q_OBJECT

private slots:
    void firstRecordGetsSerial001WithoutAQuestion();
    void nextSerialFollowsTheLastLine();
    void threeRecordsInOneOpeningUnderOneNumkey();
    void doubleClickOnConfirmStoresOnceAndKeepsTheVerification();
    void nextLeavesNothingToUndo();
    void rawViewMatchesTheFileAfterStoring();
    void showingPreviousRecords_data();
    void showingPreviousRecords();
    void listOpensAtItsEndAndTakesTheFocusOnAClick();
    void overlongLineIsShownCut();
    void decryptShowsWhatWasTyped();
    void storingSerial999EndsTheInput();
    void openingWith999RecordsBarsInput();
    void loginAndPasswordRules_data();
    void loginAndPasswordRules();
    void emptyLoginKeepsTheFocusSilently();
    void numkeyRule_data();
    void numkeyRule();
    void endLeavesWhateverTheNumkeyHolds();
    void escapeKeepsTheWindowAndWhatWasTyped_data();
    void escapeKeepsTheWindowAndWhatWasTyped();
    void skippedFieldStoresNoStaleValue();
    void storingAgainWithoutNextKeysTheNewSerial();
    void refusedStoreSaysWhyAndOffersConfirmAgain_data();
    void refusedStoreSaysWhyAndOffersConfirmAgain();
    void recordLeftByAFailedCutBackIsReadAgain();
    void pastedLineBreaksBecomeBlanksInEveryField_data();
    void pastedLineBreaksBecomeBlanksInEveryField();
    void heldKeyActsOnce_data();
    void heldKeyActsOnce();
    void pasteNearTheLimitIsCleanedThenCut_data();
    void pasteNearTheLimitIsCleanedThenCut();
    void websiteLeavesOutWhatTheFileCannotHold_data();
    void websiteLeavesOutWhatTheFileCannotHold();
    void damagedFileTails_data();
    void damagedFileTails();
    void controlsAndCaptions();
    void unreadableFileClosesTheWindow_data();
    void unreadableFileClosesTheWindow();
};

// Follows the first record from the opening of the window to the file, checking focus and status
// at each stop: Numkey, website, CONFIRM, then NEXT. The other tests lean on this path without
// checking it again.
void TestInputWindow::firstRecordGetsSerial001WithoutAQuestion() {
    InputFixture f;
    QVERIFY(f.Open());
    QCOMPARE(f.Status(), QString("Please input Numkey"));
    QCOMPARE(f.Focus(), f.Field("MaskEdit4"));
    f.ConfirmNumkey("5");
    // There are no previous records to show, so the window goes straight on to the website without
    // asking.
    QVERIFY(f.shell.messages.questions.isEmpty());
    QCOMPARE(f.Status(), QString("Please input Website/reference"));
    QCOMPARE(f.Focus(), f.Field("MaskEdit1"));
    QVERIFY(!f.window->findChild<QGroupBox*>("GroupBox2")->isVisible());

    f.EnterRecord("https://bank.example", "alice", "S3cret!");
    QCOMPARE(f.Focus(), f.Button("ButtonCONFIRM"));
    QCOMPARE(f.Status(), QString("Press CONFIRM if all input are correct"));
    f.PressEnter();

    const std::vector<std::string> lines = f.Lines();
    QCOMPARE(lines.size(), std::size_t(4));
    // All four lines of a record start with its serial, padded to three digits, and one blank. The
    // first four characters are therefore the same in each line.
    for (const std::string& line : lines) QCOMPARE(line.substr(0, 4), std::string("001 "));
    QCOMPARE(lines[0], std::string("001 https://bank.example"));
    const StoredRecord record = GroupRecords(lines)[0];
    // The serial takes part in the ciphering along with the Numkey: 1 is the record's serial, 5
    // the Numkey typed above. With either one different the texts would not be expected to come
    // back.
    const PlainFields back = DecipherRecordFields(1, 5, record.loginText, record.passwordText);
    QCOMPARE(back.login, std::string("alice"));
    QCOMPARE(back.password, std::string("S3cret!"));
    QCOMPARE(f.Verification(), QString("VERIFICATION OK"));
    QVERIFY(f.Button("ButtonDECRYPT")->isVisible());
    QVERIFY(f.Button("ButtonNEXT")->isVisible());
    QCOMPARE(f.Focus(), f.Button("ButtonNEXT"));
    // CONFIRM goes away once the record is stored, so that a further Enter or click cannot store
    // the same record twice.
    QVERIFY(!f.Button("ButtonCONFIRM")->isVisible());
    QCOMPARE(f.Status(), QString("Encryption in progress, please wait"));
}

// CONFIRM puts NEXT where it was: the second click of a double click on
// CONFIRM lands on NEXT, which has just appeared under the pointer, and
// must not press it and take "VERIFICATION OK" away before it is read.
void TestInputWindow::doubleClickOnConfirmStoresOnceAndKeepsTheVerification() {
    InputFixture f;
    QVERIFY(f.Open());
    f.ConfirmNumkey("5");
    f.EnterRecord("https://bank.example", "alice", "S3cret!");
    QPushButton* confirm = f.Button("ButtonCONFIRM");
    // Makes sure the two buttons really overlap. If the layout moved them apart, the second click
    // would miss NEXT and the checks below would pass without testing anything.
    QVERIFY(confirm->geometry().intersects(f.Button("ButtonNEXT")->geometry()));
    DoubleClickOn(confirm, confirm->rect().center());
    // Four lines are one record; a store run by each of the two clicks would give eight.
    QCOMPARE(f.Lines().size(), std::size_t(4));
    QVERIFY(f.Button("ButtonNEXT")->isVisible());
    QCOMPARE(f.Verification(), QString("VERIFICATION OK"));
    QVERIFY(f.Child<QLabel>("Label5")->isVisible());
    QCOMPARE(f.Field("MaskEdit2")->text(), QString("alice"));  // NEXT would have emptied the boxes
}

// NEXT empties the boxes for good: Ctrl+Z gives the stored record back to none of them.
void TestInputWindow::nextLeavesNothingToUndo() {
    InputFixture f;
    QVERIFY(f.Open());
    f.ConfirmNumkey("5");
    f.EnterRecord("https://bank.example", "alice", "S3cret!");
    f.PressEnter();  // CONFIRM
    // NEXT is clicked with the mouse, after Enter on CONFIRM has stored the record and made the
    // button visible.
    QTest::mouseClick(f.Button("ButtonNEXT"), Qt::LeftButton);
    // QLineEdit keeps its own undo history, and emptying a box as an ordinary edit would leave the
    // old text within reach of Ctrl+Z. Each box is asked in turn, and its name is the message if
    // it fails.
    for (const char* name : {"MaskEdit1", "MaskEdit2", "MaskEdit3"}) {
        f.Field(name)->setFocus();
        QTest::keyClick(f.Field(name), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY2(f.Field(name)->text().isEmpty(), name);
    }
}

// The next serial comes from the last line that holds something, not from the number of lines in
// the file: 41 records with empty lines before and after them still lead to 042.
void TestInputWindow::nextSerialFollowsTheLastLine() {
    InputFixture f;
    QVERIFY(WriteRecords(f.folder(), 41, 17, f.data.random));
    // Empty lines anywhere are neither shown nor counted.
    WriteBytes(RecordFilePath(f.folder()), "\r\n\r\n" + ReadBytes(RecordFilePath(f.folder())) + "\r\n\r\n");
    // Opened with no existing records asked for, which leaves the file prepared above as it is;
    // the 41 * 4 = 164 lines in the raw view confirm that.
    QVERIFY(f.Open());
    QCOMPARE(f.window->findChild<QPlainTextEdit*>("Memo1")->toPlainText().split('\n').size(), 41 * 4);
    f.ConfirmNumkey("17");
    f.EnterRecord("", "bob", "pw");
    f.PressEnter();
    const std::vector<std::string> lines = f.Lines();
    // 42 records of four lines are 168. The empty lines around the old records are not among them.
    QCOMPARE(lines.size(), std::size_t(42 * 4));
    QCOMPARE(lines.back().substr(0, 4), std::string("042 "));
    QCOMPARE(lines[41 * 4], std::string("042 "));  // an empty website: serial and blank only
}

// The Numkey is confirmed once and holds for all records stored until the window is closed, while
// each record is still ciphered under its own serial.
void TestInputWindow::threeRecordsInOneOpeningUnderOneNumkey() {
    InputFixture f;
    QVERIFY(f.Open());
    f.ConfirmNumkey("123");
    for (int n = 1; n <= 3; ++n) {
        // For n = 2 this enters site2, login2 and 222; one arg() call fills all three %1 marks.
        f.EnterRecord(QString("site%1").arg(n), QString("login%1").arg(n), QString("%1%1%1").arg(n));
        f.PressEnter();
        QCOMPARE(f.Verification(), QString("VERIFICATION OK"));
        QTest::mouseClick(f.Button("ButtonNEXT"), Qt::LeftButton);
        // NEXT leads back to the website, not to the Numkey, so the loop can enter the next record
        // at once.
        QCOMPARE(f.Focus(), f.Field("MaskEdit1"));
        QVERIFY(f.Field("MaskEdit3")->text().isEmpty());
        QCOMPARE(f.Status(), QString("Encryption in progress, please wait"));
    }
    const std::vector<std::string> lines = f.Lines();
    const std::vector<StoredRecord> records = GroupRecords(lines);
    QCOMPARE(records.size(), std::size_t(3));
    for (int n = 1; n <= 3; ++n) {
        QCOMPARE(records[n - 1].serial, n);
        // The serial changes with each record and the Numkey stays 123. A record ciphered under
        // the serial of the one before it would fail here.
        const PlainFields back = DecipherRecordFields(n, 123, records[n - 1].loginText, records[n - 1].passwordText);
        QCOMPARE(back.login, "login" + std::to_string(n));
        QCOMPARE(back.password, std::string(3, char('0' + n)));
    }
    // The raw view shows every line once, the newest last.
    const QStringList shown = f.window->findChild<QPlainTextEdit*>("Memo1")->toPlainText().split('\n');
    // Three records of four lines. More would mean that a store added lines to the view that it
    // already showed.
    QCOMPARE(shown.size(), 12);
    QCOMPARE(shown.last(), QString::fromStdString(lines.back()));
}

// The view may be typed into; storing shows the file as it is, not the edits.
void TestInputWindow::rawViewMatchesTheFileAfterStoring() {
    InputFixture f;
    QVERIFY(f.Open(2));
    auto* view = f.window->findChild<QPlainTextEdit*>("Memo1");
    // Puts a line into the view that the file does not have. If storing merely added the new
    // record's lines to the view, this one would still stand among them.
    view->appendPlainText("typed by the user");
    f.ConfirmNumkey("17");
    f.EnterRecord("w", "l", "p");
    f.PressEnter();
    QStringList expected;
    for (const std::string& line : f.Lines()) expected << QString::fromStdString(line);
    QCOMPARE(view->toPlainText().split('\n'), expected);
    // Two records from the opening and one stored make 3 * 4 = 12 lines. Checking the number as
    // well rules out that view and file agree because both came out short.
    QCOMPARE(expected.size(), 12);
}

// The answer to the question is the only thing that differs between the rows; file and Numkey are
// the same.
void TestInputWindow::showingPreviousRecords_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("No keeps the raw view") << false;
    QTest::newRow("Yes lists every complete record") << true;
}

// Answers the question both ways for the same file. On No the list stays hidden and the test ends
// there; on Yes the list must hold the deciphered records in file order.
void TestInputWindow::showingPreviousRecords() {
    QFETCH(bool, yes);
    InputFixture f;
    QVERIFY(WriteRecords(f.folder(), 2, 17, f.data.random));
    // Two stray lines: an incomplete last group is no record.
    WriteBytes(RecordFilePath(f.folder()), ReadBytes(RecordFilePath(f.folder())) + "003 a\r\n003 b\r\n");
    QVERIFY(f.Open());
    // The same 17 the records were written with, so that the deciphered lines can be compared with
    // SampleRecord.
    f.ConfirmNumkey("17", yes);
    QCOMPARE(f.shell.messages.questions, QStringList{"Want to show all previous password now?"});
    RecordListView* list = f.List();
    QCOMPARE(list->isVisible(), yes);
    if (!yes) return;
    const QStringList lines = list->Lines();
    // One heading and three lines for each of the two complete records: website, login and
    // password. The record's fourth line in the file is not listed, and neither are the stray 003
    // lines.
    QCOMPARE(lines.size(), 1 + 2 * 3);
    QCOMPARE(lines[0], QString("SERIAL/WEBSITE/LOGIN NAME/PASSWORD"));
    for (int serial = 1; serial <= 2; ++serial) {
        const PlainRecord plain = SampleRecord(serial);
        const QString lead = QString("00%1 ").arg(serial);
        // The heading takes index 0, so the lines of record s start at 3 * s - 2: indexes 1 to 3
        // for serial 1, and 4 to 6 for serial 2.
        QCOMPARE(lines[3 * serial - 2], lead + QString::fromStdString(plain.website));
        QCOMPARE(lines[3 * serial - 1], lead + QString::fromStdString(plain.login));
        QCOMPARE(lines[3 * serial], lead + QString::fromStdString(plain.password));
    }
    // Odd serials in blue, even in maroon.
    QCOMPARE(list->LineColour(1), QColor(0, 0, 255));
    // Index 4 is the first line of serial 2, as index 1 is that of serial 1. The colour goes by
    // the record's serial, not by the line's place in the list.
    QCOMPARE(list->LineColour(4), QColor(0x80, 0, 0));
}

// As the main window's list: the user may click into it to scroll by keys.
void TestInputWindow::listOpensAtItsEndAndTakesTheFocusOnAClick() {
    InputFixture f;
    // Forty records give 121 lines with the heading, meant to be more than the list can show at
    // once.
    QVERIFY(f.Open(40));
    f.ConfirmNumkey("17", true);
    // Lets events still waiting be handled before the scroll bar is read, since a view may settle
    // its range only then.
    QCoreApplication::processEvents();
    QScrollBar* bar = f.List()->verticalScrollBar();
    // Without something to scroll, value and maximum would both be 0 and the next check would hold
    // wherever the list opened.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(f.List()->focusPolicy(), Qt::ClickFocus);  // never a tab stop
    QTest::mouseClick(f.List()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(f.Focus(), f.List());
}

// A damaged line of a megabyte is shown cut, in the raw view before and after
// storing, and in the list.
void TestInputWindow::overlongLineIsShownCut() {
    InputFixture f;
    const QString overlong = QString::fromStdString(OverlongWebsite(1));
    // Only record 1 gets the overlong website; record 2 stays ordinary, so the file still ends in
    // a sound record and can be added to.
    QVERIFY(WriteRecordsWithWebsite(f.folder(), 2, 17, f.data.random, 1, overlong.toStdString()));
    QVERIFY(f.Open());
    auto* raw = f.window->findChild<QPlainTextEdit*>("Memo1");
    const QString shownLine = ShownText("001 " + overlong);
    // The ellipsis marks a cut line. This proves that the sample is long enough to be cut, without
    // which the comparisons below would say nothing about cutting.
    QVERIFY(shownLine.endsWith(QChar(0x2026)));
    QCOMPARE(raw->toPlainText().split('\n').first(), shownLine);

    f.ConfirmNumkey("17", true);
    // The list cuts the website alone and puts the serial in front of it, while the raw view cuts
    // the whole line with the serial in it. The two therefore stop at different characters of the
    // website.
    QCOMPARE(f.List()->LineText(1), "001 " + ShownText(overlong));
    f.EnterRecord("w", "l", "p");
    f.PressEnter();
    QCOMPARE(f.Verification(), QString("VERIFICATION OK"));
    const QStringList shown = raw->toPlainText().split('\n');
    // The line is cut for display only: it still counts as one line, and the three records fill
    // twelve.
    QCOMPARE(shown.size(), 12);
    QCOMPARE(shown.first(), shownLine);
    QCOMPARE(shown.last(), QString::fromStdString(f.Lines().back()));
}

// The password is made of characters at the edges of what the password rule accepts, and 200 is
// the highest Numkey. DECRYPT must give both texts back exactly, the backslash included.
void TestInputWindow::decryptShowsWhatWasTyped() {
    InputFixture f;
    QVERIFY(f.Open(3));
    f.ConfirmNumkey("200");
    f.EnterRecord("mail", "me@example.org", "`^_[]\\!z");
    f.PressEnter();
    QTest::mouseClick(f.Button("ButtonDECRYPT"), Qt::LeftButton);
    QCOMPARE(f.shell.messages.messages, QStringList{"Login is : me@example.org\nPass is : `^_[]\\!z"});
}

// 999 is the last serial that three digits can hold. The record that takes it is stored and
// verified like any other, and only then is the input closed off.
void TestInputWindow::storingSerial999EndsTheInput() {
    InputFixture f;
    QVERIFY(f.Open(998));
    f.ConfirmNumkey("9");
    f.EnterRecord("last", "last", "last");
    f.PressEnter();
    QCOMPARE(GroupRecords(f.Lines()).back().serial, 999);
    QCOMPARE(f.Verification(), QString("VERIFICATION OK"));
    QCOMPARE(f.shell.messages.messages, QStringList{"Total record of password reached maximum 999"});
    QVERIFY(!f.Button("ButtonNEXT")->isVisible());
    // Nothing leads to a thousandth record.
    for (const char* field : {"MaskEdit1", "MaskEdit2", "MaskEdit3"}) QVERIFY(!f.Field(field)->isEnabled());
    // CONFIRM is clicked although the input is over; the file must stay at 999 * 4 = 3996 lines.
    QTest::mouseClick(f.Button("ButtonCONFIRM"), Qt::LeftButton);
    QCOMPARE(f.Lines().size(), std::size_t(999 * 4));
}

// A file that is already full is found when the window opens, so the Numkey cannot even be typed
// and the way to its CONFIRM stays shut.
void TestInputWindow::openingWith999RecordsBarsInput() {
    InputFixture f;
    QVERIFY(f.Open(999));
    QCOMPARE(f.Status(), QString("Record maximum reached, no more password can be entered."));
    QVERIFY(f.Focus() != f.Field("MaskEdit4"));
    QVERIFY(!f.Field("MaskEdit4")->isEnabled());
    QVERIFY(!f.Button("ButtonNUMCONFIRM")->isVisible());
}

// The flag is "N" for a text of digits only, "A" for other accepted texts, and empty for refused
// ones. One letter among digits is enough for "A", as in "123a".
void TestInputWindow::loginAndPasswordRules_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("flag");
    QTest::newRow("letters") << "abc" << true << "A";
    QTest::newRow("digits only") << "123" << true << "N";
    QTest::newRow("digits then a letter") << "123a" << true << "A";
    QTest::newRow("punctuation only") << "!#$" << true << "A";
    // The rows "!" and "z" are the two ends of the accepted range. The blank lies just below it
    // and "{" just above, and both are refused.
    QTest::newRow("! alone") << "!" << true << "A";
    QTest::newRow("z alone") << "z" << true << "A";
    QTest::newRow("blank") << "a b" << false << "";
    QTest::newRow("{") << "a{" << false << "";
    QTest::newRow("|") << "|" << false << "";
    QTest::newRow("}") << "}" << false << "";
    QTest::newRow("~") << "~x" << false << "";
    QTest::newRow("accented letter") << QString::fromUtf8("caf\u00e9") << false << "";
    QTest::newRow("tab") << "a\tb" << false << "";
}

// Login and password keep the same rule, so each row runs once for either box, with a fresh window
// each time. What differs is where an accepted text leads: from the login to the password, from
// the password to CONFIRM.
void TestInputWindow::loginAndPasswordRules() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, flag);
    for (const char* name : {"MaskEdit2", "MaskEdit3"}) {
        InputFixture f;
        QVERIFY(f.Open());
        f.ConfirmNumkey("7");
        const bool login = QByteArray(name) == "MaskEdit2";
        f.TypeAndEnter(name, text);
        // A reference into f.data, bound after the field was left, so it shows what the rule
        // captured on Enter.
        const std::string& captured = login ? f.data.capturedLogin : f.data.capturedPassword;
        // The exact text is compared for accepted rows only; a refused row needs no more than a
        // capture that is not empty.
        QCOMPARE(QString::fromLatin1(captured.c_str()), accepted ? text : QString::fromLatin1(captured.c_str()));
        QVERIFY(!captured.empty());  // captured even when refused
        QCOMPARE(QString::fromStdString(login ? f.data.loginFamilyFlag : f.data.passwordFamilyFlag), flag);
        if (!accepted) {
            // A refused text holds the focus in its own box, so the user can correct it at once.
            QCOMPARE(f.Focus(), f.Field(name));
            QCOMPARE(f.Status(), QString("Sorry, you have input invalid character"));
        } else if (login) {
            QCOMPARE(f.Focus(), f.Field("MaskEdit3"));
            QCOMPARE(f.Status(), QString("Please input Password"));
        } else {
            QCOMPARE(f.Focus(), f.Button("ButtonCONFIRM"));
            // RESET is offered together with CONFIRM once the password is accepted.
            QVERIFY(f.Button("ButtonRESET")->isVisible());
        }
    }
}

// The website may be empty but the login may not. Enter on an empty login does nothing: the prompt
// stays instead of turning into an error, and the focus does not move.
void TestInputWindow::emptyLoginKeepsTheFocusSilently() {
    InputFixture f;
    QVERIFY(f.Open());
    f.ConfirmNumkey("7");
    f.TypeAndEnter("MaskEdit1", "");
    QCOMPARE(f.Status(), QString("Please input Login"));  // an empty website is fine
    QCOMPARE(f.Focus(), f.Field("MaskEdit2"));
    f.PressEnter();
    QCOMPARE(f.Focus(), f.Field("MaskEdit2"));
    QCOMPARE(f.Status(), QString("Please input Login"));
}

// The value column is what the text is read as, and the range from 1 to 200 is applied to that
// value, not to the text. 1 and 200 are the ends that pass, 0 and 201 the nearest that do not.
void TestInputWindow::numkeyRule_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("200") << "200" << 200;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("201") << "201" << 201;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letters") << "abc" << 0;
    // Reading stops at the first character that does not fit, so "12a" counts as 12 and is
    // accepted, while "abc" has no number at its start and counts as 0.
    QTest::newRow("12a") << "12a" << 12;
    QTest::newRow("blank 5") << " 5" << 5;
    QTest::newRow("007") << "007" << 7;
    QTest::newRow("-5") << "-5" << -5;
    // A leading $ makes the number hexadecimal: C8 is 12 * 16 + 8 = 200, the highest value
    // allowed.
    QTest::newRow("$C8") << "$C8" << 200;
}

// Types the text, leaves the field and checks both outcomes of the rule. The value is kept in
// f.data even when it is out of range; what depends on the range is whether CONFIRM appears and
// who gets the focus.
void TestInputWindow::numkeyRule() {
    QFETCH(QString, text);
    QFETCH(int, value);
    InputFixture f;
    QVERIFY(f.Open());
    QTest::keyClicks(f.Field("MaskEdit4"), text);
    f.PressEnter();
    QCOMPARE(f.data.numkeyValue, value);
    const bool inRange = value >= 1 && value <= 200;
    QCOMPARE(f.Button("ButtonNUMCONFIRM")->isVisible(), inRange);
    if (inRange) {
        QCOMPARE(f.Status(), QString("Press CONFIRM to proceed"));
        // The focus goes to CONFIRM by itself, which is what lets ConfirmNumkey get by with two
        // Enters.
        QCOMPARE(f.Focus(), f.Button("ButtonNUMCONFIRM"));
        // Back into the field hides the button until it is left again in range.
        f.Field("MaskEdit4")->setFocus();
        QVERIFY(!f.Button("ButtonNUMCONFIRM")->isVisible());
    } else {
        QCOMPARE(f.Status(), QString("Sorry, your input value is out of permitted range"));
        QCOMPARE(f.Focus(), f.Field("MaskEdit4"));
    }
}

// An out-of-range Numkey holds the focus when the field is left with Enter, but it must not hold
// the user in the window: END closes it with the 0 still in the box.
void TestInputWindow::endLeavesWhateverTheNumkeyHolds() {
    InputFixture f;
    QVERIFY(f.Open());
    QTest::keyClicks(f.Field("MaskEdit4"), "0");
    QTest::mouseClick(f.Button("ButtonEND"), Qt::LeftButton);
    QVERIFY(!f.window->isVisible());
    QCOMPARE(f.data.numkeyValue, 0);  // END ran no rule
}

// Only END and the close box leave; Escape throws nothing away.
void TestInputWindow::escapeKeepsTheWindowAndWhatWasTyped_data() {
    // Stage 0 is handled by the test itself, since the Numkey is not confirmed yet; stages 1 to 3
    // are passed on to TypeAndEnterAll.
    QTest::addColumn<int>("stage");
    QTest::newRow("Numkey typed") << 0;
    QTest::newRow("website and login typed") << 1;
    QTest::newRow("on CONFIRM") << 2;
    QTest::newRow("on NEXT after storing") << 3;
}

// Takes down the focus and the boxes at each stage, sends Escape, and expects both unchanged.
// Escape could do harm at different places, so it is tried in a field, on CONFIRM and on NEXT.
void TestInputWindow::escapeKeepsTheWindowAndWhatWasTyped() {
    QFETCH(int, stage);
    InputFixture f;
    QVERIFY(f.Open());
    if (stage == 0) {
        QTest::keyClicks(f.Field("MaskEdit4"), "7");
    } else {
        f.ConfirmNumkey("7");
        TypeAndEnterAll(f, stage);
    }
    QWidget* focus = f.Focus();
    QVERIFY(focus);
    const QStringList boxes = {f.Field("MaskEdit1")->text(), f.Field("MaskEdit2")->text(), f.Field("MaskEdit4")->text()};
    // Sent twice by different ways: first straight to the widget with the focus, then to the
    // native window, from where Qt passes it on as it would a key from the keyboard.
    QTest::keyClick(focus, Qt::Key_Escape);
    QTest::keyClick(f.window->windowHandle(), Qt::Key_Escape);
    // A close that was only queued would take effect here, before the window is asked whether it
    // is still visible.
    QCoreApplication::processEvents();
    QVERIFY(f.window->isVisible());
    QCOMPARE(f.Focus(), focus);
    QCOMPARE(QStringList({f.Field("MaskEdit1")->text(), f.Field("MaskEdit2")->text(), f.Field("MaskEdit4")->text()}),
             boxes);
    // Shows that the window can still be left, so Escape was not stopped by blocking every way
    // out.
    QTest::mouseClick(f.Button("ButtonEND"), Qt::LeftButton);
    QVERIFY(!f.window->isVisible());
}

// A field the user clicks past never runs its rule; storing must not take the
// value it held for an earlier record.
void TestInputWindow::skippedFieldStoresNoStaleValue() {
    InputFixture f;
    QVERIFY(f.Open());
    f.ConfirmNumkey("7");
    f.EnterRecord("one", "first-login", "pw1");
    f.PressEnter();
    QTest::mouseClick(f.Button("ButtonNEXT"), Qt::LeftButton);
    // NEXT empties the box but not the captured value. This is the stale login that the second
    // store must not use; were it gone already, the rest of the test would prove nothing.
    QCOMPARE(f.data.capturedLogin, std::string("first-login"));

    // Set without Enter, since the point here is the login: the website needs only a text in its
    // box.
    f.Field("MaskEdit1")->setText("two");
    QTest::mouseClick(f.Field("MaskEdit3"), Qt::LeftButton);  // past the login box
    QCOMPARE(f.Focus(), f.Field("MaskEdit3"));
    QTest::keyClicks(f.Field("MaskEdit3"), "pw2");
    f.PressEnter();
    QCOMPARE(f.Focus(), f.Button("ButtonCONFIRM"));
    // CONFIRM has the focus but cannot store, as the login box is empty. It sends the user back to
    // that box with its prompt, and the file keeps the one record it had.
    f.PressEnter();
    QCOMPARE(f.Lines().size(), std::size_t(4));
    QCOMPARE(f.Focus(), f.Field("MaskEdit2"));
    QCOMPARE(f.Status(), QString("Please input Login"));
}

// Stored, then the password left again without NEXT: the new record must be
// keyed by the serial it is written under.
void TestInputWindow::storingAgainWithoutNextKeysTheNewSerial() {
    InputFixture f;
    QVERIFY(f.Open());
    f.ConfirmNumkey("44");
    f.EnterRecord("one", "login-a", "pass-a");
    f.PressEnter();
    // Without NEXT the website and the login are still in their boxes, so leaving the password
    // again is enough to make CONFIRM ready for a second record.
    f.TypeAndEnter("MaskEdit3", "pass-b");
    f.PressEnter();
    const std::vector<StoredRecord> records = GroupRecords(f.Lines());
    QCOMPARE(records.size(), std::size_t(2));
    QCOMPARE(records[1].serial, 2);
    // The login was first ciphered for serial 1. Reusing that text in record 2 would fail here, so
    // this shows that it was ciphered anew under serial 2.
    const PlainFields back = DecipherRecordFields(2, 44, records[1].loginText, records[1].passwordText);
    QCOMPARE(back.login, std::string("login-a"));
    QCOMPARE(back.password, std::string("pass-b"));
}

// What is done to the file or the file operations between typing the record and pressing CONFIRM.
// The values travel through the table as int and are turned back by StoreFault(fault).
enum class StoreFault { FileRemoved, ReadOnly, FlushFails, AnotherProgramAppended };

// Every way a CONFIRM can be refused: the status line says why nothing was
// written, CONFIRM is offered again, and once the cause is gone (or, for a
// record another program added, at once) the next CONFIRM stores the record.
void TestInputWindow::refusedStoreSaysWhyAndOffersConfirmAgain_data() {
    // storedAs is the serial the record gets in the end: 3 where the fault is undone, 4 where
    // another program has taken 003 in the meantime.
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("storedAs");
    QTest::newRow("record file removed") << int(StoreFault::FileRemoved) << QString::fromLocal8Bit(std::strerror(ENOENT))
                                         << 3;
    QTest::newRow("read-only record file") << int(StoreFault::ReadOnly)
                                           << QString::fromStdString(AccessDeniedText()) << 3;
    QTest::newRow("flush fails") << int(StoreFault::FlushFails) << QString::fromLocal8Bit(std::strerror(EIO)) << 3;
    QTest::newRow("another program appended a record")
        << int(StoreFault::AnotherProgramAppended) << QString("so the next record is 004") << 4;
}

// Sets one fault, presses CONFIRM, checks that the refusal leaves the file alone, undoes the fault
// and presses CONFIRM again without retyping anything. A removed file counts as empty bytes here,
// and as one line in the raw view, because splitting an empty text gives one part.
void TestInputWindow::refusedStoreSaysWhyAndOffersConfirmAgain() {
    QFETCH(int, fault);
    QFETCH(QString, reason);
    QFETCH(int, storedAs);
    // Declared before the fixture so that it outlives it: the context holds only a pointer to
    // these operations.
    const FailingOps failingFlush(FailingOps::Step::Sync);
    InputFixture f;
    QVERIFY(f.Open(2));
    f.ConfirmNumkey("7");
    f.EnterRecord("three.example", "third", "pw3");
    const fs::path file = RecordFilePath(f.folder());
    switch (StoreFault(fault)) {
        case StoreFault::FileRemoved: fs::remove(file); break;
        case StoreFault::ReadOnly: fs::permissions(file, fs::perms::owner_read); break;
        case StoreFault::FlushFails: f.shell.context.fileOps = &failingFlush; break;
        case StoreFault::AnotherProgramAppended: {
            RandomSource random;
            // Writes a complete set of three records in a folder of its own, so that a real record
            // 003 can be taken from it as another program would have written it.
            QVERIFY(WriteRecords(f.folder() / "other", 3, 7, random));
            const std::vector<std::string> other = SplitRecordLines(ReadBytes(RecordFilePath(f.folder() / "other")));
            std::string third;
            for (std::size_t i = 8; i < 12; ++i) third += other[i] + "\r\n";
            WriteBytes(file, ReadBytes(file) + third);
            break;
        }
    }
    // Taken after the fault is in place, so that a record from the other program belongs to what
    // must be kept.
    const std::string before = fs::exists(file) ? ReadBytes(file) : std::string();
    f.PressEnter();  // CONFIRM
    QCOMPARE(f.shell.messages.errors.size(), 1);
    QVERIFY2(f.shell.messages.errors[0].contains(reason), qPrintable(f.shell.messages.errors[0]));
    QVERIFY2(f.Status().startsWith("Record 003 was not stored: ") && f.Status().contains(reason), qPrintable(f.Status()));
    // The new serial is announced only when it changes; with the other faults the record would
    // still become 003.
    QCOMPARE(f.Status().endsWith("CONFIRM stores it as 004"), storedAs == 4);
    // The file is as it was before CONFIRM. When the flush fails, this means that the lines just
    // appended have been cut off again.
    QCOMPARE(fs::exists(file) ? ReadBytes(file) : std::string(), before);
    QVERIFY(!f.Child<QLabel>("Label5")->isVisible());
    QVERIFY(f.Button("ButtonRESET")->isVisible());
    QCOMPARE(f.Focus(), f.Button("ButtonCONFIRM"));
    // The raw view shows the file as it is now.
    QCOMPARE(f.Child<QPlainTextEdit>("Memo1")->toPlainText().split('\n').size(), fs::exists(file) ? int(f.Lines().size()) : 1);

    switch (StoreFault(fault)) {
        // The file is put back with two records, so 003 is still the next serial and the record
        // waiting in the boxes fits.
        case StoreFault::FileRemoved: QVERIFY(WriteRecords(f.folder(), 2, 17, f.data.random)); break;
        case StoreFault::ReadOnly: fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write); break;
        case StoreFault::FlushFails: f.shell.context.fileOps = &RealFileOps(); break;
        // Nothing to undo: the refusal has already made the window take note of the added record,
        // and the next CONFIRM stores as 004.
        case StoreFault::AnotherProgramAppended: break;
    }
    f.PressEnter();  // CONFIRM again
    // Still the one error from the first CONFIRM, so the second raised none.
    QCOMPARE(f.shell.messages.errors.size(), 1);
    QCOMPARE(f.Verification(), QString("VERIFICATION OK"));
    const std::vector<StoredRecord> records = GroupRecords(f.Lines());
    QCOMPARE(records.size(), std::size_t(storedAs));
    QCOMPARE(records.back().serial, storedAs);
    QCOMPARE(records.back().website, std::string("three.example"));
    // Deciphered with the serial it was stored under. For 004 the texts must have been ciphered
    // again, since the first attempt was made for 003.
    const PlainFields back = DecipherRecordFields(storedAs, 7, records.back().loginText, records.back().passwordText);
    QCOMPARE(back.login, std::string("third"));
    QCOMPARE(back.password, std::string("pw3"));
}

// The flush fails and so does the cut-back after it: the record stays in the
// file. The window reads the file again and goes on from what it holds, so
// the next record takes the serial after it.
void TestInputWindow::recordLeftByAFailedCutBackIsReadAgain() {
    InputFixture f;
    QVERIFY(f.Open(2));
    // Declared after the fixture, so it is destroyed first. The context must therefore be given
    // the real operations again before the test ends, which happens right after CONFIRM.
    const CutBackFails failing;
    f.ConfirmNumkey("7");
    f.EnterRecord("three.example", "third", "pw3");
    // Swapped in only for this one store; the opening and the typing before it run on the real
    // operations.
    f.shell.context.fileOps = &failing;
    f.PressEnter();
    f.shell.context.fileOps = &RealFileOps();
    QCOMPARE(f.shell.messages.errors.size(), 1);
    QVERIFY(f.shell.messages.errors[0].contains(QString::fromLocal8Bit(std::strerror(EIO))));
    QVERIFY(f.shell.messages.errors[0].contains("The record may be in the file."));
    QCOMPARE(GroupRecords(f.Lines()).size(), std::size_t(3));  // the cut-back did fail
    // Unlike a refused store, this one does not offer CONFIRM again, because that would write the
    // record a second time. The status says what is known: the record is there, but its flush
    // failed.
    QCOMPARE(f.Status(), QString("Record 003 is in the file, but it may not be safe on disk"));
    QVERIFY(f.Child<QPlainTextEdit>("Memo1")->toPlainText().split('\n').last().startsWith("003 "));
    QCOMPARE(f.Verification(), QString("VERIFICATION OK"));
    // The window goes on as after a successful store, so the Enter below presses NEXT.
    QCOMPARE(f.Focus(), f.Button("ButtonNEXT"));
    f.PressEnter();  // NEXT
    f.EnterRecord("four.example", "fourth", "pw4");
    f.PressEnter();
    QCOMPARE(f.shell.messages.errors.size(), 1);
    const std::vector<StoredRecord> records = GroupRecords(f.Lines());
    QCOMPARE(records.size(), std::size_t(4));
    // The serial after the record that stayed in the file. Taking 003 again would give two records
    // the same serial.
    QCOMPARE(records.back().serial, 4);
    QCOMPARE(records.back().website, std::string("four.example"));
}

// A one-line field turns each run of pasted line breaks and tabs into one
// blank; what the field's rule then makes of it is its own rule's business.
void TestInputWindow::pastedLineBreaksBecomeBlanksInEveryField_data() {
    // The fields share the cleaning but not the rules: the website takes the blank that is left,
    // the login and the password refuse it, and the Numkey is read up to the first character that
    // does not belong to a number.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("status");  // after leaving the field
    // Pasted where the cursor stands (the |) in a text already there; a "!" typed
    // next lands behind what was pasted.
    QTest::newRow("website, in the middle") << "MaskEdit1" << "ab|cd" << "x\r\ny" << "abx y!cd" << "Please input Login";
    // The run of three characters, CR, LF and tab, becomes a single blank, and it is this blank
    // that the login rule then refuses.
    QTest::newRow("login") << "MaskEdit2" << "|" << "first\r\n\tsecond" << "first second!"
                           << "Sorry, you have input invalid character";
    QTest::newRow("password") << "MaskEdit3" << "|" << "pw\t1" << "pw 1!" << "Sorry, you have input invalid character";
    // At either end of the text a run goes: a password copied with the line break after it.
    QTest::newRow("password with its line break") << "MaskEdit3" << "|" << "pw1\n" << "pw1!"
                                                  << "Press CONFIRM if all input are correct";
    // The breaks on both sides go, leaving "7", and the "!" typed behind it does not matter: "7!"
    // is read as 7.
    QTest::newRow("Numkey") << "MaskEdit4" << "|" << "\r\n7\r\n" << "7!" << "Press CONFIRM to proceed";
}

// Fills the fields before the one under test, puts the cursor where the mark stands, pastes by
// Ctrl+V and types a "!" to show where the cursor ended up. For "ab|cd" and "x\r\ny" that gives
// "abx y!cd".
void TestInputWindow::pastedLineBreaksBecomeBlanksInEveryField() {
    QFETCH(QString, field);
    QFETCH(QString, existing);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    QFETCH(QString, status);
    InputFixture f;
    QVERIFY(f.Open());
    if (field != "MaskEdit4") {
        f.ConfirmNumkey("7");
        if (field != "MaskEdit1") f.TypeAndEnter("MaskEdit1", "site.example");
        if (field == "MaskEdit3") f.TypeAndEnter("MaskEdit2", "login");
    }
    QLineEdit* box = f.Field(qPrintable(field));
    box->setFocus();
    box->setText(QString(existing).remove('|'));
    // The place of the mark is also the cursor position in the text without it, because only the
    // mark was removed: 2 for "ab|cd".
    box->setCursorPosition(int(existing.indexOf('|')));
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(box, "!");
    QCOMPARE(box->text(), shown);
    f.PressEnter();
    QCOMPARE(f.Status(), status);
}

// A held Enter or Space acts once in the input window too, in both forms a
// real X server sends it: on the Numkey's CONFIRM (one question), on CONFIRM
// (one record stored), and in a field (the focus moves on one field).
void TestInputWindow::heldKeyActsOnce_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("form");
    // Each place is tried with both forms in which a held key arrives, since a guard that relies
    // on the mark for automatic repeats would miss the presses that do not carry it.
    for (Held form : {Held::PressesAlone, Held::UnmarkedPairs}) {
        QTest::addRow("Enter on the Numkey's CONFIRM, %s", Describe(form)) << "ButtonNUMCONFIRM" << int(Qt::Key_Return) << int(form);
        QTest::addRow("Space on the Numkey's CONFIRM, %s", Describe(form)) << "ButtonNUMCONFIRM" << int(Qt::Key_Space) << int(form);
        QTest::addRow("Enter on CONFIRM, %s", Describe(form)) << "ButtonCONFIRM" << int(Qt::Key_Return) << int(form);
        QTest::addRow("Space on CONFIRM, %s", Describe(form)) << "ButtonCONFIRM" << int(Qt::Key_Space) << int(form);
        QTest::addRow("Enter in the website field, %s", Describe(form)) << "MaskEdit1" << int(Qt::Key_Return) << int(form);
    }
}

// Brings the focus to the named widget by the usual steps, holds the key there and checks that one
// action followed. The counts cover the whole test, so the steps before the held key are part of
// them.
void TestInputWindow::heldKeyActsOnce() {
    QFETCH(QString, where);
    QFETCH(int, key);
    QFETCH(int, form);
    InputFixture f;
    // Two records must exist, or the Numkey's CONFIRM would have no question to ask.
    QVERIFY(f.Open(2));
    // More answers than the one question expected, so that a question asked again by mistake would
    // also find one and show up in the count below.
    f.shell.messages.answers = {false, false, false};
    QTest::keyClicks(f.Field("MaskEdit4"), "17");
    f.PressEnter();
    if (where != "ButtonNUMCONFIRM") {
        f.PressEnter();
        if (where == "ButtonCONFIRM") {
            f.EnterRecord("held.example", "holder", "pw!");
        } else {
            f.Field(qPrintable(where))->setFocus();
            QTest::keyClicks(f.Field(qPrintable(where)), "held.example");
        }
    }
    QCOMPARE(f.Focus()->objectName(), where);
    HoldKey(key, Held(form));
    QCOMPARE(f.shell.messages.questions.size(), 1);  // the Numkey's CONFIRM asks once
    // Two records are 8 lines and a third makes 12; a second store by the held key would make 16.
    QCOMPARE(f.Lines().size(), std::size_t(where == "ButtonCONFIRM" ? 12 : 8));
    // After storing, NEXT has the focus while the key is still down. Had it been pressed, the
    // focus would have moved on to the website.
    if (where == "ButtonCONFIRM") QCOMPARE(f.Focus()->objectName(), QString("ButtonNEXT"));  // not pressed
    if (where == "MaskEdit1") QCOMPARE(f.Focus()->objectName(), QString("MaskEdit2"));
    QVERIFY(f.shell.messages.errors.isEmpty());
}

// A paste near a field's limit is cleaned first (line breaks and tabs to one
// blank, characters the record file cannot hold left out) and then cut to the
// room left, so that every character that fits stays.
void TestInputWindow::pasteNearTheLimitIsCleanedThenCut_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("existing");  // characters already typed, the cursor behind them
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("added");
    // The limit is 90, so 5 characters fit. Cleaned first, the paste is "a bcdef" and "a bcd"
    // stays; cut first, the five would be "a" and four line-break characters.
    QTest::newRow("website, line breaks") << "MaskEdit1" << 85 << "a\r\n\r\nbcdef" << "a bcd";
    // Two characters fit. The two that the file cannot hold are dropped before the count, so they
    // do not use up the room that "xy" needs.
    QTest::newRow("website, unfit characters") << "MaskEdit1" << 88 << QString::fromUtf8("\u6f22\u5b57xyz") << "xy";
    QTest::newRow("website, exactly the room") << "MaskEdit1" << 87 << "p\tq" << "p q";
    // Three characters fit. The tabs become one blank, and it stays because there is text in front
    // of it; only at the ends of the whole text does a run disappear.
    QTest::newRow("login, tabs") << "MaskEdit2" << 47 << "\t\t\tuvw" << " uv";
    QTest::newRow("password, a line break") << "MaskEdit3" << 14 << "\r\nxy" << " x";
    // The Numkey holds three characters and has one, so " 50" is cut to " 5".
    QTest::newRow("Numkey") << "MaskEdit4" << 1 << "\r\n\r\n50" << " 5";
    // An empty paste stands for a typed key: with all 50 characters of the login used, it adds
    // nothing.
    QTest::newRow("a typed key at the limit") << "MaskEdit2" << 50 << "" << "";
}

// Fills the box up to the given length by typing, then pastes or types one more key. What was
// there before must stay whole, and only the end of the pasted text may be lost.
void TestInputWindow::pasteNearTheLimitIsCleanedThenCut() {
    QFETCH(QString, field);
    QFETCH(int, existing);
    QFETCH(QString, pasted);
    QFETCH(QString, added);
    InputFixture f;
    QVERIFY(f.Open());
    if (field != "MaskEdit4") f.ConfirmNumkey("7");
    QLineEdit* box = f.Field(qPrintable(field));
    box->setFocus();
    const QString before = field == "MaskEdit4" ? QString("1") : QString(existing, 'k');
    QTest::keyClicks(box, before);
    // Checks that the typed text was accepted in full, so the room left is really what the row
    // counts on.
    QCOMPARE(box->text(), before);
    if (pasted.isEmpty()) {
        QTest::keyClick(box, Qt::Key_X);
    } else {
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(box->text(), before + added);
    // The cursor stands behind what was kept, not where it would be if the whole paste had gone
    // in.
    QCOMPARE(box->cursorPosition(), int(box->text().size()));
}

// kept is the text in the box, captured the bytes that go on to the file in Windows-1252, where é
// is E9 and € is 80. toldSo is set only where characters were lost: turning breaks and tabs into
// blanks is done without a notice.
void TestInputWindow::websiteLeavesOutWhatTheFileCannotHold_data() {
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QByteArray>("captured");
    QTest::addColumn<bool>("toldSo");
    QTest::newRow("Windows-1252 letters") << QString::fromUtf8("caf\u00e9 \u20ac") << false
                                          << QString::fromUtf8("caf\u00e9 \u20ac") << QByteArray("caf\xe9 \x80") << false;
    QTest::newRow("typed CJK") << QString::fromUtf8("a\u6f22b") << false << "ab" << QByteArray("ab") << true;
    QTest::newRow("pasted line break") << "line1\r\nline2" << true << "line1 line2" << QByteArray("line1 line2") << false;
    QTest::newRow("pasted tab") << "line2\tx" << true << "line2 x" << QByteArray("line2 x") << false;
    // U+2028, the Unicode line separator, counts as a line break too, so it becomes a blank and is
    // not reported as a character left out.
    QTest::newRow("pasted run of breaks and tabs") << "a\r\n\t\n\rb\u2028c" << true << "a b c" << QByteArray("a b c")
                                                   << false;
    QTest::newRow("pasted tab and CJK") << QString::fromUtf8("a\t\u6f22b") << true << "a b" << QByteArray("a b") << true;
}

// Enters the text by paste or key by key, then checks the box, the notice and, once the field is
// left, the bytes captured.
void TestInputWindow::websiteLeavesOutWhatTheFileCannotHold() {
    QFETCH(QString, entered);
    QFETCH(bool, pasted);
    QFETCH(QString, kept);
    QFETCH(QByteArray, captured);
    QFETCH(bool, toldSo);
    InputFixture f;
    QVERIFY(f.Open());
    f.ConfirmNumkey("7");
    QLineEdit* website = f.Field("MaskEdit1");
    if (pasted) {
        QGuiApplication::clipboard()->setText(entered);
        QTest::keyClick(website, Qt::Key_V, Qt::ControlModifier);
    } else {
        for (QChar ch : entered) {
            // The character travels as the text of the event, and that is what QLineEdit inserts;
            // the key code plays no part, so letters without a key of their own can be typed as
            // well.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(website, &key);
        }
    }
    QCOMPARE(website->text(), kept);
    // Read before Enter, because leaving the field replaces the notice with the prompt for the
    // login.
    QCOMPARE(f.Status() == "Characters the record file cannot hold were left out", toldSo);
    f.PressEnter();
    QCOMPARE(f.data.capturedWebsite, captured.toStdString());
}

// Record files as people edit, copy and restore them, through INPUT.
void TestInputWindow::damagedFileTails_data() {
    QTest::addColumn<QByteArray>("tail");        // after records 001 and 002
    QTest::addColumn<bool>("stores");
    QTest::addColumn<int>("namedLine");          // in the refusal and the status note; 0 for none
    QTest::newRow("well-formed") << QByteArray() << true << 0;
    // Two lines with the same serial are half a record. Adding 003 behind them would mix the new
    // record with the old lines.
    QTest::newRow("short last group") << QByteArray("003 a\r\n003 b\r\n") << false << 9;
    QTest::newRow("last line no serial") << QByteArray("note\r\n") << false << 9;
    QTest::newRow("last line a negative serial") << QByteArray("-99 x\r\n") << false << 9;
    // A complete group of four, but serials start at 001, so 000 is refused although the number of
    // lines is right.
    QTest::newRow("serial 000") << QByteArray("000 a\r\n000 b\r\n000 c\r\n000 d\r\n") << false << 9;
    QTest::newRow("empty lines and lone LF") << QByteArray("\r\n\n") << true << 0;
    // The "-" is not written to the file; it tells the test to take away the last line end instead
    // of adding a tail.
    QTest::newRow("no final line end") << QByteArray("-") << true << 0;
}

// Opens the window on the altered file and tries to store a third record. The damage is announced
// in a note at the opening and does not stop the typing; it is the store that is refused, with the
// file left byte for byte as it was.
void TestInputWindow::damagedFileTails() {
    QFETCH(QByteArray, tail);
    QFETCH(bool, stores);
    QFETCH(int, namedLine);
    InputFixture f;
    QVERIFY(WriteRecords(f.folder(), 2, 17, f.data.random));
    std::string bytes = ReadBytes(RecordFilePath(f.folder()));
    // Drops the final CR and LF, so the last line of 002 ends without a break. The new record must
    // then start on a line of its own, which the check of the last group's serial and website
    // shows.
    if (tail == "-")
        bytes.resize(bytes.size() - 2);
    else
        bytes += tail.toStdString();
    WriteBytes(RecordFilePath(f.folder()), bytes);
    QVERIFY(f.OpenWindow());
    const QString note = f.Child<StatusLine>("StatusBar1")->Note();
    QCOMPARE(note.isEmpty(), namedLine == 0);
    if (namedLine) QVERIFY2(note.endsWith(QString("line %1").arg(namedLine)), qPrintable(note));
    f.ConfirmNumkey("17");
    f.EnterRecord("three.example", "third", "pw3");
    f.PressEnter();
    QCOMPARE(f.shell.messages.errors.size(), stores ? 0 : 1);
    if (stores) {
        QCOMPARE(f.Verification(), QString("VERIFICATION OK"));
        const std::vector<StoredRecord> records = GroupRecords(f.Lines());
        QCOMPARE(records.back().serial, 3);
        QCOMPARE(records.back().website, std::string("three.example"));
        return;
    }
    const QString refusal = f.shell.messages.errors[0];
    // The refusal names both the serial that was to be stored and the line that stands in the way,
    // so the user can find it in the file.
    QVERIFY2(refusal.contains("003") && refusal.contains(QString("line %1").arg(namedLine)), qPrintable(refusal));
    QCOMPARE(ReadBytes(RecordFilePath(f.folder())), bytes);
    QVERIFY(f.window->isVisible());
    QVERIFY(!f.window->findChild<QLabel*>("Label5")->isVisible());
}

// Pins the texts, the limits and the positions users know. The limits of the three text boxes are
// also written in the group box's title, so a change to one needs a change to the other.
void TestInputWindow::controlsAndCaptions() {
    InputFixture f;
    QVERIFY(f.Open());
    QCOMPARE(f.window->windowTitle(), QString("KORVANE RIRUZ VERSION 2.0         INPUT DATA WITH INDIVIDUAL NUMKEY"));
    QCOMPARE(f.window->findChild<QGroupBox*>("GroupBox1")->title(),
             QString("Website/reference (Max. 90)      Login (Max. 50)    Password (Max. 16)    Num key (1-200)"));
    // 90, 50 and 16 match the title; the Numkey's 3 is its length in characters, enough for "200",
    // while its value is checked when the field is left.
    const std::pair<const char*, int> limits[] = {{"MaskEdit1", 90}, {"MaskEdit2", 50}, {"MaskEdit3", 16}, {"MaskEdit4", 3}};
    for (const auto& [name, limit] : limits) {
        // The limit is asked of the validator because that is where a paste is cleaned and then
        // cut. QLineEdit's own maximum length cuts the text before a validator sees it, which
        // would turn that order round. The cast gives null for another kind of validator, and the
        // check then fails with the field's name.
        const auto* rule = dynamic_cast<const LineBreakValidator*>(f.Field(name)->validator());
        QVERIFY2(rule && rule->Limit() == limit, name);
    }
    QCOMPARE(f.window->findChild<QPlainTextEdit*>("Memo2")->toPlainText(),
             QString("Numkey is never recorded for security. You must use the \nsame Numkey to input and check for all "
                     "records, \notherwise some or all records will not be correct."));
    // Placed for a 1024 x 768 screen: scaled by 768 / 600, sizes of the fields kept.
    f.window->PlaceControlsFor({1024, 768});
    // Compared to the pixel, so a change in how the scaled numbers are rounded shows up here as
    // well.
    QCOMPARE(f.window->findChild<QWidget*>("GroupBox1")->geometry(), QRect(0, 10, 1004, 584));
    QCOMPARE(f.Button("ButtonEND")->geometry(), QRect(839, 604, 115, 40));
    QCOMPARE(f.window->findChild<QWidget*>("StatusBar1")->geometry(), QRect(1, 675, 1011, 19));
    QCOMPARE(f.Field("MaskEdit1")->size(), QSize(681, 24));
}

// The rows come from a shared helper. It has to fill a QString column named "shape", since that is
// what the test below fetches.
void TestInputWindow::unreadableFileClosesTheWindow_data() { AddUnreadableRecordFileShapes(); }

// Hands over the fixture before anything is opened, because the file has to be made unreadable
// first and the window must meet it on opening.
void TestInputWindow::unreadableFileClosesTheWindow() {
    QFETCH(QString, shape);
    InputFixture f;
    CheckUnreadableRecordFileClosesTheWindow(f, shape);
}

// Supplies main() with the application object the widgets need, and runs the class. The .moc file
// is included below it because a class with Q_OBJECT defined in a .cpp file needs its generated
// code in the same file.
QTEST_MAIN(TestInputWindow)
#include "tst_PMinput.moc"
