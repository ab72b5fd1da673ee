// The user steps away (the desktop locks, the machine is about to sleep, a
// screen saver starts): each of the program's states, told through the
// session seam, leaves no secret on screen or on the clipboard, and keeps what
// the user was typing.
#include <QtTest>

#include <QClipboard>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

#include <memory>

#include "CaptureGuard.h"
#include "PMamend.h"
#include "PMinput.h"
#include "PPData1.h"
#include "QRDL2Tmstr.h"
#include "Records.h"
#include "RecordList.h"
#include "Seams.h"
#include "ShellFixture.h"
#include "SessionEvents.h"
#include "SecretControls.h"
#include "SessionNews.h"

using namespace kvx;
using namespace kvx::testing;
using Away = SessionEvents::Away;
using Key = TFormQRDLmstr::ShortcutKey;

namespace {

constexpr int kNumkey = kShellNumkey;
constexpr int kRecords = kShellRecords;
using AwayFixture = ShellFixture;

enum class State { Menu, CheckList, InternetPanel, CompactPanel, DecryptBox, InputWithList, AmendWithList };

QString OwnCopyOnClipboard() { return QGuiApplication::clipboard()->text(); }

// Another program's copy: no mark of this program's.
void CopyElsewhere(const QString& text) {
    auto* mime = new QMimeData;
    mime->setText(text);
    QGuiApplication::clipboard()->setMimeData(mime);
}

bool SecretBoxOpen() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(top) && top->isVisible()) return true;
    return false;
}

const char* StateName(State state) {
    switch (state) {
        case State::Menu: return "menu";
        case State::CheckList: return "CHECK list";
        case State::InternetPanel: return "INTERNET panel";
        case State::CompactPanel: return "INTERNET panel, compact";
        case State::DecryptBox: return "DECRYPT box";
        case State::InputWithList: return "input window, list shown, record half typed";
        case State::AmendWithList: return "amend window, list shown, record half typed";
    }
    return "";
}

// Whether the window shows a login, password or website in its boxes, or a
// record in a list: told from the controls themselves, not from the guard.
bool ShowsText(const QWidget* window) {
    static const QStringList boxes = {"MaskEdit1", "MaskEdit2", "MaskEdit3", "Edit1", "Edit2", "Edit3"};
    for (const QLineEdit* box : window->findChildren<QLineEdit*>())
        if (box->window() == window && boxes.contains(box->objectName()) && box->isVisible() && !box->text().isEmpty())
            return true;
    for (const RecordListView* list : window->findChildren<RecordListView*>())
        if (list->window() == window && list->isVisible() && list->LineCount() > 1) return true;
    return false;
}

// At every change of what the window's secret controls hold or show, its
// capture exclusion is on while it shows any text of theirs.
struct ExclusionWatch {
    const QWidget* window;
    QStringList dropped;
    std::vector<QMetaObject::Connection> connections;

    explicit ExclusionWatch(const QWidget* watched) : window(watched) {
        for (SecretControl* control : SecretControl::In(window))
            connections.push_back(QObject::connect(control, &SecretControl::changed, [this, control] {
                if (!CaptureGuard::Of(window)->Excluded() && ShowsText(window))
                    dropped << control->Control()->objectName();
            }));
    }
    ~ExclusionWatch() {
        for (const auto& connection : connections) QObject::disconnect(connection);
    }
};

}  // namespace

class TestStepAway : public QObject {
    Q_OBJECT

private slots:
    void init() { QGuiApplication::clipboard()->clear(); }

    void eachStateLeavesNoSecretShown_data();
    void eachStateLeavesNoSecretShown();
    void anotherProgramsCopyStays();
    void storedTextLeavesTheBoxes_data();
    void storedTextLeavesTheBoxes();
    void amendWindowLooksUpAgainAfterwards_data();
    void amendWindowLooksUpAgainAfterwards();
    void captureFollowsTheSecrets_data();
    void captureFollowsTheSecrets();
    void systemNewsReachesTheWindow_data();
    void systemNewsReachesTheWindow();
};

void TestStepAway::eachStateLeavesNoSecretShown_data() {
    QTest::addColumn<State>("state");
    QTest::addColumn<Away>("why");
    const std::pair<Away, const char*> events[] = {
        {Away::Locked, "lock"}, {Away::Suspending, "suspend"}, {Away::ScreenSaver, "screen saver"}};
    for (State state : {State::Menu, State::CheckList, State::InternetPanel, State::CompactPanel, State::DecryptBox,
                        State::InputWithList, State::AmendWithList})
        for (const auto& [why, name] : events)
            QTest::addRow("%s, %s", StateName(state), name) << state << why;
}

