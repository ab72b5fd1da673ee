#include <QtTest>

#include <QClipboard>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include "PPData1.h"
#include "QRDL2Tmstr.h"
#include "Records.h"
#include "Seams.h"
#include "Text1252.h"
#include "WindowDriver.h"
#include "Widgets.h"

using namespace kvx;
using namespace kvx::testing;
namespace fs = std::filesystem;
using Key = TFormQRDLmstr::ShortcutKey;
using namespace std::chrono_literals;

namespace {

constexpr int kNumkey = 33;

struct CheckFixture : WindowDriver<TFormQRDLmstr> {
    int ends = 0;

    bool Open(int records) { return WriteRecords(folder(), records, kNumkey, data.random) && OpenWindow(); }
    bool OpenWindow() {
        const bool active = WindowDriver::OpenWindow();
        window->SetEndAction([this] { ++ends; });
        return active;
    }
    void Click(const char* name) { QTest::mouseClick(Child(name), Qt::LeftButton); }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(Focus() ? Focus() : window.get(), Qt::Key(key), modifiers);
    }

    // CHECK, the Numkey and SHOW, as a user types them.
    void Show(const QString& numkey = QString::number(kNumkey)) {
        Click("ButtonCHECK");
        QTest::keyClicks(Field("MaskEdit4"), numkey);
        PressEnter();
        PressEnter();
    }
    void OpenInternet() {
        Show();
        Click("ButtonDATA");
    }
    QStringList ListLines() const { return List()->Lines(); }
    QColor LineColour(int line) const { return List()->LineColour(line); }
    static QString Clipboard() { return QGuiApplication::clipboard()->text(); }
};

const QColor kBlueText(0, 0, 255);
const QColor kMaroonText(0x80, 0, 0);
const QString kEllipsis(QChar(0x2026));

}  // namespace

class TestCheckPanel : public QObject {
    Q_OBJECT

private slots:
    void init() { QGuiApplication::clipboard()->clear(); }

    void oneRecordListsHeaderAndThreeBlueLines();
    void recordsAlternateBlueAndMaroon();
    void numkeyTexts_data();
    void numkeyTexts();
    void wrongNumkeyGivesRightLoginsAndWrongPasswords();
    void clickOnExitWithInvalidNumkeyDoesNothing();
    void exitForgetsTheNumkeyAndCheckReloads();
    void strayLinesAreNotListed();
    void moreThan999RecordsAreAllListed();
    void listOpensAtItsTopAndTakesTheFocusOnAClick();
    void overlongWebsiteIsShownCutAndCopiedWhole();

    void internetStartsAtRecordOne();
    void singleRecordKeepsNextOneShown();
    void serialField_data();
    void serialField();
    void handEditedFilesChooseBySerial_data();
    void handEditedFilesChooseBySerial();
    void arrowsStepInListOrderOverAGap();
    void pastedSerialAndNumkeyHaveBlanksForLineBreaks();
    void arrowButtonsStepThroughTheList();
    void copiesLeaveTheRightTextOnTheClipboard();
    void compactModeAndBack();
    void topAndBottom();
    void panelSurvivesExit();
    void showWithThePanelOpenGoesOnInThePanel();
    void windowIsFullScreenWheneverThePanelIsNot_data();
    void windowIsFullScreenWheneverThePanelIsNot();
    void buttonHidingItselfHandsTheFocusOn_data();
    void buttonHidingItselfHandsTheFocusOn();

    void disarmedKeysDoNothing();
    void armedKeysAct_data();
    void armedKeysAct();
    void websiteKeyArmsF8AndF9ButTheButtonOnlyF8();
    void arrowKeysActOnRelease();
    void f1DisarmsTheKeysWhereverTheSerialFieldIs_data();
    void f1DisarmsTheKeysWhereverTheSerialFieldIs();
    void heldKeyActsOnce_data();
    void heldKeyActsOnce();
    void arrowsStepTheRecordAndLeaveTheFocus_data();
    void arrowsStepTheRecordAndLeaveTheFocus();
    void slowClickOnTheStripOfExitExits();
    void f6AndF7ActEverywhere();

    void everyWayOutLeavesEnd_data();
    void everyWayOutLeavesEnd();
    void loginAndPasswordCopiesEndAfterTheirLifetime_data();
    void loginAndPasswordCopiesEndAfterTheirLifetime();
    void theLifetimeLeavesNewerCopiesAlone_data();
    void theLifetimeLeavesNewerCopiesAlone();

    void browserGetsTheWebAddress();
    void refusedOrFailingBrowserShowsTheError_data();
    void refusedOrFailingBrowserShowsTheError();
    void webAddresses_data();
    void webAddresses();
};

void TestCheckPanel::oneRecordListsHeaderAndThreeBlueLines() {
    CheckFixture f;
    QVERIFY(f.Open(1));
    f.Click("ButtonCHECK");
    QVERIFY(f.Child("Panel2")->isVisible());
    QCOMPARE(f.Status(), QString("Please select from the table"));
    QCOMPARE(f.Focus(), f.Field("MaskEdit4"));
    QCOMPARE(f.Child<QPlainTextEdit>("Memo2")->toPlainText().split('\n').size(), 4);
    QTest::keyClicks(f.Field("MaskEdit4"), QString::number(kNumkey));
    f.PressEnter();
    QCOMPARE(f.Status(), QString("Press SHOW to get info"));
    QCOMPARE(f.Focus(), f.Button("ButtonCONFIRM"));
    f.PressEnter();
    const QStringList lines = f.ListLines();
    const PlainRecord plain = SampleRecord(1);
    QCOMPARE(lines, (QStringList{"SERIAL/WEBSITE/LOGIN NAME/PASSWORD", "001 " + QString::fromStdString(plain.website),
                                 "001 " + QString::fromStdString(plain.login),
                                 "001 " + QString::fromStdString(plain.password)}));
    for (int line = 1; line <= 3; ++line) QCOMPARE(f.LineColour(line), kBlueText);
    QCOMPARE(f.Field("MaskEdit4")->text(), QString("***"));
    QVERIFY(f.Button("ButtonDATA")->isVisible());
    QVERIFY(!f.Button("ButtonCONFIRM")->isVisible());
    QCOMPARE(f.Status(), QString());
}

void TestCheckPanel::recordsAlternateBlueAndMaroon() {
    CheckFixture f;
    QVERIFY(f.Open(3));
    f.Show();
    QCOMPARE(f.ListLines().size(), 10);
    for (int line = 1; line <= 9; ++line)
        QCOMPARE(f.LineColour(line), ((line - 1) / 3) % 2 == 0 ? kBlueText : kMaroonText);
}

void TestCheckPanel::numkeyTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("0") << "0" << false;
    QTest::newRow("201") << "201" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("200") << "200" << true;
    QTest::newRow("12x") << "12x" << true;
}

void TestCheckPanel::numkeyTexts() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    CheckFixture f;
    QVERIFY(f.Open(1));
    f.Click("ButtonCHECK");
    QTest::keyClicks(f.Field("MaskEdit4"), text);
    f.PressEnter();
    QCOMPARE(f.Button("ButtonCONFIRM")->isVisible(), accepted);
    QCOMPARE(f.Focus(), accepted ? static_cast<QWidget*>(f.Button("ButtonCONFIRM")) : f.Field("MaskEdit4"));
    QCOMPARE(f.Status(), accepted ? QString("Press SHOW to get info") : QString("Sorry, your input value is out of permitted range"));
}

void TestCheckPanel::wrongNumkeyGivesRightLoginsAndWrongPasswords() {
    CheckFixture f;
    QVERIFY(f.Open(4));
    f.Show(QString::number(kNumkey + 1));
    QCOMPARE(f.window->Listed().size(), std::size_t(4));
    for (int serial = 1; serial <= 4; ++serial) {
        const PlainRecord plain = SampleRecord(serial);
        const auto& listed = f.window->Listed()[std::size_t(serial - 1)];
        QCOMPARE(listed.login, QString::fromStdString(plain.login));
        QCOMPARE(listed.password.size(), qsizetype(plain.password.size()));
        QVERIFY(listed.password != QString::fromStdString(plain.password));
    }
    QVERIFY(f.shell.messages.errors.isEmpty() && f.shell.messages.messages.isEmpty());
}

