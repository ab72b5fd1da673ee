/*
 * Drives the amend window by keys, clicks and pastes, then compares the record file, the window's
 * texts and the shared data with what should have come of it. The usual path is to write sample
 * records, open the window, give the Numkey, look up a record number, type new values, press
 * CONFIRM, and press NEXT for another record. The fixture also records the messages shown and lets
 * a test put failing file operations in place of the real ones. Amended logins and passwords are
 * checked by deciphering them, since enciphering draws at random; lines that must stay are
 * compared as they stand.
 */
#include <QtTest>

#include <QClipboard>
#include <QDir>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

#include "FailingOps.h"
#include "FileChecks.h"
#include "NumkeyCipher.h"
#include "PMamend.h"
#include "PPData1.h"
#include "RecordFile.h"
#include "Records.h"
#include "Seams.h"
#include "UnreadableRecordFile.h"
#include "WindowDriver.h"
#include "Widgets.h"

using namespace kvx;
using namespace kvx::testing;
namespace fs = std::filesystem;

namespace {

// The sample records are enciphered under this Numkey and the tests type the same one, so the
// values found can be compared with the plain samples.
constexpr int kNumkey = 61;

struct AmendFixture : WindowDriver<TFormPPAMEND> {
    // Hides the driver's Open, which takes the Numkey as well, hence the qualified call. Tests
    // that need a file of another shape write it themselves and call OpenWindow instead.
    bool Open(int records) { return WindowDriver::Open(records, kNumkey); }
    QString Verification() const { return Child<QLabel>("Label5")->text(); }
    // Needs the focus in the Numkey box of a window just opened. The two Enters together lead from
    // there to the record number box, by which time the list and the lookup table are filled.
    void ConfirmNumkey(int numkey = kNumkey) {
        QTest::keyClicks(Field("MaskEdit4"), QString::number(numkey));
        PressEnter();
        PressEnter();
    }
    void LookUp(const QString& number) { TypeAndEnter("MaskEditRECNUM", number); }
    // A found record: new values, through the rules, then CONFIRM.
    void Amend(const QString& website, const QString& login, const QString& password) {
        // A lookup must have found a record first, since these boxes are hidden before that. What
        // is typed takes the place of the values found. Enter in the password box puts the focus
        // on CONFIRM, so the last Enter presses it.
        TypeAndEnter("MaskEdit1", website);
        TypeAndEnter("MaskEdit2", login);
        TypeAndEnter("MaskEdit3", password);
        PressEnter();
    }
    // Reads the disk anew at every call, so a copy taken before an amendment stays as the file was
    // then.
    std::string FileBytes() const { return ReadBytes(RecordFilePath(folder())); }
    std::vector<std::string> Lines() const { return SplitRecordLines(FileBytes()); }
    QStringList ListLines() const { return List()->Lines(); }
};

// Takes the record by its place, so serial 2 is index 1. That holds only while the lines given
// start at record 1 and have no gap or double before the one wanted; the index is not checked. The
// key comes from the serial found in the record itself.
PlainFields DecipherStored(const std::vector<std::string>& lines, int serial, int numkey = kNumkey) {
    const StoredRecord record = GroupRecords(lines)[std::size_t(serial - 1)];
    return DecipherRecordFields(record.serial, numkey, record.loginText, record.passwordText);
}

}  // namespace

class TestAmendWindow : public QObject {
    Q_OBJECT

private slots:
    void openingAndNumkeyStepListEveryRecord();
    void lookupFindsTheRecord_data();
    void lookupFindsTheRecord();
    void lookupRefusesSilently_data();
    void lookupRefusesSilently();
    void numberWithoutARecordCannotBeFound();
    void amendingLeavesEveryOtherLineAsItWas_data();
    void amendingLeavesEveryOtherLineAsItWas();
    void unchangedLoginAndPasswordStillDecipher();
    void threeAmendmentsUnderTheFirstNumkey();
    void failedRewriteLeavesTheFileAsItWas_data();
    void failedRewriteLeavesTheFileAsItWas();
    void recordGoneMeanwhileIsSaidAndTheListReadAgain();
    void pastedRecordNumberFindsTheRecord();
    void staleTemporaryFileNeverLeaks();
    void amendedButNotFlushedIsSaidAsWhatItIs();
    void unchangedLongWebsiteKeepsItsBytes();
    void twoRecordsUnderOneSerialAreNotMerged();
    void strayLinesAreNamedAndLeftInPlace();
    void skippedBoxStoresNoStaleValue();
    void secondConfirmRewritesTheSameRecord();
    void fullFileOpensAsUsual();
    void fileWithoutCompleteRecords();
    void listOpensAtItsTopAndKeepsItsPlaceAfterAmending();
    void closingWipesTheLookupTable();
    void escapeKeepsTheWindowAndWhatWasTyped_data();
    void escapeKeepsTheWindowAndWhatWasTyped();
    void controlsAndCaptions();
    void heldBackupIsSaidWithWhereTheFileIsKept();
    void heldBackupAndRecordFileAreSaidInOneBox();
    void unreadableFileClosesTheWindow_data();
    void unreadableFileClosesTheWindow();
    void heldKeyActsOnce_data();
    void heldKeyActsOnce();
};

