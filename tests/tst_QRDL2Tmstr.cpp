#include <QtTest>

#include <QDialog>
#include <QGroupBox>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "DataFolder.h"
#include "DesignLayout.h"
#include "NumkeyCipher.h"
#include "PPData1.h"
#include "QRDL2Tmstr.h"
#include "RecordFile.h"
#include "FileChecks.h"
#include "Records.h"
#include "Seams.h"
#include "SystemChecks.h"
#include "Widgets.h"

using namespace kvx;
namespace fs = std::filesystem;

namespace {

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}


// A record as the input window stores it.
std::string OneRecord(int serial, RandomSource& random) {
    const StoredFields stored = EncipherRecordFields(serial, 9, "login", 'A', "pass", 'A', random);
    std::string bytes;
    for (const std::string& line : BuildRecordLines(serial, "site.example", stored.loginText, stored.passwordText, random).lines)
        bytes += line + "\r\n";
    return bytes;
}

struct MainWindowFixture {
    testing::TestShell shell;
    PPData1 data;
    std::unique_ptr<TFormQRDLmstr> window;

    fs::path folder() const { return shell.context.dataFolder; }

    TFormQRDLmstr& Open() {
        window = std::make_unique<TFormQRDLmstr>(data, shell.context);
        window->show();
        return *window;
    }
    template <typename T>
    T* Child(const char* name) const {
        return window->findChild<T*>(name);
    }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(name); }
};

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void firstStartCreatesFolderAndEmptyFile();
    void menuStatesFollowWhatTheFileHolds_data();
    void menuStatesFollowWhatTheFileHolds();
    void closingTheInputWindowAfterAStoredRecordEnablesTheMenu();
    void placementFollowsTheScreenHeight_data();
    void placementFollowsTheScreenHeight();
    void repeatedActivationKeepsTheLayout();
    void notePageShowsAndHides();
    void captionsAndNoteText();
    void unusableDataFolderShowsTheReason();
    void dataFolderInTheWayGivesOneBox_data();
    void dataFolderInTheWayGivesOneBox();
    void startFinishesAnAmendmentLeftByACrash();
    void startWithARefusedRecordFileOnlyReads_data();
    void startWithARefusedRecordFileOnlyReads();
    void recordFilePastTheLimitIsNamedInABox_data();
    void recordFilePastTheLimitIsNamedInABox();
    void endEndsTheProgram();
    void secondInstanceIsRefused();
    void lockThatCannotBeMadeSaysWhy();
    void unreadableRecordFileOffersNoAmendOrCheck();
    void fileUnreadableForAMomentLeavesTheMenuAsItWas();
    void runThatMayNotWriteOffersOnlyCheck();
    void dataFolderIsInTheUsersDataHome();
    void lockWorksUnderAnyFolderName();
};

void TestMainWindow::initTestCase() {
    if (!testing::SystemKeepsRights())
        qWarning("This system keeps no access lists (Wine): the owner-only rights are not checked in this run.");
}

void TestMainWindow::firstStartCreatesFolderAndEmptyFile() {
    MainWindowFixture fixture;
    QVERIFY(!fs::exists(fixture.folder()));
    fixture.Open();
    QVERIFY(fs::is_directory(fixture.folder()));
    if (testing::SystemKeepsRights()) QVERIFY(testing::IsOwnerOnly(fixture.folder()));
    QCOMPARE(fs::file_size(RecordFilePath(fixture.folder())), std::uintmax_t(0));
    if (testing::SystemKeepsRights()) QVERIFY(testing::IsOwnerOnly(RecordFilePath(fixture.folder())));
    QVERIFY(fixture.Button("ButtonINPUT")->isEnabled());
    QVERIFY(!fixture.Button("ButtonAMEND")->isEnabled());
    QVERIFY(!fixture.Button("ButtonCHECK")->isEnabled());
    QVERIFY(fixture.shell.messages.errors.isEmpty());
}

void TestMainWindow::menuStatesFollowWhatTheFileHolds_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("recordsUsable");
    RandomSource random;
    const QByteArray record = QByteArray::fromStdString(OneRecord(1, random));
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("a record") << record << true;
    QTest::newRow("empty first line, records after it") << QByteArray("\r\n") + record << true;
    QTest::newRow("empty lines, then a record") << QByteArray("\n\r\r\n") + record << true;
    QTest::newRow("empty lines only") << QByteArray("\r\n\n\r") << false;
    QTest::newRow("first line only") << QByteArray("x") << true;
}