void TestCheckPanel::clickOnExitWithInvalidNumkeyDoesNothing() {
    CheckFixture f;
    QVERIFY(f.Open(1));
    f.Click("ButtonCHECK");
    QTest::keyClicks(f.Field("MaskEdit4"), "0");
    f.Click("ButtonCHECKEXIT");
    QVERIFY(f.Child("Panel2")->isVisible());
    QCOMPARE(f.Focus(), f.Field("MaskEdit4"));
    QCOMPARE(f.Status(), QString("Sorry, your input value is out of permitted range"));
}

void TestCheckPanel::exitForgetsTheNumkeyAndCheckReloads() {
    CheckFixture f;
    QVERIFY(f.Open(2));
    f.Show();
    f.Click("ButtonCHECKEXIT");
    QVERIFY(!f.Child("Panel2")->isVisible());
    QVERIFY(f.Field("MaskEdit4")->text().isEmpty());
    QVERIFY(!f.Child("RichEdit1")->isVisibleTo(f.window.get()));
    QVERIFY(!f.Button("ButtonDATA")->isVisibleTo(f.window.get()));
    // Lines added meanwhile show in the stored lines of the next CHECK.
    WriteBytes(RecordFilePath(f.folder()), ReadBytes(RecordFilePath(f.folder())) + "003 a\r\n");
    f.Click("ButtonCHECK");
    QCOMPARE(f.Child<QPlainTextEdit>("Memo2")->toPlainText().split('\n').size(), 9);
    QVERIFY(f.Field("MaskEdit4")->text().isEmpty());
}

void TestCheckPanel::strayLinesAreNotListed() {
    CheckFixture f;
    QVERIFY(WriteRecords(f.folder(), 1, kNumkey, f.data.random));
    const std::string record = ReadBytes(RecordFilePath(f.folder()));
    const std::size_t secondLine = record.find("\r\n") + 2;
    WriteBytes(RecordFilePath(f.folder()), record.substr(0, secondLine) + "\r\n\n" + record.substr(secondLine) +
                                               "\r\n\r\n002 a\r\n002 b\r\n002 c\r\n");
    QVERIFY(f.OpenWindow());
    f.Show();
    QCOMPARE(f.Child<QPlainTextEdit>("Memo2")->toPlainText().split('\n').size(), 7);
    QCOMPARE(f.ListLines().size(), 4);
    // Said once, in the status line, by the line number an editor shows (empty lines count).
    auto* status = f.Child<StatusLine>("StatusBar1");
    QVERIFY2(status->Note().endsWith("line 9"), qPrintable(status->Note()));
    f.Click("ButtonCHECKEXIT");
    QVERIFY(status->Note().isEmpty());
}

void TestCheckPanel::moreThan999RecordsAreAllListed() {
    CheckFixture f;
    QVERIFY(WriteRecords(f.folder(), 999, kNumkey, f.data.random));
    std::vector<std::string> lines;
    QVERIFY(!ReadRecordLines(f.folder(), lines));
    std::string extra;
    for (int copy = 0; copy < 3; ++copy)
        for (std::size_t i = lines.size() - 4; i < lines.size(); ++i) extra += lines[i] + "\r\n";
    WriteBytes(RecordFilePath(f.folder()), ReadBytes(RecordFilePath(f.folder())) + extra);
    QVERIFY(f.OpenWindow());
    f.Show();
    QCOMPARE(f.window->Listed().size(), std::size_t(1002));
    QCOMPARE(f.ListLines().size(), 1 + 3 * 1002);
    QCOMPARE(f.window->Listed().back().login, QString::fromStdString(SampleRecord(999).login));
}

void TestCheckPanel::listOpensAtItsTopAndTakesTheFocusOnAClick() {
    CheckFixture f;
    QVERIFY(f.Open(40));
    f.Show();
    QCoreApplication::processEvents();
    QScrollBar* bar = f.List()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(f.List()->focusPolicy(), Qt::ClickFocus);  // never a tab stop
    QTest::mouseClick(f.List()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(f.Focus(), f.List());
}

void TestCheckPanel::overlongWebsiteIsShownCutAndCopiedWhole() {
    CheckFixture f;
    const std::string overlong = OverlongWebsite(2);
    QVERIFY(WriteRecordsWithWebsite(f.folder(), 3, kNumkey, f.data.random, 2, overlong));
    QVERIFY(f.OpenWindow());
    const QString whole = QString::fromStdString(overlong);
    const QString lead = whole.first(40);

    f.Click("ButtonCHECK");
    const QStringList stored = f.Child<QPlainTextEdit>("Memo2")->toPlainText().split('\n');
    QCOMPARE(stored.size(), 12);
    QCOMPARE(stored[4].size(), kShownLineLength + 1);
    QVERIFY(stored[4].startsWith("002 " + lead) && stored[4].endsWith(kEllipsis));

    QTest::keyClicks(f.Field("MaskEdit4"), QString::number(kNumkey));
    f.PressEnter();
    f.PressEnter();
    const QStringList listed = f.ListLines();
    QCOMPARE(listed.size(), 10);
    QCOMPARE(listed[4].size(), 4 + kShownLineLength + 1);
    QVERIFY(listed[4].startsWith("002 " + lead) && listed[4].endsWith(kEllipsis));
    QCOMPARE(listed[5], "002 " + QString::fromStdString(SampleRecord(2).login));
    QCOMPARE(f.window->Listed()[1].website, whole);

    f.Click("ButtonDATA");
    f.Click("BitBtn1");
    QCOMPARE(f.Field("Edit1")->text(), ShownText(whole));
    QVERIFY(f.Field("Edit1")->text().endsWith(kEllipsis));
    // The box shows where the website starts, scheme and host, not its end.
    QCOMPARE(f.Field("Edit1")->cursorPosition(), 0);
    f.Field("Edit1")->repaint();
    QVERIFY(f.Field("Edit1")->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() < 10);
    // Every way of copying the website copies all of it.
    const std::function<void()> copies[] = {[&] { f.Click("ButtonCOPYWEB"); }, [&] { f.Click("ButtonWEBSITE"); },
                                            [&] { f.Key(Qt::Key_F2); }, [&] { f.Key(Qt::Key_F3); }};
    for (const auto& copy : copies) {
        QGuiApplication::clipboard()->setText("before");
        copy();
        QCOMPARE(CheckFixture::Clipboard(), whole);
    }
    QCOMPARE(f.shell.browser.opened.size(), 2);
    for (const QUrl& opened : f.shell.browser.opened) QCOMPARE(opened.path(), whole.mid(whole.indexOf('/')));
    f.Key(Qt::Key_F2);
    QCOMPARE(f.Child<QGroupBox>("GroupBox3")->title(), ShownText(whole));
}

void TestCheckPanel::internetStartsAtRecordOne() {
    CheckFixture f;
    QVERIFY(f.Open(5));
    f.OpenInternet();
    QVERIFY(f.Child("GroupBox3")->isVisible());
    QCOMPARE(f.Field("MaskEditSERIAL")->text(), QString("1"));
    QCOMPARE(f.Field("Edit1")->text(), QString::fromStdString(SampleRecord(1).website));
    QVERIFY(!f.Child("BitBtn2")->isVisible());
    QVERIFY(f.Child("BitBtn1")->isVisible());
    for (const char* shown : {"ButtonWEBSITE", "ButtonCOPYWEB", "ButtonLOGIN", "ButtonPASS", "ButtonNEXT"})
        QVERIFY2(f.Button(shown)->isVisible(), shown);
    QVERIFY(!f.Field("Edit2")->isVisible() && !f.Field("Edit3")->isVisible());
    QCOMPARE(f.Status(), QString("Please input the serial number without the heading zeros"));
    QCOMPARE(f.window->ShortcutMark(Key::F4), 'Y');
    QCOMPARE(f.window->ShortcutMark(Key::F8), 'N');
    QCOMPARE(f.window->ShortcutMark(Key::Up), 'Y');
    QCOMPARE(f.window->ShortcutMark(Key::Down), 'N');
}

void TestCheckPanel::singleRecordKeepsNextOneShown() {
    CheckFixture f;
    QVERIFY(f.Open(1));
    f.OpenInternet();
    QVERIFY(f.Child("BitBtn1")->isVisible());
    QVERIFY(!f.Child("BitBtn2")->isVisible());
    f.Click("BitBtn1");
    QCOMPARE(f.Field("MaskEditSERIAL")->text(), QString("1"));
    QCOMPARE(f.Field("Edit1")->text(), QString::fromStdString(SampleRecord(1).website));
}

void TestCheckPanel::serialField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("shown");
    QTest::newRow("007") << "007" << 7;
    QTest::newRow("last") << "9" << 9;
    QTest::newRow("first") << "1" << 1;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("too large") << "10" << 0;
    QTest::newRow("letters") << "ab" << 0;
}

