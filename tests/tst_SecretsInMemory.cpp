// What a dump of the process shows of the logins and passwords a user stored,
// amended and copied, once the windows that handled them are closed: gdb's
// gcore writes the whole memory of this process, and the texts are counted in
// it in both encodings the program holds them in (Windows-1252 bytes and
// UTF-16 QStrings).
#include <QtTest>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <unistd.h>

#include "NumkeyCipher.h"
#include "PPData1.h"
#include "QRDL2Tmstr.h"
#include "RecordFile.h"
#include "Seams.h"
#include "SessionEvents.h"
#include "Text1252.h"
#include "WipeString.h"

using namespace kvx;

namespace {

constexpr int kNumkey = 7;

// The texts under test never stand in this binary as they are, or the dump
// would find them in its data: each character is kept one code higher.
constexpr const char* kStoredLogin = "R{9mphjo8Ly";      // Qz8login7Kx
constexpr const char* kStoredPassword = "Qx:tfdsfu[";    // Pw9secretZ
constexpr const char* kAmendedLogin = "Kn5bnfoe3Wr";     // Jm4amend2Vq
constexpr const char* kAmendedPassword = "Iy8ofxqbttZ";  // Hx7newpassY
constexpr const char* kCanary = "Di:sdbobszOp5";         // Ch9rcanaryNo4
// A second record's texts, which the INTERNET panel may keep after EXIT.
constexpr const char* kOtherLogin = "puifsvtfs5";         // otheruser4
constexpr const char* kOtherPassword = "puifsqbtt5";      // otherpass4

std::string Revealed(const char* shifted) {
    std::string text(shifted);
    for (char& c : text) c = static_cast<char>(c - 1);
    return text;
}

// Where the keyboard goes in a window.
QWidget* Focused(QWidget& window) { return window.focusWidget() ? window.focusWidget() : &window; }

// Types a text one key at a time, so that no whole copy of it is made here.
void TypeShifted(QWidget& window, const char* shifted) {
    for (const char* c = shifted; *c; ++c) QTest::keyClick(Focused(window), static_cast<char>(*c - 1));
}

void Type(QWidget& window, const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(Focused(window), *c);
}

void PressEnter(QWidget& window) { QTest::keyClick(Focused(window), Qt::Key_Return); }

void SelectAll(QWidget& window) { QTest::keyClick(Focused(window), Qt::Key_A, Qt::ControlModifier); }

std::size_t CountIn(std::string_view haystack, std::string_view needle) {
    std::size_t count = 0;
    for (auto at = haystack.begin();; ++at) {
        at = std::search(at, haystack.end(), needle.begin(), needle.end());
        if (at == haystack.end()) return count;
        ++count;
    }
}

std::string Utf16Le(const std::string& latin1) {
    std::string bytes;
    for (char c : latin1) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

struct Counts {
    std::size_t bytes = 0;
    std::size_t utf16 = 0;
};

// Writes a core file of this very process with gdb's gcore.
QString DumpThisProcess(const QString& gcore, const QString& folder) {
#if defined(__linux__) && defined(PR_SET_PTRACER)
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);  // where Yama allows only ancestors to attach
#endif
    const QString prefix = folder + "/core";
    QProcess gdb;
    gdb.setProcessChannelMode(QProcess::MergedChannels);
    gdb.start(gcore, {"-o", prefix, QString::number(::getpid())});
    if (!gdb.waitForFinished(120000) || gdb.exitCode() != 0) {
        qWarning("gcore failed: %s", gdb.readAll().constData());
        return {};
    }
    return prefix + "." + QString::number(::getpid());
}

// Drives the modal window that the click opens; the steps run once it is active.
template <typename Steps>
void InModalWindow(QAbstractButton* opener, Steps steps) {
    QTimer::singleShot(0, [steps] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal) return;
        if (QTest::qWaitForWindowActive(modal)) steps(*modal);
        if (modal->isVisible()) modal->reject();  // a step that went wrong; the checks after it say what
    });
    QTest::mouseClick(opener, Qt::LeftButton);
}

void EnterNumkey(QWidget& window) {
    Type(window, "7");
    PressEnter(window);  // to CONFIRM
    PressEnter(window);  // CONFIRM
}

// What a user does: a record stored (and DECRYPTed), the same record amended,
// then the list deciphered and a record's login and password copied.
struct Session {
    QTemporaryDir dir;
    QtMessageBoxes messages;  // the real boxes: DECRYPT's is one of the places a password goes
    testing::RecordingBrowser browser;
    ShellContext context{std::filesystem::path(dir.path().toStdString()) / "KVX", messages, browser};
    PPData1 data;
    std::unique_ptr<TFormQRDLmstr> window;
    // How each box that opened began, answered at once with its default button.
    QStringList boxes;
    QTimer boxAnswerer;