void TestMainWindow::menuStatesFollowWhatTheFileHolds() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, recordsUsable);
    MainWindowFixture fixture;
    QVERIFY(!EnsureDataFolder(fixture.folder()));
    WriteBytes(RecordFilePath(fixture.folder()), contents.toStdString());
    fixture.Open();
    QVERIFY(fixture.Button("ButtonINPUT")->isEnabled());
    QCOMPARE(fixture.Button("ButtonAMEND")->isEnabled(), recordsUsable);
    QCOMPARE(fixture.Button("ButtonCHECK")->isEnabled(), recordsUsable);
}

void TestMainWindow::closingTheInputWindowAfterAStoredRecordEnablesTheMenu() {
    MainWindowFixture fixture;
    fixture.Open();
    QVERIFY(!fixture.Button("ButtonAMEND")->isEnabled());
    QString shownCaption;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        shownCaption = modal->windowTitle();
        WriteBytes(RecordFilePath(fixture.folder()), OneRecord(1, fixture.data.random));
        static_cast<QDialog*>(modal)->reject();
    });
    QTest::mouseClick(fixture.Button("ButtonINPUT"), Qt::LeftButton);
    QCOMPARE(shownCaption, QString("KORVANE RIRUZ VERSION 2.0         INPUT DATA WITH INDIVIDUAL NUMKEY"));
    QVERIFY(fixture.Button("ButtonAMEND")->isEnabled());
    QVERIFY(fixture.Button("ButtonCHECK")->isEnabled());
    // The window was destroyed when it closed: a fresh one opens each time.
    QVERIFY(fixture.window->findChildren<QDialog*>().isEmpty());

    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        shownCaption = modal->windowTitle();
        static_cast<QDialog*>(modal)->reject();
    });
    QTest::mouseClick(fixture.Button("ButtonAMEND"), Qt::LeftButton);
    QCOMPARE(shownCaption, QString("KORVANE RIRUZ VERSION 2.0        AMEND DATA WITH NUMKEY"));
    QVERIFY(fixture.window->findChildren<QDialog*>().isEmpty());
}

// Screens of 4:3 and wider, where the height alone sets the scale.
void TestMainWindow::placementFollowsTheScreenHeight_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("s25");
    QTest::addColumn<int>("s80");
    QTest::addColumn<int>("s105");
    QTest::addColumn<int>("s542");
    QTest::addColumn<int>("s792");
    QTest::newRow("640x480") << 640 << 480 << 20 << 64 << 84 << 433 << 633;
    QTest::newRow("800x600") << 800 << 600 << 25 << 80 << 105 << 542 << 792;
    QTest::newRow("1024x768") << 1024 << 768 << 32 << 102 << 134 << 693 << 1013;
    QTest::newRow("1366x1024") << 1366 << 1024 << 42 << 136 << 179 << 925 << 1351;
    QTest::newRow("1920x1080") << 1920 << 1080 << 45 << 144 << 189 << 975 << 1425;
}

void TestMainWindow::placementFollowsTheScreenHeight() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, s25);
    QFETCH(int, s80);
    QFETCH(int, s105);
    QFETCH(int, s542);
    QFETCH(int, s792);
    MainWindowFixture fixture;
    fixture.Open().PlaceControlsFor({width, height});
    QWidget* panel1 = fixture.Child<QWidget>("Panel1");
    QCOMPARE(panel1->geometry(), QRect(0, 0, s792, s542));
    QCOMPARE(fixture.Child<QWidget>("Image1")->width(), s80);
    QCOMPARE(fixture.Child<QWidget>("GroupBox3")->height(), s105);
    QCOMPARE(fixture.Button("ButtonWEBSITE")->height(), s25);
    QCOMPARE(fixture.Button("ButtonNEXT")->x(), s80);
    // Controls whose size the form keeps are moved but not resized.
    QCOMPARE(fixture.Child<QWidget>("Label1")->size(), QSize(38, 16));
    QCOMPARE(fixture.Child<QWidget>("MaskEdit4")->size(), QSize(36, 24));
    QCOMPARE(fixture.Child<QWidget>("Edit1")->size(), QSize(409, 24));
    // The NOTE page and the CHECK panel fill the menu; the status line sits at the CHECK panel's bottom.
    QCOMPARE(fixture.Child<QWidget>("GroupBox1")->geometry(), panel1->rect());
    QCOMPARE(fixture.Child<QWidget>("Panel2")->geometry(), panel1->rect());
    QWidget* status = fixture.Child<QWidget>("StatusBar1");
    QCOMPARE(status->geometry(), QRect(0, s542 - 19, s792, 19));
    QCOMPARE(fixture.data.storedScreen.width, width);
    QCOMPARE(fixture.data.storedScreen.height, height);
    if (height == 1080) QCOMPARE(fixture.Button("ButtonEND")->geometry(), QRect(1180, 878, 162, 57));
}