void TestCheckPanel::serialField() {
    QFETCH(QString, text);
    QFETCH(int, shown);
    CheckFixture f;
    QVERIFY(f.Open(9));
    f.OpenInternet();
    f.Click("BitBtn1");  // record 2 on show before the serial is typed
    QLineEdit* serial = f.Field("MaskEditSERIAL");
    serial->setFocus();
    serial->setText(text);
    f.PressEnter();
    if (shown == 0) {
        QCOMPARE(f.Focus(), serial);
        QCOMPARE(f.Field("Edit1")->text(), QString::fromStdString(SampleRecord(2).website));
        QVERIFY(f.shell.messages.errors.isEmpty());
        return;
    }
    QCOMPARE(f.Field("Edit1")->text(), QString::fromStdString(SampleRecord(shown).website));
    QCOMPARE(f.Child("BitBtn1")->isVisible(), shown != 9);
    QCOMPARE(f.Child("BitBtn2")->isVisible(), shown != 1);
    QCOMPARE(f.window->ShortcutMark(Key::F2), 'Y');
}

// Record files edited by hand, as in an editor: SELECT finds the listed
// record that carries the typed serial, whatever its place in the list.
namespace {

enum class HandEdit { None, Record6Deleted, Record7Twice, EmptyFirstLine };

std::string EditedTwelveRecords(const fs::path& folder, RandomSource& random, HandEdit edit) {
    if (!WriteRecords(folder, 12, kNumkey, random)) return {};
    const std::vector<std::string> lines = SplitRecordLines(ReadBytes(RecordFilePath(folder)));
    std::string bytes = edit == HandEdit::EmptyFirstLine ? "\r\n" : "";
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (edit != HandEdit::Record6Deleted || i / 4 != 5) bytes += lines[i] + "\r\n";
    if (edit == HandEdit::Record7Twice)
        for (std::size_t i = 24; i < 28; ++i) bytes += lines[i] + "\r\n";
    WriteBytes(RecordFilePath(folder), bytes);
    return bytes;
}

}  // namespace

void TestCheckPanel::handEditedFilesChooseBySerial_data() {
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("shown");  // the sample record shown; 0: refused, the focus stays
    QTest::addColumn<QString>("status");
    const QString choose = "Please input the serial number without the heading zeros";
    QTest::newRow("well-formed, 7") << int(HandEdit::None) << "7" << 7 << choose;
    QTest::newRow("well-formed, 13") << int(HandEdit::None) << "13" << 0 << choose;
    QTest::newRow("006 deleted, 7") << int(HandEdit::Record6Deleted) << "7" << 7 << choose;
    QTest::newRow("006 deleted, 12") << int(HandEdit::Record6Deleted) << "12" << 12 << choose;
    QTest::newRow("006 deleted, 6") << int(HandEdit::Record6Deleted) << "6" << 0
                                    << "No listed record has serial 006";
    QTest::newRow("006 deleted, 13") << int(HandEdit::Record6Deleted) << "13" << 0 << choose;
    QTest::newRow("007 twice, 7") << int(HandEdit::Record7Twice) << "007" << 7
                                  << "2 records carry serial 007, at lines 25 and 49; shown is the one at line 25";
    QTest::newRow("007 twice, 8") << int(HandEdit::Record7Twice) << "8" << 8 << choose;
    QTest::newRow("empty first line, 12") << int(HandEdit::EmptyFirstLine) << "12" << 12 << choose;
}

void TestCheckPanel::handEditedFilesChooseBySerial() {
    QFETCH(int, edit);
    QFETCH(QString, typed);
    QFETCH(int, shown);
    QFETCH(QString, status);
    CheckFixture f;
    QVERIFY(!EditedTwelveRecords(f.folder(), f.data.random, HandEdit(edit)).empty());
    QVERIFY(f.OpenWindow());
    QVERIFY(f.Button("ButtonCHECK")->isEnabled());
    QVERIFY(f.Button("ButtonAMEND")->isEnabled());
    f.OpenInternet();
    QCOMPARE(f.Field("MaskEditSERIAL")->text(), QString("1"));
    f.Click("BitBtn1");  // record 2 on show before the serial is typed
    QLineEdit* serial = f.Field("MaskEditSERIAL");
    serial->setFocus();
    serial->setText(typed);
    f.PressEnter();
    QCOMPARE(f.Status(), status);
    if (shown == 0) {
        QCOMPARE(f.Focus(), serial);
        QCOMPARE(f.Field("Edit1")->text(), QString::fromStdString(SampleRecord(2).website));
        return;
    }
    QVERIFY(f.Focus() != serial);
    QCOMPARE(f.Field("Edit1")->text(), QString::fromStdString(SampleRecord(shown).website));
    f.Click("ButtonLOGIN");
    QCOMPARE(CheckFixture::Clipboard(), QString::fromStdString(SampleRecord(shown).login));
    f.Click("ButtonPASS");
    QCOMPARE(CheckFixture::Clipboard(), QString::fromStdString(SampleRecord(shown).password));
    QCOMPARE(f.Child<QGroupBox>("GroupBox3")->title(), QString("Pass copied to clipboard"));
}

void TestCheckPanel::arrowsStepInListOrderOverAGap() {
    CheckFixture f;
    QVERIFY(!EditedTwelveRecords(f.folder(), f.data.random, HandEdit::Record6Deleted).empty());
    QVERIFY(f.OpenWindow());
    f.OpenInternet();
    QLineEdit* serial = f.Field("MaskEditSERIAL");
    serial->setFocus();
    serial->setText("5");
    f.PressEnter();
    f.Click("BitBtn1");
    QCOMPARE(serial->text(), QString("7"));
    QCOMPARE(f.Field("Edit1")->text(), QString::fromStdString(SampleRecord(7).website));
    f.Click("BitBtn2");
    QCOMPARE(serial->text(), QString("5"));
    serial->setFocus();
    serial->setText("12");
    f.PressEnter();  // the last of the list, though the 11th listed
    QVERIFY(!f.Child("BitBtn1")->isVisible());
    QVERIFY(f.Child("BitBtn2")->isVisible());
    f.Click("BitBtn2");
    QCOMPARE(serial->text(), QString("11"));
}