void TestStepAway::eachStateLeavesNoSecretShown() {
    QFETCH(State, state);
    QFETCH(Away, why);
    AwayFixture f;
    QVERIFY(f.Open());
    const QRect fullScreen = f.window->frameGeometry();
    QString typedWebsite;
    QString typedLogin;

    switch (state) {
        case State::Menu:
            break;
        case State::CheckList:
            f.Show();
            QVERIFY(!f.window->Listed().empty());
            break;
        case State::InternetPanel:
            f.OpenInternet();
            f.Click("ButtonPASS");
            QCOMPARE(OwnCopyOnClipboard(), QString::fromStdString(SampleRecord(1).password));
            break;
        case State::CompactPanel:
            f.OpenInternet();
            f.Click("ButtonCOPYWEB");
            QVERIFY(f.window->frameGeometry().height() < fullScreen.height());
            QTest::keyClick(f.Focus(), Qt::Key_F4);
            QCOMPARE(OwnCopyOnClipboard(), QString::fromStdString(SampleRecord(1).login));
            break;
        case State::DecryptBox: {
            QVERIFY(f.OpenForm<TFormPMINPUT>());
            f.ConfirmFormNumkey(false);
            for (auto [box, text] : {std::pair{"MaskEdit1", "new.example"}, {"MaskEdit2", "newlogin"}, {"MaskEdit3", "newpass"}}) {
                f.FormChild<QLineEdit>(box)->setFocus();
                f.FormChild<QLineEdit>(box)->setText(text);
                f.PressEnter();
            }
            f.PressEnter();  // CONFIRM
            QVERIFY(f.FormChild<QPushButton>("ButtonDECRYPT")->isVisible());
            // The box waits for its OK in a loop of its own; the news comes meanwhile.
            bool boxWasOpen = false;
            QTimer::singleShot(200, &f.events, [&] {
                boxWasOpen = SecretBoxOpen();
                f.events.Report(why);
            });
            f.Click(f.FormChild<QPushButton>("ButtonDECRYPT"));
            QVERIFY(boxWasOpen);
            QCOMPARE(f.messages.secretsShown, 1);
            QVERIFY(!SecretBoxOpen());
            // The record is stored: its boxes and DECRYPT go with the box.
            QVERIFY(f.FormChild<QLineEdit>("MaskEdit2")->text().isEmpty());
            QVERIFY(!f.FormChild<QPushButton>("ButtonDECRYPT")->isVisible());
            return;
        }
        case State::InputWithList:
            QVERIFY(f.OpenForm<TFormPMINPUT>());
            f.ConfirmFormNumkey(true);
            QVERIFY(f.FormList()->isVisible());
            typedWebsite = "half.example";
            typedLogin = "half";
            f.Type(f.FormChild<QLineEdit>("MaskEdit1"), typedWebsite);
            f.PressEnter();
            f.Type(f.FormChild<QLineEdit>("MaskEdit2"), typedLogin);
            break;
        case State::AmendWithList:
            QVERIFY(f.OpenForm<TFormPPAMEND>());
            f.ConfirmFormNumkey(false);
            QVERIFY(f.FormList()->isVisible());
            f.Type(f.FormChild<QLineEdit>("MaskEditRECNUM"), "2");
            f.PressEnter();
            QCOMPARE(f.FormChild<QLineEdit>("MaskEdit2")->text(), QString::fromStdString(SampleRecord(2).login));
            typedWebsite = "changed.example";
            typedLogin = QString::fromStdString(SampleRecord(2).login) + "x";
            f.FormChild<QLineEdit>("MaskEdit1")->selectAll();
            QTest::keyClicks(f.FormChild<QLineEdit>("MaskEdit1"), typedWebsite);
            f.PressEnter();
            f.FormChild<QLineEdit>("MaskEdit2")->end(false);
            QTest::keyClicks(f.FormChild<QLineEdit>("MaskEdit2"), "x");
            QVERIFY(!f.data.RecordLookupTable.empty());
            QVERIFY(!f.FormChild<QLineEdit>("MaskEdit3")->text().isEmpty());  // the stored password, unchanged
            break;
    }
    const bool hadChosenRecord = state == State::InternetPanel || state == State::CompactPanel;

    f.events.Report(why);

    // The main window as after EXIT: the menu, the list and the Numkey gone.
    QVERIFY(f.Child("Panel1")->isVisible());
    QVERIFY(!f.Child("Panel2")->isVisible());
    QVERIFY(f.window->Listed().empty());
    QCOMPARE(f.Child<RecordListView>("RichEdit1")->LineCount(), 0);
    QVERIFY(f.Child<QLineEdit>("MaskEdit4")->text().isEmpty());
    QCOMPARE(f.window->frameGeometry(), fullScreen);
    // The chosen record wiped and its keys disarmed.
    QVERIFY(!f.Child("GroupBox3")->isVisible());
    QVERIFY(f.Child<QLineEdit>("Edit2")->text().isEmpty());
    QVERIFY(f.Child<QLineEdit>("Edit3")->text().isEmpty());
    for (Key key : {Key::F2, Key::F3, Key::F4, Key::F5, Key::F8, Key::F9}) QVERIFY(f.window->ShortcutMark(key) != 'Y');
    QCOMPARE(OwnCopyOnClipboard(), hadChosenRecord ? QString("end") : QString());
    QVERIFY(!CaptureGuard::Of(f.window.get())->Excluded());

    if (f.form) {
        // The list hidden and wiped, and what came from the record file; the
        // window and what the user typed stay, out of capture while they show.
        // The amend window keeps the user's changes out of sight until the
        // record is looked up again.
        const bool amend = state == State::AmendWithList;
        QVERIFY(f.form->isVisible());
        QVERIFY(!f.FormList()->isVisible());
        QCOMPARE(f.FormList()->LineCount(), 0);
        QVERIFY(f.data.RecordLookupTable.empty());
        QCOMPARE(f.FormChild<QLineEdit>("MaskEdit1")->text(), typedWebsite);
        QCOMPARE(f.FormChild<QLineEdit>("MaskEdit2")->text(), typedLogin);
        QVERIFY(f.FormChild<QLineEdit>("MaskEdit3")->text().isEmpty());
        QCOMPARE(f.FormChild<QLineEdit>("MaskEdit4")->text(), QString::number(kNumkey));
        QCOMPARE(f.FormChild<QLineEdit>("MaskEdit2")->isVisible(), !amend);
        QCOMPARE(CaptureGuard::Of(f.form)->Excluded(), !amend);
    }
    // Nothing of it changes the record file.
    QCOMPARE(GroupRecords(SplitRecordLines(ReadBytes(RecordFilePath(f.context.dataFolder)))).size(),
             std::size_t(kRecords));
}