void TestMainWindow::repeatedActivationKeepsTheLayout() {
    MainWindowFixture fixture;
    TFormQRDLmstr& window = fixture.Open();
    std::map<QString, QRect> first;
    for (QWidget* child : window.findChildren<QWidget*>()) first[child->objectName()] = child->geometry();
    for (int i = 0; i < 20; ++i) window.FormActivate();
    for (QWidget* child : window.findChildren<QWidget*>())
        QVERIFY2(first[child->objectName()] == child->geometry(), qPrintable(child->objectName()));
    const QRect screen = window.screen()->geometry();
    QCOMPARE(window.frameGeometry().size(), screen.size());
}

void TestMainWindow::notePageShowsAndHides() {
    MainWindowFixture fixture;
    fixture.Open();
    auto* note = fixture.Child<QGroupBox>("GroupBox1");
    QVERIFY(!note->isVisible());
    QTest::mouseClick(fixture.Child<QWidget>("Label1"), Qt::LeftButton);
    QVERIFY(note->isVisible());
    QTest::mouseClick(fixture.Button("ButtonCLOSE"), Qt::LeftButton);
    QVERIFY(!note->isVisible());
    QTest::mouseClick(fixture.Child<QWidget>("Image1"), Qt::LeftButton);
    QVERIFY(note->isVisible());
    // The page covers the menu.
    QVERIFY(note->geometry().contains(fixture.Button("ButtonINPUT")->geometry()));
    QCOMPARE(fixture.Child<QPlainTextEdit>("Memo1")->toPlainText().split('\n'), TFormQRDLmstr::NoteText());
}

void TestMainWindow::captionsAndNoteText() {
    MainWindowFixture fixture;
    TFormQRDLmstr& window = fixture.Open();
    QCOMPARE(window.windowTitle(), QString("KORVANE RIRUZ VERSION 2.0        (Web site: www.korvane-riruz.example)"));
    const QStringList note = TFormQRDLmstr::NoteText();
    QCOMPARE(note.size(), 35);
    QCOMPARE(note[1], QString("  Korvane Riruz Version 2.0"));
    QCOMPARE(note[32], QString("  "));
    QCOMPARE(note[34], QString("  If you have any question, please check our website, www.korvane-riruz.example, or email "
                               "to support@korvane-riruz.example"));
    for (const QString& line : note) QVERIFY(line.isEmpty() || line.startsWith("  "));
    QCOMPARE(fixture.Child<QGroupBox>("GroupBox1")->title(), QString("KORVANE RIRUZ VERSION  NOTE "));
    for (const char* hidden : {"Panel2", "GroupBox3", "ButtonCONFIRM", "ButtonDATA", "RichEdit1", "Edit2", "Edit3"})
        QVERIFY2(!fixture.Child<QWidget>(hidden)->isVisibleTo(&window), hidden);
    QCOMPARE(fixture.Button("ButtonWEBSITE")->toolTip(), QString("Click to start IE browser"));
    QCOMPARE(fixture.Button("ButtonINPUT")->cursor().shape(), Qt::PointingHandCursor);
}