void TestAmendWindow::openingAndNumkeyStepListEveryRecord() {
    AmendFixture f;
    QVERIFY(f.Open(3));
    QCOMPARE(f.Status(), QString("Please input Numkey"));
    QCOMPARE(f.Focus(), f.Field("MaskEdit4"));
    // The memo shows the file as it is, four lines to a record: 3 x 4 = 12.
    QCOMPARE(f.window->findChild<QPlainTextEdit*>("Memo1")->toPlainText().split('\n').size(), 12);
    QCOMPARE(f.data.lastSerial, 3);
    f.ConfirmNumkey();
    QVERIFY(f.shell.messages.questions.isEmpty());  // always lists, never asks
    QCOMPARE(f.Status(), QString("Please input the record number"));
    QCOMPARE(f.Focus(), f.Field("MaskEditRECNUM"));
    QCOMPARE(f.ListLines().size(), 1 + 3 * 3);
    QCOMPARE(f.ListLines()[5], "002 " + QString::fromStdString(SampleRecord(2).login));
    QCOMPARE(f.data.RecordLookupTable.size(), std::size_t(3));
    // The table counts from 0, so index 2 is record 3.
    QCOMPARE(f.data.RecordLookupTable[2].password, SampleRecord(3).password);
    // The boxes for new values stay hidden until a lookup has found a record.
    for (const char* box : {"MaskEdit1", "MaskEdit2", "MaskEdit3"}) QVERIFY(!f.Field(box)->isVisible());
}

// The number is read from the front: blanks before it are skipped and reading stops at the first
// other character. A leading zero does not make it octal, so "012" is 12 and not 10.
void TestAmendWindow::lookupFindsTheRecord_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("serial");
    QTest::newRow("7") << "7" << 7;
    QTest::newRow("blanks then 12") << "  12" << 12;
    QTest::newRow("12 then letters") << "12ab" << 12;
    QTest::newRow("012") << "012" << 12;
}

void TestAmendWindow::lookupFindsTheRecord() {
    QFETCH(QString, typed);
    QFETCH(int, serial);
    AmendFixture f;
    QVERIFY(f.Open(12));
    f.ConfirmNumkey();
    f.LookUp(typed);
    const PlainRecord plain = SampleRecord(serial);
    // The box no longer holds what was typed but the serial in three digits, "7" having become
    // "007".
    QCOMPARE(f.Field("MaskEditRECNUM")->text(), QString::fromStdString(FormatSerial(serial)));
    QCOMPARE(f.Field("MaskEdit1")->text(), QString::fromStdString(plain.website));
    QCOMPARE(f.Field("MaskEdit2")->text(), QString::fromStdString(plain.login));
    QCOMPARE(f.Field("MaskEdit3")->text(), QString::fromStdString(plain.password));
    QCOMPARE(f.Status(), QString("Please enter new Website"));
    QCOMPARE(f.Focus(), f.Field("MaskEdit1"));
    QCOMPARE(f.data.capturedWebsite, plain.website);
}

// With five records on file, 6 is the first number above the range. The other rows give zero, less
// than zero, or no number at all.
void TestAmendWindow::lookupRefusesSilently_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("0") << "0";
    QTest::newRow("negative") << "-3";
    QTest::newRow("letters") << "abc";
    QTest::newRow("empty") << "";
    QTest::newRow("above the last serial") << "6";
}

// Silent means that nothing changes: the typed text stays as it was and is not put into three
// digits, the status keeps its earlier wording, and the focus does not move.
void TestAmendWindow::lookupRefusesSilently() {
    QFETCH(QString, typed);
    AmendFixture f;
    QVERIFY(f.Open(5));
    f.ConfirmNumkey();
    f.LookUp(typed);
    QCOMPARE(f.Focus(), f.Field("MaskEditRECNUM"));
    QCOMPARE(f.Field("MaskEditRECNUM")->text(), typed);
    QCOMPARE(f.Status(), QString("Please input the record number"));
    QVERIFY(!f.Field("MaskEdit1")->isVisible());
    // END leaves the window whatever the box holds.
    QTest::mouseClick(f.Button("ButtonEND"), Qt::LeftButton);
    QVERIFY(!f.window->isVisible());
}

// A number within the range but without a record is treated otherwise than one outside it. The
// last serial is 4, so 3 passes the range check and the window has to answer that it found
// nothing.
void TestAmendWindow::numberWithoutARecordCannotBeFound() {
    AmendFixture f;
    QVERIFY(WriteRecords(f.folder(), 2, kNumkey, f.data.random));
    // Record 3 is missing; record 4 follows record 2 (written by hand, as storing refuses a gap).
    const PlainRecord plain = SampleRecord(4);
    const StoredFields stored = EncipherRecordFields(4, kNumkey, plain.login, 'A', plain.password, 'A', f.data.random);
    const RecordLines four = BuildRecordLines(4, plain.website, stored.loginText, stored.passwordText, f.data.random);
    std::string bytes = ReadBytes(RecordFilePath(f.folder()));
    // Each line needs its own line ending, or the next would run on from it.
    for (const std::string& line : four.lines) bytes += line + "\r\n";
    WriteBytes(RecordFilePath(f.folder()), bytes);
    QVERIFY(f.OpenWindow());
    f.ConfirmNumkey();
    f.LookUp("3");
    QCOMPARE(f.Status(), QString("Cannot found"));
    // The number is put into three digits even though no record was found. The window stays
    // usable, as the lookup of record 4 shows.
    QCOMPARE(f.Field("MaskEditRECNUM")->text(), QString("003"));
    QCOMPARE(f.Focus(), f.Field("MaskEditRECNUM"));
    f.LookUp("4");
    QCOMPARE(f.Field("MaskEdit2")->text(), QString::fromStdString(plain.login));
}

// The first and last records have neighbours on one side only, so a rewrite that loses or doubles
// a line at either end of the file shows here.
void TestAmendWindow::amendingLeavesEveryOtherLineAsItWas_data() {
    QTest::addColumn<int>("serial");
    QTest::newRow("first") << 1;
    QTest::newRow("middle") << 4;
    QTest::newRow("last") << 7;
}