void TestCheckPanel::pastedSerialAndNumkeyHaveBlanksForLineBreaks() {
    CheckFixture f;
    QVERIFY(f.Open(4));
    f.Click("ButtonCHECK");
    QGuiApplication::clipboard()->setText("33\n");
    QTest::keyClick(f.Field("MaskEdit4"), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.Field("MaskEdit4")->text(), QString("33"));
    f.PressEnter();
    f.PressEnter();
    f.Click("ButtonDATA");
    QLineEdit* serial = f.Field("MaskEditSERIAL");
    serial->selectAll();
    QGuiApplication::clipboard()->setText("3\r\n\t");
    QTest::keyClick(serial, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(serial->text(), QString("3"));
    f.PressEnter();
    QCOMPARE(f.Field("Edit1")->text(), QString::fromStdString(SampleRecord(3).website));
}

void TestCheckPanel::arrowButtonsStepThroughTheList() {
    CheckFixture f;
    QVERIFY(f.Open(3));
    f.OpenInternet();
    f.Click("BitBtn1");
    f.Click("BitBtn1");
    QCOMPARE(f.Field("MaskEditSERIAL")->text(), QString("3"));
    QVERIFY(!f.Child("BitBtn1")->isVisible());
    f.Click("BitBtn2");
    QCOMPARE(f.Field("MaskEditSERIAL")->text(), QString("2"));
    QVERIFY(f.Child("BitBtn1")->isVisible() && f.Child("BitBtn2")->isVisible());
    f.Click("ButtonLOGIN");
    QCOMPARE(CheckFixture::Clipboard(), QString::fromStdString(SampleRecord(2).login));
}

void TestCheckPanel::copiesLeaveTheRightTextOnTheClipboard() {
    CheckFixture f;
    QVERIFY(f.Open(2));
    f.OpenInternet();
    f.Click("ButtonLOGIN");
    QCOMPARE(f.Child<QGroupBox>("GroupBox3")->title(), QString("Login copied to clipboard"));
    f.Click("ButtonPASS");
    QCOMPARE(CheckFixture::Clipboard(), QString::fromStdString(SampleRecord(1).password));
    QCOMPARE(f.Child<QGroupBox>("GroupBox3")->title(), QString("Pass copied to clipboard"));
    // Clipboard managers are told not to keep it.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(mime->data("x-kde-passwordManagerHint"), QByteArray("secret"));
    // Windows' clipboard history, cloud clipboard and monitors, too.
    const QByteArray zeroDword(4, '\0');
    for (const char* mark : {"ExcludeClipboardContentFromMonitorProcessing", "CanIncludeInClipboardHistory",
                             "CanUploadToCloudClipboard"})
        QVERIFY2(mime->hasFormat(mark) && mime->data(mark) == zeroDword, mark);
    if (QGuiApplication::clipboard()->supportsSelection())
        QVERIFY(QGuiApplication::clipboard()->text(QClipboard::Selection) != CheckFixture::Clipboard());

    f.Click("ButtonDATACLOSE");
    QCOMPARE(CheckFixture::Clipboard(), QString("end"));
    QVERIFY(!f.Child("GroupBox3")->isVisible());
    f.Click("ButtonDATA");  // starts again at record 1
    QCOMPARE(f.Field("MaskEditSERIAL")->text(), QString("1"));
    f.Click("ButtonPASS");
    f.Click("ButtonENDB");
    QCOMPARE(CheckFixture::Clipboard(), QString("end"));
    QCOMPARE(f.ends, 1);
}

void TestCheckPanel::compactModeAndBack() {
    CheckFixture f;
    QVERIFY(f.Open(2));
    const QRect screen = f.window->screen()->geometry();
    QCOMPARE(screen.size(), QSize(800, 800));  // the offscreen platform's screen: scaled by 800 / 800
    f.OpenInternet();
    const QRect listGroup = f.Child("GroupBox2")->geometry();
    f.Click("ButtonCOPYWEB");
    QCOMPARE(CheckFixture::Clipboard(), QString::fromStdString(SampleRecord(1).website));
    QCOMPARE(f.Child<QGroupBox>("GroupBox3")->title(), QString("Website copied to clipboard"));
    // width ScaleToScreen(561) + 20, height ScaleToScreen(105) + 50, top ScaleToScreen(400) + 32
    QCOMPARE(f.window->frameGeometry(), QRect(0, 432, 581, 155));
    QCOMPARE(f.Child("GroupBox3")->pos(), QPoint(0, 0));
    // The panel covers the whole client area: no strip of the list shows beside or below it.
    QWidget* panel = f.Child("GroupBox3");
    QCOMPARE(QRect(panel->mapTo(f.window.get(), QPoint(0, 0)), panel->size()), f.window->rect());
    QVERIFY(f.Button("ButtonTOTOP")->isVisible());
    QCOMPARE(f.window->ShortcutMark(Key::F8), 'Y');
    QCOMPARE(f.window->ShortcutMark(Key::F9), 'N');

    f.Click("ButtonNEXT");  // the window stays small
    QCOMPARE(f.window->frameGeometry(), QRect(0, 432, 581, 155));
    QVERIFY(!f.Button("ButtonLOGIN")->isVisible());
    QCOMPARE(f.Focus(), f.Field("MaskEditSERIAL"));
    QCOMPARE(f.Child<QGroupBox>("GroupBox3")->title(), QString("Input serial and click for copying to clipboard"));

    f.Click("ButtonDATACLOSE");
    QCOMPARE(f.window->frameGeometry(), screen);
    QCOMPARE(f.Child("GroupBox2")->geometry(), listGroup);  // the list where it was
}

void TestCheckPanel::topAndBottom() {
    CheckFixture f;
    QVERIFY(f.Open(2));
    f.OpenInternet();
    f.Click("ButtonCOPYWEB");
    f.Click("ButtonTOTOP");
    QVERIFY(f.window->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!f.Button("ButtonTOTOP")->isVisible() && f.Button("ButtonTOBOTTOM")->isVisible());
    QCOMPARE(f.window->ShortcutMark(Key::F9), 'Y');
    f.Click("ButtonTOBOTTOM");
    QVERIFY(!(f.window->windowHandle()->flags() & Qt::WindowStaysOnTopHint));
    QVERIFY(f.Button("ButtonTOTOP")->isVisible() && !f.Button("ButtonTOBOTTOM")->isVisible());
    QCOMPARE(f.window->ShortcutMark(Key::F8), 'Y');
    QCOMPARE(f.window->ShortcutMark(Key::F9), 'N');
}

// EXIT lets the deciphered list go but leaves the INTERNET panel as it was:
// its chosen record, what it copied, and its armed keys.
void TestCheckPanel::panelSurvivesExit() {
    CheckFixture f;
    QVERIFY(f.Open(4));
    f.OpenInternet();
    f.Click("BitBtn1");
    f.Click("ButtonPASS");
    f.Click("ButtonCHECKEXIT");
    QVERIFY(!f.Child("Panel2")->isVisible());
    QCOMPARE(f.List()->LineCount(), 0);
    QVERIFY(f.window->Listed().empty());
    QCOMPARE(CheckFixture::Clipboard(), QString::fromStdString(SampleRecord(2).password));
    QCOMPARE(f.window->ShortcutMark(Key::F4), 'Y');
    f.Key(Qt::Key_F4);  // still armed from the menu, on the last chosen record
    QCOMPARE(CheckFixture::Clipboard(), QString::fromStdString(SampleRecord(2).login));
    f.Key(Qt::Key_F5);
    QCOMPARE(CheckFixture::Clipboard(), QString::fromStdString(SampleRecord(2).password));
    f.Click("ButtonCHECK");
    QVERIFY(f.Child("GroupBox3")->isVisible());
    QCOMPARE(f.Field("MaskEditSERIAL")->text(), QString("2"));
    QCOMPARE(f.Field("Edit2")->text(), QString::fromStdString(SampleRecord(2).login));
}

// EXIT with the INTERNET panel open, CHECK and SHOW again: the panel covers
// INTERNET and all but a strip of EXIT, so the usual Enter goes on in the panel.
void TestCheckPanel::showWithThePanelOpenGoesOnInThePanel() {
    CheckFixture f;
    QVERIFY(f.Open(3));
    f.OpenInternet();
    QWidget* exit = f.Child("ButtonCHECKEXIT");
    const QPoint strip = exit->mapTo(f.window.get(), QPoint(exit->width() / 2, exit->height() - 2));
    QCOMPARE(f.window->childAt(strip), exit);
    QTest::mouseClick(f.window->windowHandle(), Qt::LeftButton, {}, strip);  // the strip the panel leaves still takes a click
    QVERIFY(!f.Child("Panel2")->isVisible());
    f.Show();
    QCOMPARE(f.Focus(), f.Field("MaskEditSERIAL"));
    QVERIFY(!UserCanReach(f.Button("ButtonCHECKEXIT")));
    QVERIFY(!UserCanReach(f.Button("ButtonDATA")));
    f.PressEnter();
    QVERIFY(f.Child("Panel2")->isVisible());
    QVERIFY(f.Child("GroupBox3")->isVisible());
    QStringList visited;
    for (int i = 0; i < 30; ++i) {
        f.Key(Qt::Key_Tab);
        visited << f.Focus()->objectName();
    }
    QVERIFY2(!visited.contains("ButtonCHECKEXIT") && !visited.contains("ButtonDATA"), qPrintable(visited.join(' ')));
    QVERIFY(visited.contains("ButtonDATACLOSE") && visited.contains("MaskEdit4"));
    QVERIFY(f.Child("Panel2")->isVisible());
}

// The window is small only while it shows the open panel; keys that copy the
// website from the menu leave it whole, also across INPUT and a later CHECK.
void TestCheckPanel::windowIsFullScreenWheneverThePanelIsNot_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("F2 from the menu") << int(Qt::Key_F2);
    QTest::newRow("F3 from the menu") << int(Qt::Key_F3);
}