    Session() {
        boxAnswerer.setInterval(50);
        QObject::connect(&boxAnswerer, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (!box || !box->isVisible()) continue;
                boxes << box->text().left(10);
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        boxAnswerer.start();
    }

    template <typename T = QWidget>
    T* Child(const char* name) const {
        return window->findChild<T*>(name);
    }
    void Click(const char* name) { QTest::mouseClick(Child(name), Qt::LeftButton); }

    bool Open() {
        window = std::make_unique<TFormQRDLmstr>(data, context);
        window->SetEndAction([] {});
        window->show();
        return QTest::qWaitForWindowActive(window.get());
    }

    void StoreRecord() {
        InModalWindow(Child<QPushButton>("ButtonINPUT"), [](QDialog& input) {
            EnterNumkey(input);
            Type(input, "qz.example");
            PressEnter(input);
            TypeShifted(input, kStoredLogin);
            PressEnter(input);
            TypeShifted(input, kStoredPassword);
            PressEnter(input);
            PressEnter(input);  // CONFIRM
            QTest::mouseClick(input.findChild<QPushButton*>("ButtonDECRYPT"), Qt::LeftButton);
            QTest::mouseClick(input.findChild<QPushButton*>("ButtonEND"), Qt::LeftButton);
        });
    }

    // A second record, whose texts are no secret of this test, put in the
    // file as another session of the program would leave it.
    bool AppendOtherRecord() { return AppendRecordOf(2, "other.example", kOtherLogin, kOtherPassword); }

    // The login and password boxes are emptied and typed anew, as a user
    // replaces a text: select all, then type over it.
    void AmendRecord() {
        InModalWindow(Child<QPushButton>("ButtonAMEND"), [](QDialog& amend) {
            EnterNumkey(amend);
            Type(amend, "1");
            PressEnter(amend);  // the record's texts fill the boxes
            PressEnter(amend);  // on from the website
            SelectAll(amend);
            TypeShifted(amend, kAmendedLogin);
            PressEnter(amend);
            SelectAll(amend);
            TypeShifted(amend, kAmendedPassword);
            PressEnter(amend);
            PressEnter(amend);  // CONFIRM
            QTest::mouseClick(amend.findChild<QPushButton*>("ButtonEND"), Qt::LeftButton);
        });
    }

    // The panel opens on record 1; another serial is typed into SELECT.
    void CopyLoginAndPassword(int serial) {
        Click("ButtonCHECK");
        EnterNumkey(*window);  // SHOW
        Click("ButtonDATA");
        if (serial != 1) {
            SelectAll(*window);
            Type(*window, std::to_string(serial).c_str());
            PressEnter(*window);
        }
        Click("ButtonLOGIN");
        Click("ButtonPASS");
    }

    // A record with the test's texts as another session of the program left it.
    bool AppendStoredRecord() { return AppendRecordOf(1, "qz.example", kStoredLogin, kStoredPassword); }

    // The texts revealed here are wiped at once: a short one lives inside the
    // string itself, on the stack, where a later dump would find it.
    bool AppendRecordOf(int serial, const char* website, const char* shiftedLogin, const char* shiftedPassword) {
        std::string login = Revealed(shiftedLogin);
        std::string password = Revealed(shiftedPassword);
        const StoredFields stored = EncipherRecordFields(serial, kNumkey, login, 'A', password, 'A', data.random);
        WipeString(login);
        WipeString(password);
        return !AppendRecord(context.dataFolder,
                             BuildRecordLines(serial, website, stored.loginText, stored.passwordText, data.random));
    }

    // The first record in the file, deciphered; compared here and wiped at once.
    bool FileHoldsAmendedRecord(std::size_t recordCount) {
        std::vector<std::string> lines;
        std::vector<std::size_t> numbers;
        if (ReadRecordLines(context.dataFolder, lines, numbers)) return false;
        const std::vector<StoredRecord> records = GroupRecords(lines);
        if (records.size() != recordCount) return false;
        PlainFields plain = DecipherRecordFields(1, kNumkey, records[0].loginText, records[0].passwordText);
        std::string login = Revealed(kAmendedLogin);
        std::string password = Revealed(kAmendedPassword);
        const bool same = plain.login == login && plain.password == password;
        for (std::string* text : {&plain.login, &plain.password, &login, &password}) WipeString(*text);
        return same;
    }
};

}  // namespace

class TestSecretsInMemory : public QObject {
    Q_OBJECT

private slots:
    void noTypedSecretOutlivesItsWindows_data();
    void noTypedSecretOutlivesItsWindows();
    void steppingAwayTakesTheRecordFromAnOpenWindow_data();
    void steppingAwayTakesTheRecordFromAnOpenWindow();
};