void TestAmendWindow::amendingLeavesEveryOtherLineAsItWas() {
    QFETCH(int, serial);
    AmendFixture f;
    QVERIFY(f.Open(7));
    // Taken before the amendment, as the lines of the other records are compared with it
    // afterwards.
    const std::vector<std::string> before = f.Lines();
    f.ConfirmNumkey();
    f.LookUp(QString::number(serial));
    f.Amend("changed site", "new-login", "N3w!pass");
    QCOMPARE(f.Verification(), QString("VERIFICATION OK"));
    QVERIFY(f.Button("ButtonNEXT")->isVisible());
    // This wording still stands when the amendment is over. What tells that it is done is the
    // verification text and the NEXT button.
    QCOMPARE(f.Status(), QString("Encryption in progress, please wait"));

    const std::vector<std::string> after = f.Lines();
    QCOMPARE(after.size(), before.size());
    // Four lines to a record: line index 13 gives 13 / 4 + 1 = 4, so it belongs to record 4 and is
    // left out when that one was amended.
    for (std::size_t i = 0; i < after.size(); ++i)
        if (int(i / 4) + 1 != serial) QCOMPARE(after[i], before[i]);
    // For serial 4 the record starts at index 12 and its lines are 12 to 15. All of them must
    // still begin with the serial and a blank.
    const std::size_t first = std::size_t(serial - 1) * 4;
    QCOMPARE(after[first], FormatSerial(serial) + " changed site");
    for (std::size_t i = first; i < first + 4; ++i) QCOMPARE(after[i].substr(0, 4), FormatSerial(serial) + " ");
    QCOMPARE(DecipherStored(after, serial).login, std::string("new-login"));
    QCOMPARE(DecipherStored(after, serial).password, std::string("N3w!pass"));
    QVERIFY(f.FileBytes().ends_with("\r\n"));
    QStringList fileLines;
    for (const std::string& line : after) fileLines << QString::fromStdString(line);
    // The memo must show the file as rewritten, not as it was when the window opened.
    QCOMPARE(f.window->findChild<QPlainTextEdit*>("Memo1")->toPlainText().split('\n'), fileLines);
    // The list shows the new values in the old place, and a new lookup finds them.
    QCOMPARE(f.ListLines()[3 * serial - 2], QString::fromStdString(FormatSerial(serial)) + " changed site");
    QTest::mouseClick(f.Button("ButtonNEXT"), Qt::LeftButton);
    QCOMPARE(f.Focus(), f.Field("MaskEditRECNUM"));
    // NEXT empties the boxes but does not hide them again, unlike the state before the first
    // lookup.
    QVERIFY(f.Field("MaskEdit1")->isVisible() && f.Field("MaskEdit1")->text().isEmpty());
    f.LookUp(QString::number(serial));
    QCOMPARE(f.Field("MaskEdit2")->text(), QString("new-login"));
}

// The boxes are read before the first key is typed, so Amend types the found values over
// themselves. The website line must be the same text. The login and password lines need not be, as
// they are enciphered anew, and are therefore compared after deciphering.
void TestAmendWindow::unchangedLoginAndPasswordStillDecipher() {
    AmendFixture f;
    QVERIFY(f.Open(3));
    const std::string websiteLine = f.Lines()[4];
    f.ConfirmNumkey();
    f.LookUp("2");
    f.Amend(f.Field("MaskEdit1")->text(), f.Field("MaskEdit2")->text(), f.Field("MaskEdit3")->text());
    const std::vector<std::string> after = f.Lines();
    QCOMPARE(after[4], websiteLine);
    QCOMPARE(DecipherStored(after, 2).login, SampleRecord(2).login);
    QCOMPARE(DecipherStored(after, 2).password, SampleRecord(2).password);
}

// The Numkey is typed once and its box stays empty from then on, yet every later amendment must be
// enciphered under it. The serials go down and up again, so a rewrite that works only in file
// order would fail.
void TestAmendWindow::threeAmendmentsUnderTheFirstNumkey() {
    AmendFixture f;
    QVERIFY(f.Open(5));
    f.ConfirmNumkey();
    for (int serial : {5, 1, 3}) {
        f.LookUp(QString::number(serial));
        // The password becomes the serial times 1111, so 5555 for record 5, which tells the three
        // records apart when deciphered.
        f.Amend("", QString("login%1").arg(serial), QString("%1").arg(serial * 1111));
        QCOMPARE(f.Verification(), QString("VERIFICATION OK"));
        QTest::mouseClick(f.Button("ButtonNEXT"), Qt::LeftButton);
        QVERIFY(f.Field("MaskEdit4")->text().isEmpty());
    }
    const std::vector<std::string> lines = f.Lines();
    for (int serial : {5, 1, 3}) {
        QCOMPARE(DecipherStored(lines, serial).password, std::to_string(serial * 1111));
        // An emptied website still leaves its line, with the serial and the blank after it, so the
        // record keeps its four lines.
        QCOMPARE(lines[std::size_t(serial - 1) * 4], FormatSerial(serial) + " ");  // website emptied
    }
    QCOMPARE(DecipherStored(lines, 2).login, SampleRecord(2).login);
}

// A refused amendment leaves the file as it was, says why in the status line,
// and offers CONFIRM again; once the cause is gone, CONFIRM amends.
// The one box says first that the record was not amended, then which file
// step failed and why: the step may name a file other than the record file.
void TestAmendWindow::failedRewriteLeavesTheFileAsItWas_data() {
    QTest::addColumn<int>("step");  // -1: the record file is read-only
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("backupWaiting");  // an earlier amendment's file before it waits as QRDtemp.bak
    QTest::addColumn<QString>("named");       // the file the box names
    QTest::newRow("write") << int(FailingOps::Step::Write) << ENOSPC << false << kTempFileName;
    QTest::newRow("flush") << int(FailingOps::Step::Sync) << EIO << false << kTempFileName;
    QTest::newRow("rename") << int(FailingOps::Step::Rename) << EXDEV << false << kRecordFileName;
    QTest::newRow("read-only record file") << -1 << EACCES << false << kRecordFileName;
    // As when another program holds QRDB.bak (and QRDB.txt) on Windows.
    QTest::newRow("the waiting file before an earlier amendment cannot take its name")
        << int(FailingOps::Step::Rename) << EXDEV << true << kPendingBackupFileName;
}

