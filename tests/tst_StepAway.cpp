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
#include "SessionEvents.h"
#include "SessionNews.h"

using namespace kvx;
using namespace kvx::testing;
using Away = SessionEvents::Away;
using Key = TFormQRDLmstr::ShortcutKey;

namespace {

constexpr int kNumkey = 44;
constexpr int kRecords = 5;

// Recorded boxes, but DECRYPT's box is the real one, which the user sees
// and the step away has to close.
class RealSecretBoxes : public RecordingMessageBoxes {
public:
    void ShowSecret(QWidget* parent, const QString& text) override {
        ++secretsShown;
        real.ShowSecret(parent, text);
    }
    void CloseSecrets() override { real.CloseSecrets(); }

    QtMessageBoxes real;
    int secretsShown = 0;
};

enum class State { Menu, CheckList, InternetPanel, CompactPanel, DecryptBox, InputWithList, AmendWithList };

struct AwayFixture {
    QTemporaryDir dir;
    RealSecretBoxes messages;
    RecordingBrowser browser;
    ShellContext context{std::filesystem::path(dir.path().toStdU16String()) / "share" / "KVX", messages, browser};
    PPData1 data;
    std::unique_ptr<TFormQRDLmstr> window;
    SessionEvents events;
    EntryForm* form = nullptr;  // an open input or amend window, a child of the main window

    bool Open(CapturePolicy capture = CapturePolicy::KeepSecretsOut) {
        context.capture = capture;
        messages.real.capture = capture;
        if (!WriteRecords(context.dataFolder, kRecords, kNumkey, data.random)) return false;
        window = std::make_unique<TFormQRDLmstr>(data, context);
        window->SetEndAction([] {});
        QObject::connect(&events, &SessionEvents::steppedAway, window.get(), [this] { window->StepAway(); });
        window->show();
        return QTest::qWaitForWindowActive(window.get());
    }

    template <typename T = QWidget>
    T* Child(const char* name) const {
        return window->findChild<T*>(name);
    }
    template <typename T = QWidget>
    T* FormChild(const char* name) const {
        return form->findChild<T*>(name);
    }
    static QWidget* Focus() { return QApplication::focusWidget(); }
    static void PressEnter() { QTest::keyClick(Focus(), Qt::Key_Return); }
    void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void Click(const char* name) { Click(Child(name)); }
    void Type(QLineEdit* box, const QString& text) {
        box->setFocus();
        QTest::keyClicks(box, text);
    }

    void Show() {
        Click("ButtonCHECK");
        QTest::keyClicks(Child<QLineEdit>("MaskEdit4"), QString::number(kNumkey));
        PressEnter();
        PressEnter();
    }
    void OpenInternet() {
        Show();
        Click("ButtonDATA");
    }

    template <typename Window>
    bool OpenForm() {
        form = new Window(data, context, window.get());
        form->show();
        QApplication::setActiveWindow(form);  // offscreen, nobody hands the new window the keyboard
        return QTest::qWaitForWindowActive(form) && form->isAncestorOf(Focus());
    }
    void ConfirmFormNumkey(bool showPrevious) {
        messages.answers.push_back(showPrevious);
        QTest::keyClicks(FormChild<QLineEdit>("MaskEdit4"), QString::number(kNumkey));
        PressEnter();
        PressEnter();
    }
    RecordListView* FormList() const { return FormChild<RecordListView>("RichEdit1"); }
};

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

}  // namespace

class TestStepAway : public QObject {
    Q_OBJECT

private slots:
    void init() { QGuiApplication::clipboard()->clear(); }

    void eachStateLeavesNoSecretShown_data();
    void eachStateLeavesNoSecretShown();
    void anotherProgramsCopyStays();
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
            QCOMPARE(f.FormChild<QLineEdit>("MaskEdit2")->text(), QString("newlogin"));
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
        // The list hidden and wiped; the window and what the user typed stay.
        QVERIFY(f.form->isVisible());
        QVERIFY(!f.FormList()->isVisible());
        QCOMPARE(f.FormList()->LineCount(), 0);
        QVERIFY(f.data.RecordLookupTable.empty());
        QCOMPARE(f.FormChild<QLineEdit>("MaskEdit1")->text(), typedWebsite);
        QCOMPARE(f.FormChild<QLineEdit>("MaskEdit2")->text(), typedLogin);
        QCOMPARE(f.FormChild<QLineEdit>("MaskEdit4")->text(), QString::number(kNumkey));
        QVERIFY(!CaptureGuard::Of(f.form)->Excluded());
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

// The lookup table went with the list; the next record number reads it again
// with the Numkey the window still holds, and the record is found.
void TestStepAway::amendWindowLooksUpAgainAfterwards() {
    AwayFixture f;
    QVERIFY(f.Open());
    QVERIFY(f.OpenForm<TFormPPAMEND>());
    f.ConfirmFormNumkey(false);
    f.events.Report(Away::ScreenSaver);
    QVERIFY(f.data.RecordLookupTable.empty());
    auto* number = f.FormChild<QLineEdit>("MaskEditRECNUM");
    number->setFocus();
    number->selectAll();
    QTest::keyClicks(number, "3");
    f.PressEnter();
    QCOMPARE(f.FormChild<QLineEdit>("MaskEdit2")->text(), QString::fromStdString(SampleRecord(3).login));
    QCOMPARE(f.FormChild<QLineEdit>("MaskEdit3")->text(), QString::fromStdString(SampleRecord(3).password));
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