// Only the program's own copy gives way to "end", also when the panel is open:
// what the user copied in the browser meanwhile stays.
void TestStepAway::anotherProgramsCopyStays() {
    AwayFixture f;
    QVERIFY(f.Open());
    f.OpenInternet();
    f.Click("ButtonLOGIN");
    CopyElsewhere("from the browser");
    if (QGuiApplication::clipboard()->ownsClipboard())
        QSKIP("This platform counts every copy of this process as the program's own; the end-to-end test "
              "copies from another program");
    f.events.Report(Away::Locked);
    QVERIFY(!f.Child("Panel2")->isVisible());
    QCOMPARE(OwnCopyOnClipboard(), QString("from the browser"));
}

// A record looked up in the amend window, or just stored in the input
// window, holds the record file's texts in the boxes: they go when the user
// steps away, the window stays out of capture while any of them shows, and
// nothing of them stays in the window's tables.
void TestStepAway::storedTextLeavesTheBoxes_data() {
    QTest::addColumn<bool>("amend");
    QTest::addColumn<Away>("why");
    const std::pair<Away, const char*> events[] = {
        {Away::Locked, "lock"}, {Away::Suspending, "suspend"}, {Away::ScreenSaver, "screen saver"}};
    for (const auto& [why, name] : events) {
        QTest::addRow("amend window, record looked up, %s", name) << true << why;
        QTest::addRow("input window after CONFIRM, %s", name) << false << why;
    }
}