void TestMainWindow::unusableDataFolderShowsTheReason() {
    MainWindowFixture fixture;
    // The data folder's parent is a plain file: nothing can be created there.
    fs::create_directories(fixture.folder().parent_path().parent_path());
    WriteBytes(fixture.folder().parent_path(), "not a folder");
    TFormQRDLmstr& window = fixture.Open();
    QCOMPARE(fixture.shell.messages.errors.size(), 1);
    QVERIFY2(fixture.shell.messages.errors[0].contains("is a file, not a folder"),
             qPrintable(fixture.shell.messages.errors[0]));
    // Nothing can be read there: INPUT (which says why when opened) but no AMEND or CHECK; placed as ever.
    QVERIFY(fixture.Button("ButtonINPUT")->isEnabled());
    QVERIFY(!fixture.Button("ButtonAMEND")->isEnabled());
    QVERIFY(!fixture.Button("ButtonCHECK")->isEnabled());
    QCOMPARE(window.frameGeometry().size(), window.screen()->geometry().size());
}

// One box names the problem; INPUT then says it once more and its window
// closes, and the menu adds no box of its own.
void TestMainWindow::unreadableRecordFileOffersNoAmendOrCheck() {
    MainWindowFixture fixture;
    fs::create_directories(fixture.folder() / kRecordFileName);  // a folder where the file should be
    fixture.Open();
    QCOMPARE(fixture.shell.messages.errors.size(), 1);
    QVERIFY2(fixture.shell.messages.errors[0].contains("is a folder, not a file"), qPrintable(fixture.shell.messages.errors[0]));
    QVERIFY(fixture.Button("ButtonINPUT")->isEnabled());
    QVERIFY(!fixture.Button("ButtonAMEND")->isEnabled());
    QVERIFY(!fixture.Button("ButtonCHECK")->isEnabled());

    QTest::mouseClick(fixture.Button("ButtonINPUT"), Qt::LeftButton);  // returns once the input window has closed
    QCOMPARE(fixture.shell.messages.errors.size(), 2);
    QCOMPARE(fixture.shell.messages.errors[1], fixture.shell.messages.errors[0]);
    QVERIFY(!fixture.window->findChild<QDialog*>());
    QVERIFY(fixture.Button("ButtonINPUT")->isEnabled());
}

// The record file, read at the start, cannot be read when the input window
// opens (another program holds it; here a folder stands in its place for a
// moment): that window says why and closes, and the menu keeps AMEND and
// CHECK, which work again once the file is back.
void TestMainWindow::fileUnreadableForAMomentLeavesTheMenuAsItWas() {
    MainWindowFixture fixture;
    fs::create_directories(fixture.folder());
    const fs::path file = fixture.folder() / kRecordFileName;
    WriteBytes(file, OneRecord(1, fixture.data.random));
    fixture.Open();
    fs::rename(file, fixture.folder() / "away.txt");
    fs::create_directory(file);
    QTest::mouseClick(fixture.Button("ButtonINPUT"), Qt::LeftButton);  // returns once the input window has closed
    QCOMPARE(fixture.shell.messages.errors.size(), 1);
    for (const char* button : {"ButtonINPUT", "ButtonAMEND", "ButtonCHECK"})
        QVERIFY2(fixture.Button(button)->isEnabled(), button);
    fs::remove(file);
    fs::rename(fixture.folder() / "away.txt", file);
    QTest::mouseClick(fixture.Button("ButtonCHECK"), Qt::LeftButton);
    QVERIFY(fixture.Child<QWidget>("Panel2")->isVisible());
    QCOMPARE(fixture.shell.messages.errors.size(), 1);
}

// Without the single-instance lock this copy only reads.
void TestMainWindow::runThatMayNotWriteOffersOnlyCheck() {
    MainWindowFixture fixture;
    fs::create_directories(fixture.folder());
    WriteBytes(fixture.folder() / kRecordFileName, OneRecord(1, fixture.data.random));
    fixture.shell.context.writingRefused = "the lock file cannot be written";
    fixture.Open();
    QVERIFY(!fixture.Button("ButtonINPUT")->isEnabled());
    QVERIFY(!fixture.Button("ButtonAMEND")->isEnabled());
    QVERIFY(fixture.Button("ButtonCHECK")->isEnabled());
}