void TestCheckPanel::windowIsFullScreenWheneverThePanelIsNot() {
    QFETCH(int, key);
    CheckFixture f;
    QVERIFY(f.Open(2));
    const QRect screen = f.window->screen()->geometry();
    f.OpenInternet();
    const QSize panelSize = f.Child("GroupBox3")->size();
    f.Click("ButtonCHECKEXIT");
    f.Key(key);
    QCOMPARE(CheckFixture::Clipboard(), QString::fromStdString(SampleRecord(1).website));  // the key still copies
    QCOMPARE(f.shell.browser.opened.size(), key == Qt::Key_F2 ? 1 : 0);
    QCOMPARE(f.window->frameGeometry(), screen);

    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->reject();
    });
    f.Click("ButtonINPUT");
    f.Click("ButtonCHECK");
    f.window->resize(f.window->size() - QSize(1, 1));
    f.window->resize(screen.size());
    QCOMPARE(f.window->frameGeometry(), screen);
    QCOMPARE(f.Child("GroupBox3")->size(), panelSize);
    for (const char* seen : {"MaskEdit4", "Memo2", "ButtonDATACLOSE"}) QVERIFY2(UserCanReach(f.Child(seen)), seen);

    // The Numkey field holds the focus until a Numkey is typed; then SHOW,
    // and the open panel goes on where it was.
    QTest::keyClicks(f.Field("MaskEdit4"), QString::number(kNumkey));
    f.PressEnter();
    f.PressEnter();
    f.Click("ButtonCOPYWEB");  // small
    QVERIFY(f.window->frameGeometry() != screen);
    f.Click("ButtonDATACLOSE");
    QCOMPARE(f.window->frameGeometry(), screen);
}

// A button that hides itself under the user's hands gives the focus to the
// one shown in its place, never to one further on that the next Enter presses.
void TestCheckPanel::buttonHidingItselfHandsTheFocusOn_data() {
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QString>("successor");
    QTest::newRow("T") << "ButtonTOTOP" << "ButtonTOBOTTOM";
    QTest::newRow("B") << "ButtonTOBOTTOM" << "ButtonTOTOP";
    QTest::newRow("Next one on to the last record") << "BitBtn1" << "BitBtn2";
    QTest::newRow("Previous one back to the first record") << "BitBtn2" << "BitBtn1";
}

void TestCheckPanel::buttonHidingItselfHandsTheFocusOn() {
    QFETCH(QString, pressed);
    QFETCH(QString, successor);
    CheckFixture f;
    QVERIFY(f.Open(2));
    f.OpenInternet();
    f.Click("ButtonCOPYWEB");
    if (pressed == "ButtonTOBOTTOM") f.Click("ButtonTOTOP");
    if (pressed == "BitBtn2") f.Click("BitBtn1");
    QWidget* button = f.Child(pressed.toLatin1());
    QTest::mouseClick(f.window->windowHandle(), Qt::LeftButton, {}, button->mapTo(f.window.get(), button->rect().center()));
    QCoreApplication::processEvents();
    QVERIFY(!button->isVisible());
    QCOMPARE(f.Focus()->objectName(), successor);
    f.PressEnter();  // Enter goes on with the panel, never closes it
    QVERIFY(f.Child("GroupBox3")->isVisible());
    QCOMPARE(CheckFixture::Clipboard(), QString::fromStdString(SampleRecord(1).website));
    QCOMPARE(f.Focus()->objectName(), pressed);  // the pair swapped back
}

void TestCheckPanel::disarmedKeysDoNothing() {
    CheckFixture f;
    QVERIFY(f.Open(2));
    f.Show();
    QGuiApplication::clipboard()->setText("before");
    for (int key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F8, Qt::Key_F9}) f.Key(key);
    QCOMPARE(CheckFixture::Clipboard(), QString("before"));
    QVERIFY(f.shell.browser.opened.isEmpty());
    QVERIFY(!f.Child("GroupBox3")->isVisible());
    QCOMPARE(f.window->frameGeometry(), f.window->screen()->geometry());
}

void TestCheckPanel::armedKeysAct_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("compact");
    QTest::newRow("F2 opens and copies the website") << int(Qt::Key_F2) << 0 << "site1.example" << true;
    QTest::newRow("F3 copies the website") << int(Qt::Key_F3) << 0 << "site1.example" << true;
    QTest::newRow("F4 copies the login") << int(Qt::Key_F4) << 0 << "user1" << false;
    QTest::newRow("Alt+F4 is F4") << int(Qt::Key_F4) << int(Qt::AltModifier) << "user1" << false;
    QTest::newRow("F5 copies the password") << int(Qt::Key_F5) << 0 << "pw1!" << false;
    QTest::newRow("F6 closes with end") << int(Qt::Key_F6) << 0 << "end" << false;
}

void TestCheckPanel::armedKeysAct() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, clipboard);
    QFETCH(bool, compact);
    CheckFixture f;
    QVERIFY(f.Open(2));
    f.OpenInternet();
    f.Key(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(CheckFixture::Clipboard(), clipboard);
    QCOMPARE(f.window->frameGeometry() != f.window->screen()->geometry(), compact);
    QCOMPARE(f.shell.browser.opened.size(), key == Qt::Key_F2 ? 1 : 0);
}