void TestStepAway::storedTextLeavesTheBoxes() {
    QFETCH(bool, amend);
    QFETCH(Away, why);
    AwayFixture f;
    QVERIFY(f.Open());
    if (amend) {
        QVERIFY(f.OpenForm<TFormPPAMEND>());
        f.ConfirmFormNumkey(false);
        f.Type(f.FormChild<QLineEdit>("MaskEditRECNUM"), "4");
        f.PressEnter();
        QCOMPARE(f.FormChild<QLineEdit>("MaskEdit3")->text(), QString::fromStdString(SampleRecord(4).password));
    } else {
        QVERIFY(f.OpenForm<TFormPMINPUT>());
        f.ConfirmFormNumkey(true);
        for (auto [box, text] : {std::pair{"MaskEdit1", "new.example"}, {"MaskEdit2", "newlogin"}, {"MaskEdit3", "newpass"}}) {
            f.Type(f.FormChild<QLineEdit>(box), text);
            f.PressEnter();
        }
        f.PressEnter();  // CONFIRM
        QVERIFY(f.FormChild<QPushButton>("ButtonDECRYPT")->isVisible());
    }
    QVERIFY(CaptureGuard::Of(f.form)->Excluded());
    ExclusionWatch watch(f.form);

    f.events.Report(why);

    for (const char* name : {"MaskEdit1", "MaskEdit2", "MaskEdit3"}) {
        auto* box = f.FormChild<QLineEdit>(name);
        QVERIFY2(box->text().isEmpty(), name);
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);  // undo gives nothing back
        QVERIFY2(box->text().isEmpty(), name);
    }
    QVERIFY(f.data.capturedLogin.empty());
    QVERIFY(f.data.capturedPassword.empty());
    QVERIFY(f.data.RecordLookupTable.empty());
    QVERIFY2(watch.dropped.isEmpty(), qPrintable("capture allowed while text showed, at " + watch.dropped.join(", ")));
    QVERIFY(!CaptureGuard::Of(f.form)->Excluded());  // nothing shows any more
    if (!amend) QVERIFY(!f.FormChild<QPushButton>("ButtonDECRYPT")->isVisible());
    QCOMPARE(GroupRecords(SplitRecordLines(ReadBytes(RecordFilePath(f.context.dataFolder)))).size(),
             std::size_t(amend ? kRecords : kRecords + 1));
}

// The lookup table went with the list; one Enter in RECORD NUM, which has the
// focus and keeps the number, reads it again with the Numkey the window still
// holds, and the record is back, but for the box the user had changed, which
// keeps the change.
void TestStepAway::amendWindowLooksUpAgainAfterwards_data() {
    QTest::addColumn<QString>("changed");
    QTest::newRow("nothing changed") << QString();
    QTest::newRow("the password changed") << "MaskEdit3";
}

void TestStepAway::amendWindowLooksUpAgainAfterwards() {
    QFETCH(QString, changed);
    AwayFixture f;
    QVERIFY(f.Open());
    QVERIFY(f.OpenForm<TFormPPAMEND>());
    f.ConfirmFormNumkey(false);
    f.Type(f.FormChild<QLineEdit>("MaskEditRECNUM"), "3");
    f.PressEnter();
    const PlainRecord record = SampleRecord(3);
    if (!changed.isEmpty()) {
        auto* box = f.FormChild<QLineEdit>(changed.toLatin1());
        box->setFocus();
        box->end(false);
        QTest::keyClicks(box, "Z");
    }
    f.events.Report(Away::ScreenSaver);
    QVERIFY(f.data.RecordLookupTable.empty());
    // Nothing to edit or store until the record is back: a record with the
    // unchanged boxes emptied would store empty texts in their place.
    for (const char* box : {"MaskEdit1", "MaskEdit2", "MaskEdit3"}) QVERIFY2(!f.FormChild(box)->isVisible(), box);
    QVERIFY(!f.FormChild("ButtonCONFIRM")->isVisible());
    auto* number = f.FormChild<QLineEdit>("MaskEditRECNUM");
    QCOMPARE(f.Focus(), number);
    f.PressEnter();
    QCOMPARE(f.FormChild<QLineEdit>("MaskEdit1")->text(), QString::fromStdString(record.website));
    QCOMPARE(f.FormChild<QLineEdit>("MaskEdit2")->text(), QString::fromStdString(record.login));
    QCOMPARE(f.FormChild<QLineEdit>("MaskEdit3")->text(),
             QString::fromStdString(record.password) + (changed.isEmpty() ? "" : "Z"));
}