// Something other than a folder where the data folder belongs: one box at
// the start names it in the user's words, with the path as the system
// writes it, and the program ends, as nothing can be stored or read there.
void TestMainWindow::dataFolderInTheWayGivesOneBox_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("words");
    QTest::newRow("a file named KVX") << "file" << "KVX is a file, not a folder";
    QTest::newRow("a file where a folder above it belongs") << "parent file" << "share is a file, not a folder";
    QTest::newRow("a link to a file") << "link to a file" << "KVX is a link to a file, not a folder";
    QTest::newRow("a link that leads nowhere") << "dangling link" << "which does not exist";
}

void TestMainWindow::dataFolderInTheWayGivesOneBox() {
    QFETCH(QString, shape);
    QFETCH(QString, words);
    testing::TestShell shell;
    const fs::path folder = shell.context.dataFolder;
    const fs::path elsewhere = folder.parent_path().parent_path() / "elsewhere";
    fs::create_directories(folder.parent_path());
    if (shape.contains("link") && !testing::HasSymbolicLinks()) QSKIP("no symbolic links here");
    if (shape == "file") WriteBytes(folder, "not a folder");
    if (shape == "parent file") {
        fs::remove(folder.parent_path());
        WriteBytes(folder.parent_path(), "not a folder");
    }
    if (shape == "link to a file") WriteBytes(elsewhere, "not a folder");
    if (shape.contains("link")) fs::create_symlink(elsewhere, folder);

    const DataFolderLock lock = LockDataFolder(folder);
    QVERIFY(lock.state == DataFolderLock::State::FolderUnusable);
    const StartUpBox box = StartUpBoxFor(lock);
    QVERIFY(box.isError);
    QVERIFY(!box.goesOn);
    QVERIFY2(box.text.contains(words), qPrintable(box.text));
    QVERIFY2(box.text.contains(QDir::toNativeSeparators(QString::fromStdU16String(folder.u16string()))), qPrintable(box.text));
    QVERIFY2(!box.text.contains("lock") && !box.text.contains("CHECK"), qPrintable(box.text));
    QCOMPARE(fs::exists(elsewhere), shape == "link to a file");  // nothing made where the link points
}

// A crash between the two renames of an amendment: the start that holds
// the lock gives the kept file its name, and says nothing.
void TestMainWindow::startFinishesAnAmendmentLeftByACrash() {
    testing::TestShell shell;
    RandomSource random;
    const fs::path folder = shell.context.dataFolder;
    fs::create_directories(folder);
    WriteBytes(RecordFilePath(folder), OneRecord(1, random));
    WriteBytes(PendingBackupFilePath(folder), "the file before the last amendment\r\n");
    WriteBytes(TempFilePath(folder), "an amendment that never took effect\r\n");
    // Both left: the rename over QRDB.txt never happened, so QRDtemp.bak is
    // the live file's copy.
    DataFolderLock lock = LockDataFolder(folder);
    QVERIFY(lock.state == DataFolderLock::State::Held);
    QVERIFY(StartUpBoxFor(lock).text.isEmpty());
    QVERIFY(!fs::exists(TempFilePath(folder)));
    QVERIFY(!fs::exists(PendingBackupFilePath(folder)));
    QVERIFY(!fs::exists(BackupFilePath(folder)));
    lock.lock.reset();

    WriteBytes(PendingBackupFilePath(folder), "the file before the last amendment\r\n");
    lock = LockDataFolder(folder);
    QVERIFY(StartUpBoxFor(lock).text.isEmpty());
    QVERIFY(!fs::exists(PendingBackupFilePath(folder)));
    std::ifstream kept(BackupFilePath(folder), std::ios::binary);
    std::string line;
    std::getline(kept, line);
    QCOMPARE(line, std::string("the file before the last amendment\r"));
    kept.close();
    lock.lock.reset();

    // QRDB.bak cannot be replaced (a folder stands there; on Windows another
    // program may hold it): the kept file stays, and the start says where it
    // is in a box that lets the program go on.
    fs::remove(BackupFilePath(folder));
    fs::create_directory(BackupFilePath(folder));
    WriteBytes(PendingBackupFilePath(folder), "the file before the last amendment\r\n");
    lock = LockDataFolder(folder);
    QVERIFY(lock.state == DataFolderLock::State::Held);
    const StartUpBox box = StartUpBoxFor(lock);
    QVERIFY(!box.isError);
    QVERIFY(box.goesOn);
    const QString keptAs = QDir::toNativeSeparators(QString::fromStdU16String(PendingBackupFilePath(folder).u16string()));
    QVERIFY2(box.text.contains("kept as " + keptAs) && box.text.contains("tries again at the next start"),
             qPrintable(box.text));
    QVERIFY(fs::exists(PendingBackupFilePath(folder)));
}