void TestCheckPanel::websiteKeyArmsF8AndF9ButTheButtonOnlyF8() {
    CheckFixture key;
    QVERIFY(key.Open(2));
    key.OpenInternet();
    key.Key(Qt::Key_F2);
    QCOMPARE(key.window->ShortcutMark(Key::F8), 'Y');
    QCOMPARE(key.window->ShortcutMark(Key::F9), 'Y');
    QVERIFY(!key.Child("Label3")->isVisible());
    QCOMPARE(key.Child<QGroupBox>("GroupBox3")->title(), QString::fromStdString(SampleRecord(1).website));

    CheckFixture button;
    QVERIFY(button.Open(2));
    button.OpenInternet();
    button.Click("ButtonWEBSITE");
    QCOMPARE(button.window->ShortcutMark(Key::F8), 'Y');
    QCOMPARE(button.window->ShortcutMark(Key::F9), 'N');
    QVERIFY(button.Child("Label3")->isVisible() && button.Child("Label5")->isVisible());
    button.Key(Qt::Key_F9);  // disarmed: stays where it is
    QVERIFY(button.Button("ButtonTOTOP")->isVisible());
    button.Key(Qt::Key_F8);
    QVERIFY(button.window->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(button.window->ShortcutMark(Key::F9), 'Y');
}

void TestCheckPanel::arrowKeysActOnRelease() {
    CheckFixture f;
    QVERIFY(f.Open(3));
    f.OpenInternet();
    QLineEdit* serial = f.Field("MaskEditSERIAL");
    serial->setFocus();
    QTest::keyPress(serial, Qt::Key_Up);
    QCOMPARE(serial->text(), QString("1"));
    QTest::keyRelease(serial, Qt::Key_Up);
    QCOMPARE(serial->text(), QString("2"));
    QCOMPARE(f.Field("Edit1")->text(), QString::fromStdString(SampleRecord(2).website));
    f.Key(Qt::Key_Up);
    f.Key(Qt::Key_Up);  // on the last record: nothing
    QCOMPARE(serial->text(), QString("3"));
    f.Key(Qt::Key_Down);
    f.Key(Qt::Key_Down);
    f.Key(Qt::Key_Down);  // on the first record: nothing
    QCOMPARE(serial->text(), QString("1"));
}

// F1 disarms the copy and stacking keys wherever the user is; the focus goes
// to the serial field only where the field is on screen.
void TestCheckPanel::f1DisarmsTheKeysWhereverTheSerialFieldIs_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("focus");
    QTest::newRow("in the panel") << "panel" << "MaskEditSERIAL";
    QTest::newRow("in the compact window") << "compact" << "MaskEditSERIAL";
    QTest::newRow("on the menu after EXIT") << "menu" << "ButtonINPUT";
    QTest::newRow("on the NOTE page after EXIT") << "note" << "ButtonCLOSE";
    QTest::newRow("in the CHECK panel, the INTERNET panel closed") << "closed" << "ButtonDATA";
}

void TestCheckPanel::f1DisarmsTheKeysWhereverTheSerialFieldIs() {
    QFETCH(QString, where);
    QFETCH(QString, focus);
    CheckFixture f;
    QVERIFY(f.Open(2));
    f.OpenInternet();
    if (where == "compact") f.Click("ButtonCOPYWEB");
    if (where == "menu" || where == "note") {
        f.Click("ButtonCHECKEXIT");
        PutFocus(f.Button("ButtonINPUT"));
    }
    if (where == "note") {
        f.Click("Label1");
        PutFocus(f.Button("ButtonCLOSE"));
    }
    if (where == "closed") {
        f.Key(Qt::Key_F6);
        PutFocus(f.Button("ButtonDATA"));
    }
    QGuiApplication::clipboard()->setText("before");
    f.Key(Qt::Key_F1);
    QCoreApplication::processEvents();
    QCOMPARE(f.Focus()->objectName(), focus);
    for (Key key : {Key::F2, Key::F3, Key::F4, Key::F5, Key::F8, Key::F9}) QCOMPARE(f.window->ShortcutMark(key), 'N');
    for (int key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5}) f.Key(key);
    QCOMPARE(CheckFixture::Clipboard(), QString("before"));
    QVERIFY(f.shell.browser.opened.isEmpty());
    QVERIFY(f.shell.messages.errors.isEmpty());
}

// A held key acts once on every path a key takes in the main window, in both
// forms a real X server sends it: the preview of function keys (on press) and
// arrows (on release), Enter and Space on a focused button, Enter in a field.
// Each row counts the one outside effect its key has.
void TestCheckPanel::heldKeyActsOnce_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focusOn");  // empty: the serial field, where INTERNET leaves it
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("effect");
    struct Row {
        const char* name;
        int key;
        const char* focusOn;
        const char* effect;
    };
    const Row rows[] = {
        {"F2", Qt::Key_F2, "", "browser"},
        {"F5", Qt::Key_F5, "", "copy"},
        {"Up", Qt::Key_Up, "", "step"},
        {"Up on WEBSITE", Qt::Key_Up, "ButtonWEBSITE", "step"},
        {"Enter on WEBSITE", Qt::Key_Return, "ButtonWEBSITE", "browser"},
        {"Space on WEBSITE", Qt::Key_Space, "ButtonWEBSITE", "browser"},
        {"Enter on PASS", Qt::Key_Return, "ButtonPASS", "copy"},
        {"Space on the Next one arrow", Qt::Key_Space, "BitBtn1", "step"},
        {"Enter on T", Qt::Key_Return, "ButtonTOTOP", "stacking"},
        {"Space on T", Qt::Key_Space, "ButtonTOTOP", "stacking"},
        {"Enter in the serial field", Qt::Key_Return, "MaskEditSERIAL", "moves on"},
    };
    for (Held form : {Held::PressesAlone, Held::UnmarkedPairs})
        for (const Row& row : rows)
            QTest::addRow("%s, %s", row.name, Describe(form))
                << row.key << QString(row.focusOn) << int(form) << QString(row.effect);
}

void TestCheckPanel::heldKeyActsOnce() {
    QFETCH(int, key);
    QFETCH(QString, focusOn);
    QFETCH(int, form);
    QFETCH(QString, effect);
    CheckFixture f;
    QVERIFY(f.Open(8));
    f.OpenInternet();
    if (effect == "stacking") f.Key(Qt::Key_F3);  // compact, with T shown and F8 armed
    if (!focusOn.isEmpty()) PutFocus(f.Child(qPrintable(focusOn)));
    QVERIFY(f.Focus() && UserCanReach(f.Focus()));
    int copies = 0;
    const auto counter = connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [&copies] { ++copies; });
    QSignalSpy toTop(f.Button("ButtonTOTOP"), &QAbstractButton::clicked);
    QSignalSpy toBottom(f.Button("ButtonTOBOTTOM"), &QAbstractButton::clicked);
    QSignalSpy serialChanges(f.Field("MaskEditSERIAL"), &QLineEdit::textChanged);
    const bool wasOnTop = f.window->windowHandle()->flags() & Qt::WindowStaysOnTopHint;

    HoldKey(key, Held(form));
    disconnect(counter);

    QCOMPARE(f.shell.browser.opened.size(), effect == "browser" ? 1 : 0);
    QCOMPARE(copies, effect == "copy" ? 1 : effect == "browser" ? 1 : 0);
    QCOMPARE(serialChanges.size(), effect == "step" ? 1 : 0);
    QCOMPARE(f.Field("MaskEditSERIAL")->text(), QString(effect == "step" ? "2" : "1"));
    if (effect == "stacking") {
        QCOMPARE(toTop.size() + toBottom.size(), key == Qt::Key_F8 ? 0 : 1);
        QVERIFY(!wasOnTop);
        QVERIFY(f.window->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        QVERIFY(f.Button("ButtonTOBOTTOM")->isVisible());
    }
    if (effect == "moves on") QCOMPARE(f.Focus()->objectName(), QString("ButtonWEBSITE"));
    QVERIFY(f.shell.messages.errors.isEmpty());
}

// Qt walks the focus from button to button with the arrow keys; here they
// step the record, and the focus stays where the user put it, whether the
// key is struck or held. From the last record down to the first, then Enter
// presses the button the focus was on, never END(F7).
void TestCheckPanel::arrowsStepTheRecordAndLeaveTheFocus_data() {
    QTest::addColumn<QString>("focusOn");
    QTest::addColumn<bool>("held");
    for (const char* button : {"ButtonWEBSITE", "ButtonCOPYWEB", "ButtonLOGIN", "ButtonPASS", "ButtonNEXT", "ButtonDATACLOSE"}) {
        QTest::addRow("%s, struck", button) << QString(button) << false;
        QTest::addRow("%s, held as pairs", button) << QString(button) << true;
    }
}

void TestCheckPanel::arrowsStepTheRecordAndLeaveTheFocus() {
    QFETCH(QString, focusOn);
    QFETCH(bool, held);
    CheckFixture f;
    QVERIFY(f.Open(8));
    f.OpenInternet();
    QWidget* button = f.Child(qPrintable(focusOn));
    PutFocus(button);
    QLineEdit* serial = f.Field("MaskEditSERIAL");
    for (int key : {Qt::Key_Up, Qt::Key_Down}) {
        for (int stroke = 0; stroke < 7; ++stroke) {
            if (held)
                HoldKey(key, Held::UnmarkedPairs, 3);
            else
                StrokeKey(key);
            QCOMPARE(f.Focus(), button);
            QCOMPARE(serial->text(), QString::number(key == Qt::Key_Up ? 2 + stroke : 7 - stroke));
        }
    }
    for (int key : {Qt::Key_Left, Qt::Key_Right}) {
        StrokeKey(key);
        QCOMPARE(f.Focus(), button);
    }
    QCOMPARE(f.ends, 0);
}