void TestStepAway::captureFollowsTheSecrets_data() {
    QTest::addColumn<CapturePolicy>("policy");
    QTest::newRow("secrets kept out") << CapturePolicy::KeepSecretsOut;
    QTest::newRow("--allow-screen-capture") << CapturePolicy::AllowCapture;
}

namespace {

// The guard's wish, and where the system keeps a display affinity, the
// affinity the window has: 0x11 excluded, 0x1 shown black, 0 captured.
void CheckCapture(const QWidget* window, bool excluded, const char* where) {
    const CaptureGuard* guard = CaptureGuard::Of(window);
    QVERIFY2(guard, where);
    QVERIFY2(guard->Excluded() == excluded, where);
    const std::optional<unsigned long> affinity = CaptureAffinityOf(window);
    if (!affinity) return;  // X11, or no native window (the offscreen platform)
    if (guard->LastOutcome() == CaptureExclusion::Refused) {
        // Wine 8 has both calls as stubs: setting fails, reading gives 0.
        qInfo("%s: the system keeps no display affinity; only the guard's wish is checked", where);
        return;
    }
    const bool heldOut = *affinity == 0x11 || *affinity == 0x1;
    QVERIFY2(heldOut == excluded, where);
}

}  // namespace

void TestStepAway::captureFollowsTheSecrets() {
    QFETCH(CapturePolicy, policy);
    const bool guarded = policy == CapturePolicy::KeepSecretsOut;
    AwayFixture f;
    QVERIFY(f.Open(policy));
    CheckCapture(f.window.get(), false, "menu");
    f.Click("ButtonCHECK");
    CheckCapture(f.window.get(), false, "CHECK panel, no list yet");
    QTest::keyClicks(f.Child<QLineEdit>("MaskEdit4"), QString::number(kNumkey));
    f.PressEnter();
    f.PressEnter();
    CheckCapture(f.window.get(), guarded, "the list");
    f.Click("ButtonDATA");
    f.Click("ButtonCOPYWEB");
    CheckCapture(f.window.get(), guarded, "compact panel");
    f.Click("ButtonDATACLOSE");
    CheckCapture(f.window.get(), guarded, "the list after CLOSE");
    f.Click("ButtonCHECKEXIT");
    CheckCapture(f.window.get(), false, "after EXIT");

    QVERIFY(f.OpenForm<TFormPMINPUT>());
    CheckCapture(f.form, false, "input window");
    f.ConfirmFormNumkey(true);
    CheckCapture(f.form, guarded, "input window, list shown");
    f.events.Report(Away::Locked);
    CheckCapture(f.form, false, "input window, list wiped");

    for (auto [box, text] : {std::pair{"MaskEdit1", "new.example"}, {"MaskEdit2", "newlogin"}, {"MaskEdit3", "newpass"}}) {
        f.FormChild<QLineEdit>(box)->setFocus();
        f.FormChild<QLineEdit>(box)->setText(text);
        f.PressEnter();
    }
    f.PressEnter();  // CONFIRM
    bool boxChecked = false;
    QTimer::singleShot(200, &f.events, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(top) && top->isVisible()) {
                CheckCapture(top, guarded, "DECRYPT box");
                boxChecked = true;
            }
        f.messages.CloseSecrets();
    });
    f.Click(f.FormChild<QPushButton>("ButtonDECRYPT"));
    QVERIFY(boxChecked);
}

void TestStepAway::systemNewsReachesTheWindow_data() {
    QTest::addColumn<Away>("why");
    QTest::newRow("session locked") << Away::Locked;
    QTest::newRow("about to sleep") << Away::Suspending;
}

// The system's own messages to the window, where it sends them as window
// messages (Windows); on Linux the news comes over D-Bus, which the end-to-end
// test drives with a bus of its own.
void TestStepAway::systemNewsReachesTheWindow() {
    QFETCH(Away, why);
    AwayFixture f;
    QVERIFY(f.Open());
    f.events.Listen(f.window.get());
    f.Show();
    QVERIFY(f.Child("Panel2")->isVisible());
    if (!SendSessionNews(f.window.get(), why)) QSKIP("This system sends no session news as window messages");
    QVERIFY(!f.Child("Panel2")->isVisible());
    QVERIFY(f.window->Listed().empty());
}

QTEST_MAIN(TestStepAway)
#include "tst_StepAway.moc"