namespace {

// What a dump of this process holds of each of the test's texts; empty when
// none is left. The canary, alive meanwhile, shows that the dump can find a text.
QString TextsLeftInMemory(const std::vector<std::pair<const char*, const char*>>& sought) {
    const QString gcore = QStandardPaths::findExecutable("gcore");
    QTemporaryDir dumps;
    std::string canaryBytes = Revealed(kCanary);
    QString canaryText = QString::fromLatin1(canaryBytes);
    const QString core = DumpThisProcess(gcore, dumps.path());
    if (core.isEmpty()) return "no dump";
    QFile file(core);
    if (!file.open(QIODevice::ReadOnly)) return "no dump";
    const uchar* mapped = file.map(0, file.size());
    const std::string_view memory(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(file.size()));
    if (CountIn(memory, canaryBytes) == 0 || CountIn(memory, Utf16Le(canaryBytes)) == 0) return "the canary was not found";
    QString found;
    for (const auto& [shifted, name] : sought) {
        std::string text = Revealed(shifted);
        std::string utf16 = Utf16Le(text);
        const std::size_t bytesFound = CountIn(memory, text);
        const std::size_t utf16Found = CountIn(memory, utf16);
        WipeString(text);
        WipeString(utf16);
        if (bytesFound + utf16Found > 0)
            found += QString(" %1: %2 bytes, %3 UTF-16;").arg(QLatin1String(name)).arg(bytesFound).arg(utf16Found);
    }
    WipeString(canaryBytes);
    WipeText(canaryText);
    return found;
}

}  // namespace

// The ways the user leaves the copies: EXIT of the CHECK panel, the end of
// the program from the INTERNET panel (after which main's windows and working
// values are gone), and each way the chosen record is dropped: CLOSE(F6) in
// the panel, F6 from the menu after EXIT, and the session locked. EXIT alone leaves the
// INTERNET panel open on its chosen record, whose texts it keeps on purpose;
// so there the panel is on a second record, and what must be gone is the
// first's, both as stored and as amended.
void TestSecretsInMemory::noTypedSecretOutlivesItsWindows_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("EXIT, the panel on another record") << "EXIT";
    QTest::newRow("END(F7), then the program's end") << "F7";
    QTest::newRow("F6 in the panel, then EXIT") << "F6 in the panel";
    QTest::newRow("EXIT, then F6 from the menu") << "F6 from the menu";
    QTest::newRow("the session locked, the panel on another record") << "locked";
}

void TestSecretsInMemory::noTypedSecretOutlivesItsWindows() {
    const QString gcore = QStandardPaths::findExecutable("gcore");
    if (gcore.isEmpty()) QSKIP("gdb's gcore is not installed (tools/setup-debian.sh installs it)");
    QTemporaryDir dumps;
    QVERIFY(dumps.isValid());

    auto session = std::make_unique<Session>();
    QFETCH(QString, way);
    const bool endProgram = way == "F7";
    const bool stepAway = way == "locked";
    const bool otherRecord = way == "EXIT" || stepAway;
    QVERIFY(session->Open());
    session->StoreRecord();
    QCOMPARE(session->boxes, QStringList{"Login is :"});  // what DECRYPT showed
    if (otherRecord) QVERIFY(session->AppendOtherRecord());
    session->AmendRecord();
    QCOMPARE(session->boxes.size(), 1);
    QVERIFY(session->FileHoldsAmendedRecord(otherRecord ? 2 : 1));
    session->CopyLoginAndPassword(otherRecord ? 2 : 1);
    const QString keptPassword =
        otherRecord && !stepAway ? QString::fromLatin1(Revealed(kOtherPassword)) : QString("end");
    if (endProgram) {
        QTest::keyClick(Focused(*session->window), Qt::Key_F7);
        session.reset();  // as main's window and working values go when its loop returns
    } else if (stepAway) {
        SessionEvents events;
        QObject::connect(&events, &SessionEvents::steppedAway, session->window.get(), [&] { session->window->StepAway(); });
        events.Report(SessionEvents::Away::Locked);
    } else if (way == "F6 from the menu") {
        session->Click("ButtonCHECKEXIT");
        QTest::keyClick(Focused(*session->window), Qt::Key_F6);
    } else {
        if (way == "F6 in the panel") QTest::keyClick(Focused(*session->window), Qt::Key_F6);
        session->Click("ButtonCHECKEXIT");
    }

    // Live texts the dump must find, so that a count of 0 means something.
    std::string canaryBytes = Revealed(kCanary);
    QString canaryText = QString::fromLatin1(canaryBytes);

    const QString core = DumpThisProcess(gcore, dumps.path());
    QVERIFY(!core.isEmpty());
    QFile file(core);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const uchar* mapped = file.map(0, file.size());
    QVERIFY(mapped);
    const std::string_view memory(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(file.size()));

    const std::string canary = Revealed(kCanary);
    QVERIFY(CountIn(memory, canary) >= 1);
    QVERIFY(CountIn(memory, Utf16Le(canary)) >= 1);
    // The report names the texts, never holds them: a failing row would
    // otherwise leave them in memory for the next row's dump to find.
    struct Sought {
        const char* shifted;
        const char* name;
    };
    std::vector<Sought> soughtTexts{{kStoredLogin, "stored login"},
                                    {kStoredPassword, "stored password"},
                                    {kAmendedLogin, "amended login"},
                                    {kAmendedPassword, "amended password"}};
    // After a lock the chosen record goes too, as after CLOSE.
    if (stepAway) soughtTexts.insert(soughtTexts.end(), {{kOtherLogin, "chosen login"}, {kOtherPassword, "chosen password"}});
    QString found;
    for (const Sought& sought : soughtTexts) {
        std::string text = Revealed(sought.shifted);
        std::string utf16 = Utf16Le(text);
        const std::size_t bytesFound = CountIn(memory, text);
        const std::size_t utf16Found = CountIn(memory, utf16);
        WipeString(text);
        WipeString(utf16);
        if (bytesFound + utf16Found > 0)
            found += QString(" %1: %2 bytes, %3 UTF-16;").arg(QLatin1String(sought.name)).arg(bytesFound).arg(utf16Found);
    }
    QVERIFY2(found.isEmpty(), qPrintable("left in memory:" + found));
    WipeString(canaryBytes);
    // END(F7) ended the copy; EXIT left the panel's as it was.
    QCOMPARE(QGuiApplication::clipboard()->text(), keptPassword);
    if (stepAway) {
        QVERIFY(session->Child("GroupBox3")->isHidden());
        QVERIFY(session->Child<QLineEdit>("Edit3")->text().isEmpty());
    } else if (otherRecord) {
        QVERIFY(!session->Child("GroupBox3")->isHidden());  // the next CHECK shows it again
        QCOMPARE(session->Child<QLineEdit>("Edit2")->text(), QString::fromLatin1(Revealed(kOtherLogin)));
    }
}