// A click on the strip of EXIT that shows below the INTERNET panel, with the
// button held down a while as a hand does: EXIT acts, and no field's rule or
// focus repair comes between its press and its release.
void TestCheckPanel::slowClickOnTheStripOfExitExits() {
    CheckFixture f;
    QVERIFY(f.Open(8));
    f.OpenInternet();
    QWidget* exit = f.Child("ButtonCHECKEXIT");
    QVERIFY(!UserCanReach(exit));
    QPoint onStrip(-1, -1);
    for (int y = exit->height() - 1; y >= 0 && onStrip.x() < 0; --y)
        for (int x = 0; x < exit->width() && onStrip.x() < 0; ++x)
            if (f.window->childAt(exit->mapTo(f.window.get(), QPoint(x, y))) == exit) onStrip = QPoint(x, y);
    QVERIFY2(onStrip.x() >= 0, "no strip of EXIT shows");
    SlowClickOn(exit, onStrip);
    QVERIFY(!f.Child("Panel2")->isVisible());  // the menu again
    QVERIFY(f.shell.messages.errors.isEmpty());
    QVERIFY(f.Focus() && UserCanReach(f.Focus()));
}

void TestCheckPanel::f6AndF7ActEverywhere() {
    CheckFixture f;
    QVERIFY(f.Open(1));
    QGuiApplication::clipboard()->setText("a password");
    f.Key(Qt::Key_F6);  // the panel was never opened
    QCOMPARE(CheckFixture::Clipboard(), QString("end"));
    QGuiApplication::clipboard()->setText("a password");
    f.Key(Qt::Key_F7);
    QCOMPARE(CheckFixture::Clipboard(), QString("end"));
    QCOMPARE(f.ends, 1);
}

// After PASS, each way out leaves "end" where the password was. The close
// box and END leave a newer copy made elsewhere alone; END(F7) and F7 put
// "end" on the clipboard whatever it holds, as their captions promise.
void TestCheckPanel::everyWayOutLeavesEnd_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("copyElsewhere");
    QTest::addColumn<QString>("clipboard");
    const QString note = "a note of the user's";
    for (const char* way : {"close box", "END", "END(F7)", "F7"})
        QTest::addRow("%s", way) << QString(way) << false << "end";
    QTest::newRow("close box after a copy elsewhere") << "close box" << true << note;
    QTest::newRow("END after a copy elsewhere") << "END" << true << note;
    QTest::newRow("END(F7) after a copy elsewhere") << "END(F7)" << true << "end";
}

void TestCheckPanel::everyWayOutLeavesEnd() {
    QFETCH(QString, way);
    QFETCH(bool, copyElsewhere);
    QFETCH(QString, clipboard);
    CheckFixture f;
    QVERIFY(f.Open(2));
    f.OpenInternet();
    f.Click("ButtonPASS");
    QCOMPARE(CheckFixture::Clipboard(), QString::fromStdString(SampleRecord(1).password));
    if (copyElsewhere) QGuiApplication::clipboard()->setText("a note of the user's");
    if (way == "close box") {
        QVERIFY(f.window->close());
    } else if (way == "END") {
        f.Click("ButtonCHECKEXIT");
        f.Click("ButtonEND");
    } else if (way == "END(F7)") {
        f.Click("ButtonENDB");
    } else {
        f.Key(Qt::Key_F7);
    }
    QCOMPARE(CheckFixture::Clipboard(), clipboard);
    QCOMPARE(f.ends, way == "close box" ? 0 : 1);
}

void TestCheckPanel::loginAndPasswordCopiesEndAfterTheirLifetime_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QString>("caption");
    QTest::newRow("LOGIN(F4)") << "ButtonLOGIN" << 0 << "user1" << "Login copied to clipboard";
    QTest::newRow("PASS(F5)") << "ButtonPASS" << 0 << "pw1!" << "Pass copied to clipboard";
    QTest::newRow("F4") << "" << int(Qt::Key_F4) << "user1" << "Login copied to clipboard";
    QTest::newRow("F5") << "" << int(Qt::Key_F5) << "pw1!" << "Pass copied to clipboard";
}

void TestCheckPanel::loginAndPasswordCopiesEndAfterTheirLifetime() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QString, copied);
    QFETCH(QString, caption);
    CheckFixture f;
    f.shell.context.secretCopyLifetime = 50ms;
    QVERIFY(f.Open(2));
    f.OpenInternet();
    auto* panel = f.Child<QGroupBox>("GroupBox3");
    const QString captionBefore = panel->title();
    if (key)
        f.Key(key);
    else
        f.Click(qPrintable(button));
    QCOMPARE(CheckFixture::Clipboard(), copied);
    QCOMPARE(panel->title(), caption);
    QTRY_COMPARE(CheckFixture::Clipboard(), QString("end"));
    QCOMPARE(panel->title(), captionBefore);  // it no longer claims a copy that is gone
    QCOMPARE(f.Field("Edit2")->text(), QString("user1"));  // the next LOGIN copies the login again
}

void TestCheckPanel::theLifetimeLeavesNewerCopiesAlone_data() {
    QTest::addColumn<QString>("newer");
    QTest::addColumn<QString>("clipboard");
    QTest::newRow("the website, which has no lifetime") << "COPY WEB" << "site1.example";
    QTest::newRow("a copy in another program") << "elsewhere" << "a note of the user's";
    QTest::newRow("a newer password copy has its own lifetime") << "PASS" << "pw1!";
}

void TestCheckPanel::theLifetimeLeavesNewerCopiesAlone() {
    QFETCH(QString, newer);
    QFETCH(QString, clipboard);
    CheckFixture f;
    f.shell.context.secretCopyLifetime = 50ms;
    QVERIFY(f.Open(2));
    f.OpenInternet();
    f.Click("ButtonLOGIN");
    f.shell.context.secretCopyLifetime = 1h;
    if (newer == "COPY WEB")
        f.Click("ButtonCOPYWEB");
    else if (newer == "PASS")
        f.Click("ButtonPASS");
    else
        QGuiApplication::clipboard()->setText(clipboard);
    QTest::qWait(300);  // well past the login copy's lifetime
    QCOMPARE(CheckFixture::Clipboard(), clipboard);
}

void TestCheckPanel::browserGetsTheWebAddress() {
    CheckFixture f;
    QVERIFY(f.Open(2));
    f.OpenInternet();
    f.Click("ButtonWEBSITE");
    QCOMPARE(f.shell.browser.opened, QList<QUrl>{QUrl("https://site1.example")});
    QCOMPARE(f.Child<QGroupBox>("GroupBox3")->title(), QString("site1.example"));
}

void TestCheckPanel::refusedOrFailingBrowserShowsTheError_data() {
    QTest::addColumn<QString>("website");
    QTest::addColumn<bool>("browserWorks");
    QTest::newRow("javascript scheme") << "javascript:alert(1)" << true;
    QTest::newRow("file scheme") << "file:///etc/passwd" << true;
    QTest::newRow("browser fails") << "bank.example" << false;
}