// A record file that links to one of the program's own names: the start
// removes, renames and finishes nothing, says which link and why in one box,
// and goes on only reading, so the records can still be looked at.
void TestMainWindow::startWithARefusedRecordFileOnlyReads_data() {
    QTest::addColumn<QString>("named");  // the link's target, under the temporary folder; share/KVX is the data folder
    QTest::newRow("QRDtemp.txt in the data folder") << "share/KVX/QRDtemp.txt";
    QTest::newRow("QRDtemp.txt in another folder") << "synced/QRDtemp.txt";
    QTest::newRow("QRDtemp.bak in the data folder") << "share/KVX/QRDtemp.bak";
    QTest::newRow("QRDB.bak in the data folder") << "share/KVX/QRDB.bak";
}

void TestMainWindow::startWithARefusedRecordFileOnlyReads() {
    QFETCH(QString, named);
    if (!testing::HasSymbolicLinks()) QSKIP("no symbolic links here");
    MainWindowFixture fixture;
    const fs::path folder = fixture.folder();
    const fs::path root = folder.parent_path().parent_path();
    fs::create_directories(folder);
    fs::create_directories(root / "synced");
    const fs::path target = root / named.toStdU16String();
    RandomSource random;
    const std::string records = OneRecord(1, random);
    WriteBytes(target, records);
    fs::create_symlink(target, RecordFilePath(folder));

    DataFolderLock lock = LockDataFolder(folder);
    QVERIFY(lock.state == DataFolderLock::State::RecordFileRefused);
    QVERIFY(lock.lock);  // a second copy is kept away all the same
    const StartUpBox box = StartUpBoxFor(lock);
    QVERIFY(box.isError);
    QVERIFY(box.goesOn);
    const auto native = [](const fs::path& path) {
        return QDir::toNativeSeparators(QString::fromStdU16String(path.u16string()));
    };
    const QString says = native(RecordFilePath(folder)) + " cannot be written: it is a link to " + native(target);
    QVERIFY2(box.text.contains(says), qPrintable(box.text));
    QVERIFY2(box.text.contains("\nRecords can be looked at with CHECK; INPUT and AMEND stay off"),
             qPrintable(box.text));
    QCOMPARE(testing::ReadBytes(target), records);
    QVERIFY(fs::is_symlink(RecordFilePath(folder)));

    fixture.shell.context.writingRefused = lock.WritingRefused();
    fixture.Open();
    QVERIFY(!fixture.Button("ButtonINPUT")->isEnabled());
    QVERIFY(!fixture.Button("ButtonAMEND")->isEnabled());
    QVERIFY(fixture.Button("ButtonCHECK")->isEnabled());
    QTest::mouseClick(fixture.Button("ButtonCHECK"), Qt::LeftButton);
    QVERIFY(fixture.Child<QWidget>("Panel2")->isVisible());
    QVERIFY2(fixture.shell.messages.errors.isEmpty(), qPrintable(fixture.shell.messages.errors.join('|')));
    QCOMPARE(testing::ReadBytes(target), records);
}

// A record file past the limit, found at the start or grown past it later:
// a box says so, nothing waits on reading it, and CHECK stays closed.
void TestMainWindow::recordFilePastTheLimitIsNamedInABox_data() {
    QTest::addColumn<bool>("atStart");
    QTest::newRow("at the start") << true;
    QTest::newRow("grown past it, at CHECK") << false;
}