void TestAmendWindow::failedRewriteLeavesTheFileAsItWas() {
    QFETCH(int, step);
    QFETCH(int, error);
    QFETCH(bool, backupWaiting);
    QFETCH(QString, named);
    // Declared before the fixture, which keeps a pointer to it, so it is destroyed after the
    // fixture. For the read-only row -1 is no step; 0 merely lets the object be built, and the
    // next lines do not use it.
    const FailingOps failing(static_cast<FailingOps::Step>(std::max(step, 0)));
    AmendFixture f;
    if (step >= 0) f.shell.context.fileOps = &failing;
    QVERIFY(f.Open(4));
    // On POSIX systems a rename replaces a read-only target without complaint, so there this row
    // cannot count on the rename to fail.
    if (step < 0) fs::permissions(RecordFilePath(f.folder()), fs::perms::owner_read);
    // The waiting file must be moved to QRDB.bak before a new amendment can leave its own copy.
    // Renaming fails in this row, so the amendment has to stop at that first move and name the
    // waiting file.
    if (backupWaiting) WriteBytes(PendingBackupFilePath(f.folder()), "the file before an earlier amendment\r\n");
    const std::string before = f.FileBytes();
    f.ConfirmNumkey();
    f.LookUp("2");
    f.Amend("x", "y", "z");
    // The read-only row sets no error number of its own to translate, so its text comes from the
    // helper for a denied access.
    const QString reason = step < 0 ? QString::fromStdString(AccessDeniedText()) : QString::fromLocal8Bit(std::strerror(error));
    QCOMPARE(f.shell.messages.errors.size(), 1);
    const QString box = f.shell.messages.errors[0];
    const fs::path namedFile = f.folder() / named.toStdU16String();
    const QString path = QDir::toNativeSeparators(QString::fromStdU16String(namedFile.u16string()));
    QVERIFY2(box.startsWith("Record 002 was not amended.\n") && box.contains(reason) && box.contains(path),
             qPrintable(box));
    // Refused means byte for byte unchanged, and with no temporary file left behind, whichever
    // step failed.
    QCOMPARE(f.FileBytes(), before);
    QVERIFY(!fs::exists(TempFilePath(f.folder())));
    QVERIFY(!f.window->findChild<QLabel*>("Label5")->isVisible());
    QVERIFY(!f.Button("ButtonNEXT")->isVisible());
    QVERIFY2(f.Status().startsWith("Record 002 was not amended. ") && f.Status().contains(reason) &&
                 f.Status().contains(path),
             qPrintable(f.Status()));
    QVERIFY(f.Button("ButtonRESET")->isVisible());
    QCOMPARE(f.Focus(), f.Button("ButtonCONFIRM"));

    // The cause is removed without closing the window. Nothing is typed again, so the second
    // CONFIRM has to work with the values still in the boxes.
    f.shell.context.fileOps = &RealFileOps();
    fs::permissions(RecordFilePath(f.folder()), fs::perms::owner_read | fs::perms::owner_write);
    f.PressEnter();  // CONFIRM again
    // Still one error, the one from the first attempt.
    QCOMPARE(f.shell.messages.errors.size(), 1);
    QCOMPARE(f.Verification(), QString("VERIFICATION OK"));
    QCOMPARE(DecipherStored(f.Lines(), 2).login, std::string("y"));
    // QRDB.bak holds the file from just before this amendment, in the row with a waiting file too,
    // and that waiting file is no longer there.
    QCOMPARE(ReadBytes(BackupFilePath(f.folder())), before);
    QVERIFY(!fs::exists(PendingBackupFilePath(f.folder())));
}

// Another program changed the file while the window was open: the refusal
// says so, and the list shows the file as it is now.
void TestAmendWindow::recordGoneMeanwhileIsSaidAndTheListReadAgain() {
    AmendFixture f;
    QVERIFY(f.Open(4));
    f.ConfirmNumkey();
    f.LookUp("4");
    RandomSource random;
    // The file is replaced after the lookup and before CONFIRM, so the window still holds a record
    // that the disk no longer has.
    fs::remove(RecordFilePath(f.folder()));
    QVERIFY(WriteRecords(f.folder(), 3, kNumkey, random));  // record 004 is gone
    const std::string before = f.FileBytes();
    f.Amend("x", "y", "z");
    QCOMPARE(f.shell.messages.errors.size(), 1);
    QVERIFY2(f.Status().startsWith("Record 004 was not amended. ") &&
                 f.Status().contains("the record file holds no record with that serial"),
             qPrintable(f.Status()));
    QCOMPARE(f.FileBytes(), before);
    // Both views must now show three records, 10 list lines and 12 memo lines, although the window
    // read four when it opened.
    QCOMPARE(f.ListLines().size(), 1 + 3 * 3);
    QCOMPARE(f.Child<QPlainTextEdit>("Memo1")->toPlainText().split('\n').size(), 12);
}