// The user steps away while the amend window shows a record it looked up, or
// the input window shows the record it has just stored: the window stays open,
// and the record's login and password are gone from the process, as bytes and
// as UTF-16, while it is still open.
void TestSecretsInMemory::steppingAwayTakesTheRecordFromAnOpenWindow_data() {
    QTest::addColumn<bool>("amend");
    QTest::newRow("amend window, record looked up, screen saver") << true;
    QTest::newRow("input window after CONFIRM, screen saver") << false;
}

void TestSecretsInMemory::steppingAwayTakesTheRecordFromAnOpenWindow() {
    if (QStandardPaths::findExecutable("gcore").isEmpty())
        QSKIP("gdb's gcore is not installed (tools/setup-debian.sh installs it)");
    QFETCH(bool, amend);
    Session session;
    if (amend) QVERIFY(!EnsureDataFolder(session.context.dataFolder) && session.AppendStoredRecord());
    QVERIFY(session.Open());
    SessionEvents events;
    QObject::connect(&events, &SessionEvents::steppedAway, session.window.get(), [&] { session.window->StepAway(); });
    QString left = "the window never opened";
    bool boxesEmpty = false;
    const auto steps = [&](QDialog& window) {
        EnterNumkey(window);
        if (amend) {
            Type(window, "1");
            PressEnter(window);  // the record's texts fill the boxes
        } else {
            Type(window, "qz.example");
            PressEnter(window);
            TypeShifted(window, kStoredLogin);
            PressEnter(window);
            TypeShifted(window, kStoredPassword);
            PressEnter(window);
            PressEnter(window);  // CONFIRM
        }
        events.Report(SessionEvents::Away::ScreenSaver);
        boxesEmpty = window.findChild<QLineEdit*>("MaskEdit2")->text().isEmpty() &&
                     window.findChild<QLineEdit*>("MaskEdit3")->text().isEmpty();
        left = TextsLeftInMemory({{kStoredLogin, "login"}, {kStoredPassword, "password"}});
        QTest::mouseClick(window.findChild<QPushButton*>("ButtonEND"), Qt::LeftButton);
    };
    if (amend)
        InModalWindow(session.Child<QPushButton>("ButtonAMEND"), steps);
    else
        InModalWindow(session.Child<QPushButton>("ButtonINPUT"), steps);
    QVERIFY(boxesEmpty);
    QVERIFY2(left.isEmpty(), qPrintable("left in memory:" + left));
}

QTEST_MAIN(TestSecretsInMemory)
#include "tst_SecretsInMemory.moc"