void TestMainWindow::recordFilePastTheLimitIsNamedInABox() {
    QFETCH(bool, atStart);
    MainWindowFixture fixture;
    fs::create_directories(fixture.folder());
    const fs::path file = RecordFilePath(fixture.folder());
    RandomSource random;
    WriteBytes(file, OneRecord(1, random));
    const auto growPastTheLimit = [&] { fs::resize_file(file, kMaxRecordFileBytes + 1); };  // a run of NUL bytes
    if (atStart) growPastTheLimit();
    fixture.Open();
    if (!atStart) {
        QVERIFY(fixture.shell.messages.errors.isEmpty());
        growPastTheLimit();
        QTest::mouseClick(fixture.Button("ButtonCHECK"), Qt::LeftButton);
    }
    QCOMPARE(fixture.shell.messages.errors.size(), 1);
    const QString path = QDir::toNativeSeparators(QString::fromStdU16String(file.u16string()));
    QVERIFY2(fixture.shell.messages.errors[0].contains("Cannot read " + path + ": it is larger than 16 MB"),
             qPrintable(fixture.shell.messages.errors[0]));
    QCOMPARE(fixture.Button("ButtonCHECK")->isEnabled(), !atStart);
    QVERIFY2(!fixture.Child<QWidget>("Panel2")->isVisible(), "the CHECK panel opened on a file it could not read");
    QCOMPARE(fs::file_size(file), std::uintmax_t(kMaxRecordFileBytes + 1));
}

void TestMainWindow::endEndsTheProgram() {
    MainWindowFixture fixture;
    TFormQRDLmstr& window = fixture.Open();
    int ends = 0;
    window.SetEndAction([&ends] { ++ends; });
    QTest::mouseClick(fixture.Button("ButtonEND"), Qt::LeftButton);
    QCOMPARE(ends, 1);
}

void TestMainWindow::secondInstanceIsRefused() {
    testing::TestShell shell;
    DataFolderLock first = LockDataFolder(shell.context.dataFolder);
    QVERIFY(first.state == DataFolderLock::State::Held);
    QVERIFY(first.lock);
    if (testing::SystemKeepsRights()) QVERIFY(testing::IsOwnerOnly(shell.context.dataFolder));
    const DataFolderLock second = LockDataFolder(shell.context.dataFolder);
    QVERIFY(second.state == DataFolderLock::State::HeldElsewhere);
    QVERIFY(!second.lock);
    first.lock.reset();
    QVERIFY(LockDataFolder(shell.context.dataFolder).state == DataFolderLock::State::Held);
}

// The data folder is there but the lock cannot be made in it: one box says
// why, and the program goes on, only reading.
void TestMainWindow::lockThatCannotBeMadeSaysWhy() {
    testing::TestShell shell;
    fs::create_directories(shell.context.dataFolder / "KVX.lock");
    const DataFolderLock lock = LockDataFolder(shell.context.dataFolder);
    QVERIFY(lock.state == DataFolderLock::State::Unavailable);
    QVERIFY(!lock.reason.isEmpty());
    const StartUpBox box = StartUpBoxFor(lock);
    QVERIFY(box.isError);
    QVERIFY(box.goesOn);
    QVERIFY2(box.text.contains("KVX.lock cannot be used: it is a folder, not a file.\nRecords can be looked at with CHECK"),
             qPrintable(box.text));
}

// $XDG_DATA_HOME/KVX on Linux, %LOCALAPPDATA%\KVX on Windows.
void TestMainWindow::dataFolderIsInTheUsersDataHome() {
    const testing::UserDataHome home;
    QCOMPARE(DefaultDataFolder().lexically_normal(), (home.Path() / "KVX").lexically_normal());
    // As messages show it: the system's own separators.
    const QString shown = QString::fromStdU16String(DefaultDataFolder().u16string());
    QCOMPARE(shown, QDir::toNativeSeparators(shown));
}

// A user or folder name with letters outside any one code page: the path
// reaches the system whole, on the way from Qt and back.
void TestMainWindow::lockWorksUnderAnyFolderName() {
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdU16String()) / u"Zo\u00eb \u03a9mega \u65e5\u672c" / "KVX";
    DataFolderLock lock = LockDataFolder(folder);
    QVERIFY2(lock.state == DataFolderLock::State::Held, qPrintable(lock.reason));
    QVERIFY(fs::exists(folder / "KVX.lock"));
    if (testing::SystemKeepsRights()) QVERIFY(testing::IsOwnerOnly(folder));
}

QTEST_MAIN(TestMainWindow)
#include "tst_QRDL2Tmstr.moc"