// A pasted record number, and a paste in any box, has its line breaks and
// tabs as blanks between words and none at its ends.
void TestAmendWindow::pastedRecordNumberFindsTheRecord() {
    AmendFixture f;
    QVERIFY(f.Open(4));
    f.ConfirmNumkey();
    QLineEdit* number = f.Field("MaskEditRECNUM");
    QGuiApplication::clipboard()->setText("3\r\n\t");
    QTest::keyClick(number, Qt::Key_V, Qt::ControlModifier);
    // Checked before Enter, so the text is seen to be cleaned by the paste itself and not by the
    // lookup.
    QCOMPARE(number->text(), QString("3"));  // the line break and tab at its end go
    f.PressEnter();
    QCOMPARE(f.Focus(), f.Field("MaskEdit1"));
    QCOMPARE(f.Field("MaskEdit1")->text(), QString::fromStdString(SampleRecord(3).website));
    QGuiApplication::clipboard()->setText("new\tsite\n");
    // Selecting all first lets the paste replace the website found by the lookup. The tab between
    // the words becomes a blank and the line break at the end goes.
    QTest::keyClick(f.Field("MaskEdit1"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f.Field("MaskEdit1"), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.Field("MaskEdit1")->text(), QString("new site"));
}

void TestAmendWindow::staleTemporaryFileNeverLeaks() {
    AmendFixture f;
    QVERIFY(f.Open(3));
    // Lines left by an earlier failure lie in the temporary file. The rewrite must start it
    // afresh: appending would carry them into the record file and give more than 3 x 4 = 12 lines.
    WriteBytes(TempFilePath(f.folder()), "001 left over\r\n001 from a failed amendment\r\n");
    f.ConfirmNumkey();
    f.LookUp("3");
    f.Amend("new", "a", "b");
    QVERIFY(f.FileBytes().find("left over") == std::string::npos);
    QCOMPARE(f.Lines().size(), std::size_t(12));
    QVERIFY(!fs::exists(TempFilePath(f.folder())));
}

// The rename happened; only flushing the folder after it failed.
void TestAmendWindow::amendedButNotFlushedIsSaidAsWhatItIs() {
    const FolderFlushFailsAfterRename failing;
    AmendFixture f;
    // Set before the window opens, and made before the fixture so that it lasts as long as the
    // pointer to it.
    f.shell.context.fileOps = &failing;
    QVERIFY(f.Open(3));
    f.ConfirmNumkey();
    f.LookUp("2");
    f.Amend("new.example", "newlogin", "newpass");
    // The new file is in place, so an error saying that nothing was amended would be false. The
    // window must report a message instead, and go on to the verification and NEXT as after any
    // amendment.
    QVERIFY2(f.shell.messages.errors.isEmpty(), qPrintable(f.shell.messages.errors.join('|')));
    QCOMPARE(f.shell.messages.messages.size(), 1);
    QVERIFY2(f.shell.messages.messages[0].contains("was amended"), qPrintable(f.shell.messages.messages[0]));
    QCOMPARE(f.Verification(), QString("VERIFICATION OK"));
    QVERIFY(f.Button("ButtonNEXT")->isVisible());
    QCOMPARE(DecipherStored(f.Lines(), 2).password, std::string("newpass"));
}

// A hand-edited website longer than the box holds, and only the password changed.
void TestAmendWindow::unchangedLongWebsiteKeepsItsBytes() {
    AmendFixture f;
    // 8 + 112 = 120 characters, more than the 90 the box can show. Storing the box's text would
    // cut the website by 30.
    const std::string longWebsite = "https://" + std::string(112, 'w');
    QVERIFY(WriteRecordsWithWebsite(f.folder(), 3, kNumkey, f.data.random, 2, longWebsite));
    QVERIFY(f.OpenWindow());
    f.ConfirmNumkey();
    f.LookUp("2");
    QCOMPARE(f.Field("MaskEdit1")->text().size(), 90);  // the box shows what it can
    f.PressEnter();                                      // website left as it was
    f.PressEnter();                                      // login too
    f.TypeAndEnter("MaskEdit3", "changed!");
    f.PressEnter();
    // An untouched box must leave the website line as the file has it, not as the box shows it.
    QCOMPARE(f.Lines()[4], "002 " + longWebsite);
    QCOMPARE(DecipherStored(f.Lines(), 2).password, std::string("changed!"));
    // An edited website follows the box's rules.
    QTest::mouseClick(f.Button("ButtonNEXT"), Qt::LeftButton);
    f.LookUp("2");
    // Once something else is typed, the box's text counts and the long website is replaced. The
    // three Enters after it pass the login and the password and press CONFIRM.
    f.TypeAndEnter("MaskEdit1", "short.example");
    f.PressEnter();
    f.PressEnter();
    f.PressEnter();
    QCOMPARE(f.Lines()[4], std::string("002 short.example"));
}

void TestAmendWindow::twoRecordsUnderOneSerialAreNotMerged() {
    AmendFixture f;
    QVERIFY(WriteRecords(f.folder(), 3, kNumkey, f.data.random));
    std::string bytes = f.FileBytes();
    const std::vector<std::string> lines = SplitRecordLines(bytes);
    for (int i = 4; i < 8; ++i) bytes += lines[std::size_t(i)] + "\r\n";  // record 002 once more, at the end
    WriteBytes(RecordFilePath(f.folder()), bytes);
    QVERIFY(f.OpenWindow());
    f.ConfirmNumkey();
    f.LookUp("2");
    f.Amend("x.example", "x", "y");
    QCOMPARE(f.shell.messages.errors.size(), 1);
    QVERIFY2(f.shell.messages.errors[0].contains("lines 5 and 13"), qPrintable(f.shell.messages.errors[0]));
    // With two records under one serial the window cannot tell which is meant, so it must change
    // neither and stay open.
    QCOMPARE(f.FileBytes(), bytes);
    QVERIFY(f.window->isVisible());
}

// Lines between records that form no record: named once, listed around, kept where they are.
void TestAmendWindow::strayLinesAreNamedAndLeftInPlace() {
    AmendFixture f;
    QVERIFY(WriteRecords(f.folder(), 3, kNumkey, f.data.random));
    std::string bytes = f.FileBytes();
    const std::size_t afterFirst = bytes.find("002 ");
    bytes.insert(afterFirst, "a note typed by hand\r\n\r\n001 half a record\r\n");
    WriteBytes(RecordFilePath(f.folder()), bytes);
    QVERIFY(f.OpenWindow());
    const QString note = f.Child<StatusLine>("StatusBar1")->Note();
    QVERIFY2(note.contains("line 5"), qPrintable(note));
    f.ConfirmNumkey();
    // The half record bears serial 001 and must not count as a fourth record or hide the real
    // record 1.
    QCOMPARE(f.data.RecordLookupTable.size(), std::size_t(3));
    f.LookUp("1");
    f.Amend("one.example", "first", "pw1");
    std::string after = f.FileBytes();
    // Everything from the stray lines on is byte for byte what it was.
    QCOMPARE(after.substr(after.find("a note")), bytes.substr(bytes.find("a note")));
    // Only the text before the note is split, so record 1 is the only record there and its place
    // matches its serial.
    QCOMPARE(DecipherStored(SplitRecordLines(after.substr(0, after.find("a note"))), 1).login, std::string("first"));
}

void TestAmendWindow::skippedBoxStoresNoStaleValue() {
    AmendFixture f;
    QVERIFY(f.Open(3));
    f.ConfirmNumkey();
    f.LookUp("1");
    // Amends record 1 first, so that a login from an earlier round exists which could be stored by
    // mistake.
    f.Amend("one", "first", "pw1");
    QTest::mouseClick(f.Button("ButtonNEXT"), Qt::LeftButton);
    f.LookUp("2");
    // The login box is cleared and skipped with the mouse: record 1's login must not land in record 2.
    f.Field("MaskEdit2")->clear();
    // The mouse leaves the login box without the Enter that would take over its content. The focus
    // still gets as far as CONFIRM, so CONFIRM itself has to notice the empty login.
    QTest::mouseClick(f.Field("MaskEdit3"), Qt::LeftButton);
    f.PressEnter();
    QCOMPARE(f.Focus(), f.Button("ButtonCONFIRM"));
    const std::string before = f.FileBytes();
    f.PressEnter();
    // Nothing is written, and the focus goes to the box that needs a value.
    QCOMPARE(f.FileBytes(), before);
    QCOMPARE(f.Focus(), f.Field("MaskEdit2"));
}

void TestAmendWindow::secondConfirmRewritesTheSameRecord() {
    AmendFixture f;
    QVERIFY(f.Open(3));
    f.ConfirmNumkey();
    f.LookUp("2");
    f.Amend("w", "first-try", "pw");
    // Goes straight back to the login box without NEXT or a new lookup, and leaves the website
    // alone. The record looked up must still be the target, so record 2 is rewritten and the file
    // stays at 12 lines.
    f.TypeAndEnter("MaskEdit2", "second-try");
    f.TypeAndEnter("MaskEdit3", "pw2");
    f.PressEnter();
    const std::vector<std::string> lines = f.Lines();
    QCOMPARE(lines.size(), std::size_t(12));
    QCOMPARE(DecipherStored(lines, 2).login, std::string("second-try"));
    QCOMPARE(DecipherStored(lines, 2).password, std::string("pw2"));
}

void TestAmendWindow::fullFileOpensAsUsual() {
    AmendFixture f;
    // 999 is the highest serial there is, so the file cannot take another record, but amending
    // must not be held back by that.
    QVERIFY(f.Open(999));
    QCOMPARE(f.Status(), QString("Please input Numkey"));
    QCOMPARE(f.Focus(), f.Field("MaskEdit4"));
    f.ConfirmNumkey();
    f.LookUp("999");
    f.Amend("w", "l", "p");
    QCOMPARE(f.Verification(), QString("VERIFICATION OK"));
    QVERIFY(f.Button("ButtonNEXT")->isVisible());  // amending adds no record
    QCOMPARE(f.Lines().size(), std::size_t(999 * 4));
}

void TestAmendWindow::fileWithoutCompleteRecords() {
    AmendFixture f;
    // No records are written by the driver here, so the folder has to exist before the file can be
    // put in it.
    QVERIFY(EnsureDataFolder(f.folder()) == std::nullopt);
    // Three lines of serial 1, one short of a record. The list therefore has its heading only.
    WriteBytes(RecordFilePath(f.folder()), "001 a\r\n001 b\r\n001 c\r\n");
    QVERIFY(f.OpenWindow());
    f.ConfirmNumkey();
    QCOMPARE(f.Focus(), f.Field("MaskEditRECNUM"));
    QCOMPARE(f.ListLines(), QStringList{"SERIAL/WEBSITE/LOGIN NAME/PASSWORD"});
    // Serial 1 is in the file, so it is within the range and the lookup answers. Serial 2 is above
    // it, so the window does nothing and the typed text is not put into three digits.
    f.LookUp("1");
    QCOMPARE(f.Status(), QString("Cannot found"));
    f.LookUp("2");
    QCOMPARE(f.Status(), QString("Cannot found"));  // refused silently: the text stays from before
    QCOMPARE(f.Field("MaskEditRECNUM")->text(), QString("2"));
}

void TestAmendWindow::listOpensAtItsTopAndKeepsItsPlaceAfterAmending() {
    AmendFixture f;
    QVERIFY(f.Open(40));
    f.ConfirmNumkey();
    // Lets the pending layout and scroll events run first, since the range of the bar is settled
    // only after them.
    QCoreApplication::processEvents();
    QScrollBar* bar = f.List()->verticalScrollBar();
    // Forty records make 1 + 3 x 40 = 121 lines. Without something to scroll the checks on the
    // position would pass whatever the window did.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);

    // The middle is neither end, so a list that jumps to its top or its bottom after being filled
    // again is caught either way.
    const int place = bar->maximum() / 2;
    bar->setValue(place);
    f.LookUp("20");
    f.Amend("changed site", "new-login", "N3w!pass");
    QCOMPARE(f.Verification(), QString("VERIFICATION OK"));
    QCoreApplication::processEvents();
    // The website of record 20 stands at index 3 x 20 - 2 = 58. This shows that the list was
    // filled again before its place is compared.
    QCOMPARE(f.ListLines()[3 * 20 - 2], QString("020 changed site"));
    QCOMPARE(bar->value(), place);

    QCOMPARE(f.List()->focusPolicy(), Qt::ClickFocus);  // never a tab stop
    // The viewport receives the mouse events of a scrolling widget, so the click goes there while
    // the focus is expected on the list itself.
    QTest::mouseClick(f.List()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(f.Focus(), f.List());
}

// Only END and the close box leave; Escape throws nothing away.
void TestAmendWindow::escapeKeepsTheWindowAndWhatWasTyped_data() {
    QTest::addColumn<int>("stage");
    QTest::newRow("Numkey typed") << 0;
    QTest::newRow("record number typed") << 1;
    QTest::newRow("website changed after a record number") << 2;
}

void TestAmendWindow::escapeKeepsTheWindowAndWhatWasTyped() {
    QFETCH(int, stage);
    AmendFixture f;
    QVERIFY(f.Open(3));
    if (stage == 0) QTest::keyClicks(f.Field("MaskEdit4"), "61");
    // Stage 2 builds on stage 1: the record number is typed there and Enter then looks it up.
    if (stage >= 1) {
        f.ConfirmNumkey();
        QTest::keyClicks(f.Field("MaskEditRECNUM"), "2");
    }
    if (stage == 2) {
        f.PressEnter();
        // No Enter follows, so the changed website exists only in the box when Escape comes.
        QTest::keyClicks(f.Field("MaskEdit1"), "new.example");
    }
    QWidget* focus = f.Focus();
    QVERIFY(focus);
    const QStringList boxes = {f.Field("MaskEdit4")->text(), f.Field("MaskEditRECNUM")->text(), f.Field("MaskEdit1")->text()};
    // Escape goes in two ways, straight to the focused widget and through the window's own key
    // delivery, so that a shortcut caught on either way would show.
    QTest::keyClick(focus, Qt::Key_Escape);
    QTest::keyClick(f.window->windowHandle(), Qt::Key_Escape);
    // A close that was only queued would take effect here, before the window is checked.
    QCoreApplication::processEvents();
    QVERIFY(f.window->isVisible());
    QCOMPARE(f.Focus(), focus);
    QCOMPARE(QStringList({f.Field("MaskEdit4")->text(), f.Field("MaskEditRECNUM")->text(), f.Field("MaskEdit1")->text()}),
             boxes);
    QTest::mouseClick(f.Button("ButtonEND"), Qt::LeftButton);
    QVERIFY(!f.window->isVisible());
}

void TestAmendWindow::closingWipesTheLookupTable() {
    AmendFixture f;
    QVERIFY(f.Open(3));
    f.ConfirmNumkey();
    QCOMPARE(f.data.RecordLookupTable.size(), std::size_t(3));
    f.window->close();  // the close box
    QVERIFY(!f.window->isVisible());
    f.window.reset();  // as the main window does once the window has closed
    // The data belongs to the fixture and outlives the window, so the table with the plain
    // passwords would still be there had the window not emptied it.
    QVERIFY(f.data.RecordLookupTable.empty());
}

void TestAmendWindow::controlsAndCaptions() {
    AmendFixture f;
    QVERIFY(f.Open(1));
    QCOMPARE(f.window->windowTitle(), QString("KORVANE RIRUZ VERSION 2.0        AMEND DATA WITH NUMKEY"));
    QCOMPARE(f.window->findChild<QLabel*>("Label6")->text(), QString("RECORD NUM"));
    // A lookup by name gives null for a control that does not exist: this window has no DECRYPT
    // button.
    QVERIFY(!f.Button("ButtonDECRYPT"));
    QVERIFY(f.List()->isVisibleTo(f.window->findChild<QGroupBox*>("GroupBox1")));
    // A given screen size makes the positions below the same on whatever screen the test runs.
    f.window->PlaceControlsFor({1920, 1080});
    QCOMPARE(f.window->findChild<QWidget*>("Memo1")->geometry(), QRect(28, 43, 1326, 432));
    QCOMPARE(f.Field("MaskEditRECNUM")->geometry(), QRect(28, 511, 73, 24));
}

// Another program holds QRDB.bak: the record is amended, and the box says
// where the file before the amendment is kept.
void TestAmendWindow::heldBackupIsSaidWithWhereTheFileIsKept() {
    class BackupHeld : public FileOps {
    public:
        // Only a rename onto the backup's name fails; the others go through to the real one, so
        // the new record file still takes its place.
        std::error_code Rename(const fs::path& from, const fs::path& to) const override {
            if (to.filename() == kBackupFileName) return std::make_error_code(std::errc::device_or_resource_busy);
            return FileOps::Rename(from, to);
        }
    };
    const BackupHeld held;
    AmendFixture f;
    f.shell.context.fileOps = &held;
    QVERIFY(f.Open(3));
    const std::string before = f.FileBytes();
    f.ConfirmNumkey();
    f.LookUp("2");
    f.Amend("new.example", "newlogin", "newpass");
    QVERIFY2(f.shell.messages.errors.isEmpty(), qPrintable(f.shell.messages.errors.join('|')));
    QCOMPARE(f.shell.messages.messages.size(), 1);
    const fs::path kept = PendingBackupFilePath(f.folder());
    const QString keptText = QDir::toNativeSeparators(QString::fromStdU16String(kept.u16string()));
    QVERIFY2(f.shell.messages.messages[0].contains("kept as " + keptText), qPrintable(f.shell.messages.messages[0]));
    // Although QRDB.bak could not be replaced, the file from before the amendment must be kept,
    // under the waiting name that the message gives.
    QCOMPARE(ReadBytes(kept), before);
    QCOMPARE(f.Verification(), QString("VERIFICATION OK"));
}

// Another program holds QRDB.bak, then QRDB.txt as well (Windows): the first
// amendment is made and says where the file before it waits; the next is
// not, and its one box says so first, then which file could not take its
// place and why.
void TestAmendWindow::heldBackupAndRecordFileAreSaidInOneBox() {
    if (!FilesCanBeHeldOpen()) QSKIP("no program can hold a file against others on this system");
    AmendFixture f;
    QVERIFY(f.Open(4));
    f.ConfirmNumkey();
    f.LookUp("1");
    // This amendment meets no obstacle and leaves a QRDB.bak, which the test can then hold.
    f.Amend("first.example", "first", "pw1");
    QCOMPARE(f.Verification(), QString("VERIFICATION OK"));
    const FileHeldOpen backupHeld(BackupFilePath(f.folder()));
    QVERIFY(backupHeld.Held());
    QTest::mouseClick(f.Button("ButtonNEXT"), Qt::LeftButton);
    f.LookUp("2");
    f.Amend("second.example", "second", "pw2");
    QCOMPARE(f.Verification(), QString("VERIFICATION OK"));
    QCOMPARE(f.shell.messages.messages.size(), 1);
    // The state after the second amendment. The third must leave exactly this.
    const std::string amended = f.FileBytes();
    QString box;
    {
        // Held only within this block, so the record file is free again when its bytes are read
        // below. The text of the box is copied out before the block ends.
        const FileHeldOpen recordHeld(RecordFilePath(f.folder()));
        QVERIFY(recordHeld.Held());
        QTest::mouseClick(f.Button("ButtonNEXT"), Qt::LeftButton);
        f.LookUp("4");
        f.Amend("fourth.example", "fourth", "pw4");
        QCOMPARE(f.shell.messages.errors.size(), 1);
        box = f.shell.messages.errors[0];
    }
    const fs::path kept = PendingBackupFilePath(f.folder());
    const QString keptText = QDir::toNativeSeparators(QString::fromStdU16String(kept.u16string()));
    // The box names the waiting file from the second amendment, as that one could not become
    // QRDB.bak and so stopped the third.
    QVERIFY2(box.startsWith("Record 004 was not amended.\n") && box.contains(keptText) &&
                 box.contains(QString::fromStdString(HeldFileText())),
             qPrintable(box));
    QVERIFY2(f.Status().startsWith("Record 004 was not amended. "), qPrintable(f.Status()));
    // Still the one message from the second amendment: the third adds an error and no second box.
    QCOMPARE(f.shell.messages.messages.size(), 1);
    QCOMPARE(f.FileBytes(), amended);
}

void TestAmendWindow::unreadableFileClosesTheWindow_data() { AddUnreadableRecordFileShapes(); }

void TestAmendWindow::unreadableFileClosesTheWindow() {
    QFETCH(QString, shape);
    AmendFixture f;
    CheckUnreadableRecordFileClosesTheWindow(f, shape);
}

// A key held on a control acts once, in both forms an X server sends a held
// key: the focus ends where one stroke puts it, and one amendment is made.
void TestAmendWindow::heldKeyActsOnce_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focusAfter");
    QTest::addColumn<int>("form");
    // The form travels through the table as a plain int and is turned back into its enum in the
    // test. Two forms with four places each make eight rows.
    for (Held form : {Held::PressesAlone, Held::UnmarkedPairs}) {
        QTest::addRow("Enter in the record number, %s", Describe(form)) << "MaskEditRECNUM" << int(Qt::Key_Return) << "MaskEdit1" << int(form);
        QTest::addRow("Enter in the website field, %s", Describe(form)) << "MaskEdit1" << int(Qt::Key_Return) << "MaskEdit2" << int(form);
        QTest::addRow("Enter on CONFIRM, %s", Describe(form)) << "ButtonCONFIRM" << int(Qt::Key_Return) << "ButtonNEXT" << int(form);
        QTest::addRow("Space on CONFIRM, %s", Describe(form)) << "ButtonCONFIRM" << int(Qt::Key_Space) << "ButtonNEXT" << int(form);
    }
}

void TestAmendWindow::heldKeyActsOnce() {
    QFETCH(QString, where);
    QFETCH(int, key);
    QFETCH(QString, focusAfter);
    QFETCH(int, form);
    AmendFixture f;
    QVERIFY(f.Open(3));
    f.ConfirmNumkey();
    // Text is set directly and only Enter is sent as a key, so each stage is reached by single
    // strokes before the held one.
    f.Field("MaskEditRECNUM")->setText("2");
    if (where != "MaskEditRECNUM") {
        f.PressEnter();
        f.Field("MaskEdit1")->setText("held.example");
    }
    if (where == "ButtonCONFIRM") {
        f.PressEnter();
        f.TypeAndEnter("MaskEdit2", "holder");
        f.TypeAndEnter("MaskEdit3", "pw!");
    }
    // Makes sure that the key is held on the control the row names, as each of the steps above
    // could have moved the focus elsewhere.
    QCOMPARE(f.Focus()->objectName(), where);
    const std::string before = f.FileBytes();
    HoldKey(key, Held(form));
    QCOMPARE(f.Focus()->objectName(), focusAfter);
    if (where == "ButtonCONFIRM") {
        QCOMPARE(DecipherStored(f.Lines(), 2).login, std::string("holder"));
        // A second amendment by the same held key would have replaced the backup with the file
        // already amended, and this comparison would fail.
        QCOMPARE(ReadBytes(f.folder() / "QRDB.bak"), before);  // one amendment: the backup is the file before it
    } else {
        // Enter in a box only moves on. If the held key ran on through the boxes to CONFIRM, the
        // file would change.
        QCOMPARE(f.FileBytes(), before);
    }
    QVERIFY(f.shell.messages.errors.isEmpty());
}

// Widgets and the clipboard need an application object, so this main makes one before the tests
// run.
QTEST_MAIN(TestAmendWindow)
#include "tst_PMamend.moc"