void TestCheckPanel::refusedOrFailingBrowserShowsTheError() {
    QFETCH(QString, website);
    QFETCH(bool, browserWorks);
    CheckFixture f;
    QVERIFY(EnsureDataFolder(f.folder()) == std::nullopt);
    const StoredFields stored = EncipherRecordFields(1, kNumkey, "me", 'A', "pw", 'A', f.data.random);
    QVERIFY(!AppendRecord(f.folder(), BuildRecordLines(1, website.toStdString(), stored.loginText, stored.passwordText, f.data.random)));
    f.shell.browser.opens = browserWorks;
    QVERIFY(f.OpenWindow());
    f.OpenInternet();
    f.Click("ButtonWEBSITE");
    QCOMPARE(f.shell.messages.errors.size(), 1);
    QVERIFY(f.shell.messages.errors[0].contains(browserWorks ? "only web addresses" : "could not be started"));
    QCOMPARE(f.shell.browser.opened.size(), browserWorks ? 0 : 1);
    QCOMPARE(f.Child<QGroupBox>("GroupBox3")->title(), QString("Now calling IE"));
    QCOMPARE(f.window->ShortcutMark(Key::F8), 'N');  // the marks stay as they were
}

// What the guard takes: what a browser's address bar opens, as long as it
// ends up as http or https. "address" is what the browser gets, fully
// encoded; empty means refused, and "refusal" is a word of the reason given.
void TestCheckPanel::webAddresses_data() {
    QTest::addColumn<QString>("website");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("why");
    const QString scheme = "only web addresses";
    const QString noAddress = "not a web address";

    // Taken as typed.
    QTest::newRow("http") << "http://old.example" << "http://old.example" << ""
                          << "an explicit http:// is kept, not upgraded";
    QTest::newRow("HTTPS in capitals") << "HTTPS://Example.com" << "https://example.com" << ""
                                       << "scheme and host are case-blind";
    QTest::newRow("https with a user") << "https://user@host" << "https://user@host" << ""
                                       << "with an explicit scheme a one-word host is the user's choice";
    QTest::newRow("blank in the path") << "https://bank.example/my account" << "https://bank.example/my%20account"
                                       << "" << "a blank is encoded, as a browser does";
    // "https://" put in front.
    QTest::newRow("bare host") << "example.com" << "https://example.com" << "" << "the usual record";
    QTest::newRow("path and query") << "bank.example/login?x=1" << "https://bank.example/login?x=1" << ""
                                    << "a path and query follow the host";
    QTest::newRow("blanks around") << "  site.example  " << "https://site.example" << ""
                                   << "blanks around the text are not part of it";
    QTest::newRow("localhost with a port") << "localhost:8080" << "https://localhost:8080" << ""
                                           << "digits after the colon are a port, not a scheme's text";
    QTest::newRow("port and query") << "example.com:8080?x=1" << "https://example.com:8080?x=1" << ""
                                    << "'example.com' before the colon is a host with a port";
    QTest::newRow("user and password") << "user:pass@host.example" << "https://user:pass@host.example" << ""
                                       << "'user' is no scheme: the colon separates a user from a password";
    QTest::newRow("blank in the query") << "example.com?q=a b" << "https://example.com?q=a%20b" << ""
                                        << "read tolerantly, the blank encoded";
    QTest::newRow("internationalised host") << QString::fromUtf8("b\u00fccher.example")
                                            << "https://xn--bcher-kva.example" << ""
                                            << "the browser gets the host's ASCII form";
    QTest::newRow("IPv6 with a port") << "[::1]:8080" << "https://[::1]:8080" << ""
                                      << "an address literal has no dots yet is a host";
    QTest::newRow("scheme-relative") << "//evil.example/path" << "https://evil.example/path" << ""
                                     << "'//' names a host; it is opened over https like any bare host";
    // Refused: another scheme.
    QTest::newRow("javascript") << "javascript:alert(1)" << "" << scheme << "script, never opened";
    QTest::newRow("JAVASCRIPT") << "JAVASCRIPT:alert(document.cookie)" << "" << scheme << "schemes are case-blind";
    QTest::newRow("javascript with an @") << "javascript:alert(1)//@example.com" << "" << scheme
                                          << "a known scheme is not taken for a user name";
    QTest::newRow("file after a blank") << " file:///etc/passwd" << "" << scheme << "a leading blank hides nothing";
    QTest::newRow("data") << "data:text/html,<script>alert(1)</script>" << "" << scheme << "an inline page";
    QTest::newRow("mailto") << "mailto:a@b" << "" << scheme
                            << "shaped like user:password@host, but mailto is a scheme";
    QTest::newRow("vbscript") << "vbscript:msgbox(1)" << "" << scheme << "script";
    QTest::newRow("about") << "about:blank" << "" << scheme << "a browser page, not a web address";
    QTest::newRow("chrome") << "chrome://settings" << "" << scheme << "a browser page";
    QTest::newRow("ftp") << "ftp://files.example" << "" << scheme << "not http or https";
    QTest::newRow("ssh") << "ssh://root@server.example" << "" << scheme << "would start another program";
    QTest::newRow("custom handler") << "steam://run/1" << "" << scheme << "any 'scheme://' is a scheme";
    QTest::newRow("unknown scheme") << "zoommtg:join?confno=1" << "" << scheme
                                    << "a word and a colon without a port or user is a scheme, known or not";
    // Refused: no address.
    QTest::newRow("empty") << "" << "" << "no website" << "nothing to open";
    QTest::newRow("http without host") << "http://" << "" << noAddress << "no host";
    // Read as a browser reads the typed text (the WHATWG URL standard), so
    // the host opened is the host a browser finds in it.
    QTest::newRow("backslash before an @") << "http://evil.example\\@good.example" << "http://evil.example/@good.example"
                                           << "" << "in http a backslash ends the host; QUrl would open good.example";
    QTest::newRow("backslash before an @, no scheme") << "evil.example\\@good.example"
                                                      << "https://evil.example/@good.example" << ""
                                                      << "the same with https:// put in front";
    QTest::newRow("backslashes for slashes") << "https:\\\\bank.example\\login" << "https://bank.example/login" << ""
                                             << "a browser takes each backslash for a slash";
    QTest::newRow("backslash in the query") << "https://site.example/?q=a\\b" << "https://site.example/?q=a%5Cb" << ""
                                            << "in the query a backslash is a character";
    QTest::newRow("http without slashes") << "http:example.com" << "http://example.com" << ""
                                          << "a browser reads the host after 'http:' whatever slashes follow";
    QTest::newRow("three slashes") << "http:///evil.example/x" << "http://evil.example/x" << ""
                                   << "any run of slashes before the host";
    QTest::newRow("tab inside the host") << "https://evil.exa\tmple" << "https://evil.example" << ""
                                         << "a browser drops tabs anywhere";
    QTest::newRow("line break inside") << "bank.exa\r\nmple/login" << "https://bank.example/login" << ""
                                       << "and line breaks";
    QTest::newRow("control characters around") << QString("\x01 https://site.example \x1f") << "https://site.example"
                                               << "" << "and control characters and blanks at the ends";
    QTest::newRow("network share") << "\\\\server\\share" << "" << noAddress << "a Windows share is a file path";
    QTest::newRow("file path") << "/etc/passwd" << "" << noAddress << "a path has no host";
    QTest::newRow("reference with blanks") << "Library card" << "" << noAddress << "blanks cannot be in a host";
    QTest::newRow("90 characters, no dots")
        << QString("my bank ").repeated(12).left(89) + "x" << "" << noAddress << "a reference, not an address";
    QTest::newRow("one word") << "mybank" << "" << noAddress
                              << "a single word is a reference; an intranet host needs its http:// or https://";
}

void TestCheckPanel::webAddresses() {
    QFETCH(QString, website);
    QFETCH(QString, address);
    QFETCH(QString, refusal);
    QFETCH(QString, why);
    const WebAddress web = ToWebAddress(website);
    QVERIFY2(web.url.toString(QUrl::FullyEncoded) == address,
             qPrintable(QString("%1: got '%2' (%3)").arg(why, web.url.toString(QUrl::FullyEncoded), web.refusal)));
    if (address.isEmpty())
        QVERIFY2(web.refusal.contains(refusal), qPrintable(why + ": " + web.refusal));
    else
        QVERIFY2(web.refusal.isEmpty(), qPrintable(why + ": " + web.refusal));
}

QTEST_MAIN(TestCheckPanel)
#include "tst_CheckPanel.moc"
