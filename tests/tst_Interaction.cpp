// Drives every window through its real widgets with seeded random sequences
// of what a user does (clicks anywhere, held a while as a hand does, Tab,
// Shift+Tab, Enter, Escape, function and arrow keys, struck or held in both
// forms a real X server sends, typed and pasted texts), and checks after
// every step what must always hold. A failing sequence prints its seed; run it alone
// with KVX_INTERACTION_SEED=<seed>, and add it to the fixed seeds below.
// KVX_INTERACTION_SEQUENCES=<n> runs n sequences per window instead of the
// short budget of the test command.
#include <QtTest>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>

#include "NumkeyCipher.h"
#include "PMamend.h"
#include "PMinput.h"
#include "PPData1.h"
#include "QRDL2Tmstr.h"
#include "RecordFile.h"
#include "Records.h"
#include "Seams.h"
#include "WindowDriver.h"
#include "getSCALE.h"

using namespace kvx;
using namespace kvx::testing;
namespace fs = std::filesystem;

namespace {

constexpr int kNumkey = 42;
constexpr int kStepsPerSequence = 60;
constexpr int kShortBudget = 12;  // sequences per window in the test command
// Seeds that once found a fault; they run every time.
const std::vector<std::uint32_t> kFixedSeeds = {
    1, 2, 3,
    242435278,   // leaving the serial field hid the arrow button that was clicked, and the click still pressed it
    4252979018,  // a box left no window active, and the next key must still reach the field
    775944529,   // leaving the serial field for an arrow shows the serial's record, then the arrow steps
};

// A repeat's release and press arrive together here, so the shortest wait
// serves, and a step waits a few times as long for a key's last release.
constexpr std::chrono::milliseconds kInteractionReleaseGrace{1};

const QString kInvalidCharacter = "Sorry, you have input invalid character";
const QString kOutOfRange = "Sorry, your input value is out of permitted range";

// Message boxes answered at random, as a user might. Half of the time the box
// leaves the platform believing no window is active, as closing one does on
// an X display without a window manager.
class RandomAnswers : public MessageBoxes {
public:
    explicit RandomAnswers(std::mt19937& random) : random_(random) {}
    bool AskYesNo(QWidget*, const QString&) override {
        const bool yes = random_() % 2 == 0;
        MaybeLeaveNoWindowActive();
        return yes;
    }
    void ShowMessage(QWidget*, const QString& text) override {
        messages << text;
        MaybeLeaveNoWindowActive();
    }
    void ShowError(QWidget*, const QString& text) override { errors << text; }
    QStringList messages;
    QStringList errors;

private:
    void MaybeLeaveNoWindowActive() {
        if (random_() % 2 == 0) QApplication::setActiveWindow(nullptr);
    }

    std::mt19937& random_;
};

// The bytes of a file of records 1..count, as the input window writes them.
std::string RecordFileBytes(int count) {
    static std::map<int, std::string> made;
    if (auto found = made.find(count); found != made.end()) return found->second;
    RandomSource random;
    std::string bytes;
    for (int serial = 1; serial <= count; ++serial) {
        const PlainRecord plain = SampleRecord(serial);
        const StoredFields stored = EncipherRecordFields(serial, kNumkey, plain.login, FamilyFlagOf(plain.login),
                                                         plain.password, FamilyFlagOf(plain.password), random);
        for (const std::string& line :
             BuildRecordLines(serial, plain.website, stored.loginText, stored.passwordText, random).lines)
            bytes += line + "\r\n";
    }
    return made[count] = bytes;
}

std::string Bytes(const QString& text) { return text.toLatin1().toStdString(); }

// The topmost control at a point of the window, as a click there would find it.
QWidget* ControlAt(QWidget* window, QPoint point) {
    QWidget* hit = window->childAt(point);
    return hit ? hit : window;
}

QRect RectInWindow(const QWidget* widget) { return {widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()}; }

bool Hits(QWidget* window, QPoint point, const QWidget* control) {
    for (QWidget* hit = ControlAt(window, point); hit; hit = hit->parentWidget())
        if (hit == control) return true;
    return false;
}

// How much of a control the user sees, checked independently of the
// program's own test: of a grid of 5 x 5 points over its part inside the
// window, how many a click would hit; and whether its middle is hit.
struct Sight {
    int points = 0;
    bool middle = false;
};

Sight SightOf(QWidget* control) {
    if (!control->isVisible() || !control->isEnabled()) return {};
    QWidget* window = control->window();
    const QRect visible = RectInWindow(control) & window->rect();
    if (visible.isEmpty()) return {};
    Sight sight;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const QPoint point(visible.left() + visible.width() * (2 * i + 1) / 10,
                               visible.top() + visible.height() * (2 * j + 1) / 10);
            if (Hits(window, point, control)) ++sight.points;
        }
    sight.middle = Hits(window, RectInWindow(control).center(), control);
    return sight;
}

// Some of it shows: a click there is the user's to make.
bool SeenAndEnabled(QWidget* control) { return SightOf(control).points > 0; }

// Where a user clicks a control: its middle, or, where something covers the
// middle, a point of what still shows (a strip beside a panel).
QPoint PointOn(QWidget* control) {
    QWidget* window = control->window();
    const QRect visible = RectInWindow(control) & window->rect();
    if (visible.isEmpty()) return {0, 0};
    if (Hits(window, visible.center(), control)) return visible.center();
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            const QPoint point(visible.left() + visible.width() * (2 * i + 1) / 20,
                               visible.top() + visible.height() * (2 * j + 1) / 20);
            if (Hits(window, point, control)) return point;
        }
    return visible.center();
}

// The user can make it out: its middle shows, and a good part of it; a strip
// beside a panel or a button whose caption lies under one does not count.
bool MadeOut(QWidget* control) {
    const Sight sight = SightOf(control);
    return sight.middle && sight.points >= 9;
}

// The controls that lead out of a window or out of a page or panel in it.
const QStringList kWaysOut = {"ButtonEND", "ButtonCLOSE", "ButtonCHECKEXIT", "ButtonDATACLOSE", "ButtonENDB"};

QWidget* ClickFocusTarget(QWidget* pressed) {
    for (QWidget* widget = pressed; widget && !widget->isWindow(); widget = widget->parentWidget())
        if (widget->isEnabled() && (widget->focusPolicy() & Qt::ClickFocus)) return widget;
    return nullptr;
}

// What the rule of a field says of its text, computed here from the rules as
// the user reads them, not from the program's code.
struct Verdict {
    bool refuses = false;
    std::optional<QString> status;  // empty: the status line keeps its text
    QString focusOn;                // where an accepted field sends the focus, when it decides
};

// One window under test, with its record file and seams.
ShellContext ContextFor(TestShell& shell, MessageBoxes& messages) {
    KeyModel::Instance().SetReleaseGrace(kInteractionReleaseGrace);
    return ShellContext{shell.context.dataFolder, messages, shell.browser};
}

class Session {
public:
    explicit Session(std::uint32_t seed) : random(seed), messages(random) {}
    virtual ~Session() = default;

    virtual bool Open(int shape) = 0;
    virtual int Shapes() const = 0;
    virtual QWidget* Window() const = 0;
    virtual std::optional<Verdict> Judge(const QLineEdit* field) = 0;
    // Checks what a change of the record file must look like; empty when fine.
    virtual QString CheckFileChange(const std::string& before, const std::string& after) = 0;
    virtual bool Closed() const { return !Window()->isVisible(); }

    QString Status() const { return Child<QLabel>("StatusBar1")->text(); }
    template <typename T = QWidget>
    T* Child(const char* name) const {
        return Window()->findChild<T*>(name);
    }
    QString Text(const char* name) const { return Child<QLineEdit>(name)->text(); }
    std::string FileBytes() const { return ReadBytes(RecordFilePath(folder())); }
    fs::path folder() const { return shell.context.dataFolder; }
    bool WriteShape(int records, const std::string& tail = {}) {
        if (EnsureDataFolder(folder())) return false;
        WriteBytes(RecordFilePath(folder()), RecordFileBytes(records) + tail);
        return true;
    }
    // A hand-edited file: storing into it is refused with an error box.
    bool damagedFile = false;

    std::mt19937 random;
    RandomAnswers messages;
    TestShell shell;
    ShellContext context = ContextFor(shell, messages);
    PPData1 data;
    int confirmedNumkey = 0;  // as typed when the Numkey was confirmed
    bool justFilled = false;
    // The boxes as they were when CONFIRM was pressed.
    std::optional<std::array<QString, 4>> boxesAtConfirm;

protected:
    void WatchConfirm(QAbstractButton* confirm, const char* serialBox) {
        QObject::connect(confirm, &QAbstractButton::pressed, [this, serialBox] {
            boxesAtConfirm = std::array<QString, 4>{Text("MaskEdit1"), Text("MaskEdit2"), Text("MaskEdit3"),
                                                    serialBox ? Text(serialBox) : QString()};
        });
        QObject::connect(Child<QAbstractButton>("ButtonNUMCONFIRM"), &QAbstractButton::pressed,
                         [this] { confirmedNumkey = LeadingInteger(Bytes(Text("MaskEdit4"))); });
    }

    // The login, password and Numkey rules, the same in the input and amend window.
    std::optional<Verdict> JudgeEntryField(const QLineEdit* field) {
        const QString name = field->objectName();
        const QString text = field->text();
        if (name == "MaskEdit1") return Verdict{false, "Please input Login", {}};
        if (name == "MaskEdit2" || name == "MaskEdit3") {
            if (text.isEmpty()) return Verdict{true, std::nullopt, {}};
            for (QChar ch : text)
                if (ch.unicode() < 0x21 || ch.unicode() > 0x7A) return Verdict{true, kInvalidCharacter, {}};
            if (name == "MaskEdit2") return Verdict{false, "Please input Password", {}};
            return Verdict{false, "Press CONFIRM if all input are correct", "ButtonCONFIRM"};
        }
        if (name == "MaskEdit4") {
            const int numkey = LeadingInteger(Bytes(text));
            if (numkey < 1 || numkey > 200) return Verdict{true, kOutOfRange, {}};
            return Verdict{false, "Press CONFIRM to proceed", "ButtonNUMCONFIRM"};
        }
        return std::nullopt;
    }

    // The record of that serial in the file, deciphered, against the boxes at CONFIRM.
    QString CheckStoredRecord(const std::vector<std::string>& lines, int serial) {
        if (!boxesAtConfirm) return "the record file changed without CONFIRM";
        for (const StoredRecord& record : GroupRecords(lines)) {
            if (record.serial != serial) continue;
            const PlainFields plain =
                DecipherRecordFields(record.serial, confirmedNumkey, record.loginText, record.passwordText);
            const auto& boxes = *boxesAtConfirm;
            if (record.website != Bytes(boxes[0]) || plain.login != Bytes(boxes[1]) || plain.password != Bytes(boxes[2]))
                return QString("record %1 reads '%2' '%3' '%4', the boxes held '%5' '%6' '%7'")
                    .arg(serial)
                    .arg(QString::fromStdString(record.website), QString::fromStdString(plain.login),
                         QString::fromStdString(plain.password), boxes[0], boxes[1], boxes[2]);
            return {};
        }
        return QString("no record %1 in the file after CONFIRM").arg(serial);
    }
};

class InputSession : public Session {
public:
    using Session::Session;
    int Shapes() const override { return 4; }
    bool Open(int shape) override {
        damagedFile = shape == 3;
        if (!WriteShape(std::array{0, 2, 998, 2}[shape], damagedFile ? "003 half a record\r\n" : "")) return false;
        window = std::make_unique<TFormPMINPUT>(data, context);
        window->show();
        WatchConfirm(Child<QAbstractButton>("ButtonCONFIRM"), nullptr);
        return QTest::qWaitForWindowActive(window.get());
    }
    QWidget* Window() const override { return window.get(); }
    std::optional<Verdict> Judge(const QLineEdit* field) override { return JudgeEntryField(field); }
    QString CheckFileChange(const std::string& before, const std::string& after) override {
        const std::vector<std::string> old = SplitRecordLines(before);
        const std::vector<std::string> now = SplitRecordLines(after);
        if (now.size() != old.size() + 4 || !std::equal(old.begin(), old.end(), now.begin()))
            return "storing changed more than four new lines at the end";
        return CheckStoredRecord(now, NextSerial(now) - 1);
    }

    std::unique_ptr<TFormPMINPUT> window;
};

class AmendSession : public Session {
public:
    using Session::Session;
    int Shapes() const override { return 4; }
    bool Open(int shape) override {
        // Lines that form no record after record 1, which an amendment must leave where they are.
        if (!WriteShape(std::array{0, 1, 4, 1}[shape], shape == 3 ? "a note\r\n\r\n002 half\r\n" + RecordFileBytes(3).substr(RecordFileBytes(1).size()) : ""))
            return false;
        window = std::make_unique<TFormPPAMEND>(data, context);
        window->show();
        WatchConfirm(Child<QAbstractButton>("ButtonCONFIRM"), "MaskEditRECNUM");
        return QTest::qWaitForWindowActive(window.get());
    }
    QWidget* Window() const override { return window.get(); }
    std::optional<Verdict> Judge(const QLineEdit* field) override {
        if (field->objectName() != "MaskEditRECNUM") return JudgeEntryField(field);
        const int number = LeadingInteger(Bytes(field->text()));
        const std::vector<StoredRecord> records = GroupRecords(SplitRecordLines(FileBytes()));
        if (number <= 0 || records.empty() || number > records.back().serial) return Verdict{true, std::nullopt, {}};
        for (const StoredRecord& record : records)
            if (record.serial == number) return Verdict{false, "Please enter new Website", "MaskEdit1"};
        return Verdict{true, "Cannot found", {}};
    }
    QString CheckFileChange(const std::string& before, const std::string& after) override {
        if (!boxesAtConfirm) return "the record file changed without CONFIRM";
        const int serial = LeadingInteger(Bytes((*boxesAtConfirm)[3]));
        std::vector<std::string> old = SplitRecordLines(before);
        std::vector<std::string> now = SplitRecordLines(after);
        if (old.size() != now.size()) return "the amendment changed the number of lines";
        for (std::size_t i = 0; i < old.size(); ++i)
            if (old[i] != now[i] && LeadingInteger(now[i].substr(0, 3)) != serial)
                return QString("the amendment of %1 changed line %2").arg(serial).arg(i + 1);
        return CheckStoredRecord(now, serial);
    }

    std::unique_ptr<TFormPPAMEND> window;
};

class MainSession : public Session {
public:
    using Session::Session;
    int Shapes() const override { return 3; }
    bool Open(int shape) override {
        records = std::array{0, 3, 12}[shape];
        if (!WriteShape(records)) return false;
        window = std::make_unique<TFormQRDLmstr>(data, context);
        window->SetEndAction([this] {
            ended = true;
            endedWith = QGuiApplication::clipboard()->text();
        });
        QObject::connect(Child<QAbstractButton>("ButtonCONFIRM"), &QAbstractButton::clicked,
                         [this] { listed = static_cast<int>(GroupRecords(SplitRecordLines(FileBytes())).size()); });
        QObject::connect(Child<QAbstractButton>("ButtonCHECKEXIT"), &QAbstractButton::clicked, [this] { listed = 0; });
        // INPUT and AMEND open a modal window; this user closes it as soon as it shows.
        QObject::connect(&closer, &QTimer::timeout, [] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->reject();
        });
        closer.start(10);
        window->show();
        return QTest::qWaitForWindowActive(window.get());
    }
    QWidget* Window() const override { return window.get(); }
    bool Closed() const override { return ended; }
    std::optional<Verdict> Judge(const QLineEdit* field) override {
        const int number = LeadingInteger(Bytes(field->text()));
        if (field->objectName() == "MaskEdit4") {
            if (number < 1 || number > 200) return Verdict{true, kOutOfRange, {}};
            return Verdict{false, "Press SHOW to get info", "ButtonCONFIRM"};
        }
        if (field->objectName() == "MaskEditSERIAL") return Verdict{number < 1 || number > listed, std::nullopt, {}};
        return std::nullopt;
    }
    QString CheckFileChange(const std::string&, const std::string&) override {
        return "the record file changed in the main window";
    }

    QTimer closer;
    std::unique_ptr<TFormQRDLmstr> window;
    int records = 0;
    int listed = 0;
    bool ended = false;
    QString endedWith;
};

// One thing a user does.
struct Action {
    enum Kind { Click, Key, HeldKey, Type, Paste, Fill } kind = Key;
    // How a key stroke comes: typed by a hand, an instant tap (down and up at
    // one moment), while the program is busy, or, for Shift+Tab, with the
    // Shift let go before the Tab.
    enum Stroke { Typed, Instant, Busy, Rolled } stroke = Typed;
    QPoint point;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    Held form = Held::PressesAlone;
    QString text;
    QString Describe() const {
        switch (kind) {
            case Click: return QString("click at %1,%2").arg(point.x()).arg(point.y());
            case Key: {
                static const char* const strokes[] = {"", ", an instant tap", ", while busy", ", rolled"};
                return QString("key %1%2%3").arg(QKeySequence(key).toString(), modifiers ? "+mod" : "", strokes[stroke]);
            }
            case HeldKey:
                return QString("key %1%2 held, %3").arg(QKeySequence(key).toString(), modifiers ? "+mod" : "", kvx::testing::Describe(form));
            case Type: return QString("type '%1'").arg(text);
            case Paste: return QString("paste '%1'").arg(text);
            case Fill: return QString("select all and type '%1'").arg(text);
        }
        return {};
    }
};

const QStringList kTexts = {"1",     "2",    "3",     "7",        "12",       "42",  "200", "0",    "201",
                            "500",   "-5",   "$C8",   "abc",      " 5",       "007", "999", "user", "alice",
                            "4711",  "S3cr!", "a b",  "{x}",      "caf\u00e9", "z",  "!",   "site.example",
                            "https://bank.example/login", QString(100, 'w')};
const QStringList kPastes = {"line1\r\nline2", "tab\there", "\u6f22\u5b57", "pw\u00e9", "12345678901234567890"};
const int kKeys[] = {Qt::Key_Tab,  Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Return, Qt::Key_Return, Qt::Key_Enter,
                     Qt::Key_Escape, Qt::Key_Space, Qt::Key_Backspace, Qt::Key_F1, Qt::Key_F2, Qt::Key_F3,
                     Qt::Key_F4,   Qt::Key_F5,  Qt::Key_F6,      Qt::Key_F7,     Qt::Key_F8,     Qt::Key_F9,
                     Qt::Key_Up,   Qt::Key_Down};

Action AnyAction(Session& session);

// END, END(F7) and F7 end a window (and Enter or Space on END); Escape never does.
bool EndsTheWindow(Session& session, const Action& action) {
    if (action.kind == Action::Key || action.kind == Action::HeldKey) {
        const QWidget* focus = session.Window()->focusWidget();
        const bool onEnd = focus && (focus->objectName() == "ButtonEND" || focus->objectName() == "ButtonENDB");
        return action.key == Qt::Key_F7 ||
               (onEnd && (action.key == Qt::Key_Return || action.key == Qt::Key_Enter || action.key == Qt::Key_Space));
    }
    if (action.kind == Action::Type || action.kind == Action::Fill) {
        const QWidget* focus = session.Window()->focusWidget();
        return focus && (focus->objectName() == "ButtonEND" || focus->objectName() == "ButtonENDB") &&
               action.text.contains(' ');  // a blank typed on END presses it
    }
    if (action.kind != Action::Click) return false;
    const QString name = ControlAt(session.Window(), action.point)->objectName();
    return name == "ButtonEND" || name == "ButtonENDB";
}

// A user who ends the window now and then, not every few steps, so that
// sequences reach the deeper states.
Action RandomAction(Session& session) {
    Action action = AnyAction(session);
    for (int tries = 0; tries < 8 && EndsTheWindow(session, action) && session.random() % 8 != 0; ++tries)
        action = AnyAction(session);
    return action;
}

// What a user who knows the next step types into a field: mostly valid.
QString ValidTextFor(const QString& field, std::mt19937& random) {
    if (field == "MaskEdit4") return random() % 4 ? QString::number(kNumkey) : QString::number(1 + random() % 200);
    if (field == "MaskEdit1") return QString("w%1.example").arg(random() % 100);
    if (field == "MaskEdit2") return QString("user%1").arg(random() % 100);
    if (field == "MaskEdit3") return QString("pw%1!").arg(random() % 100);
    return QString::number(1 + random() % 12);  // a record number or serial
}

Action AnyAction(Session& session) {
    std::mt19937& random = session.random;
    Action action;
    QWidget* focus = session.Window()->focusWidget();
    const bool filled = std::exchange(session.justFilled, false);
    if (filled && random() % 2 == 0) {
        action.key = Qt::Key_Return;  // and on to the next field
        return action;
    }
    if (auto* field = qobject_cast<QLineEdit*>(focus); field && !field->isReadOnly() && random() % 3 == 0) {
        action.kind = Action::Fill;
        action.text = ValidTextFor(field->objectName(), random);
        session.justFilled = true;
        return action;
    }
    if (qobject_cast<QAbstractButton*>(focus) && random() % 3 == 0) {
        action.key = random() % 4 ? Qt::Key_Return : Qt::Key_Space;
        if (random() % 3 == 0) {
            action.kind = Action::HeldKey;
            action.form = random() % 2 ? Held::UnmarkedPairs : Held::PressesAlone;
        }
        return action;
    }
    const unsigned roll = random() % 100;
    if (roll < 40) {
        action.kind = Action::Click;
        QWidget* window = session.Window();
        QList<QWidget*> controls;
        for (QWidget* child : window->findChildren<QWidget*>())
            if (child->isVisible() && (qobject_cast<QAbstractButton*>(child) || qobject_cast<QLineEdit*>(child) ||
                                       qobject_cast<QAbstractScrollArea*>(child) || qobject_cast<QLabel*>(child)))
                controls << child;
        if (!controls.isEmpty() && random() % 4 != 0) {
            action.point = PointOn(controls[random() % controls.size()]);
        } else {
            action.point = QPoint(random() % std::max(1, window->width()), random() % std::max(1, window->height()));
        }
    } else if (roll < 75) {
        action.key = kKeys[random() % std::size(kKeys)];
        if (action.key == Qt::Key_Backtab) {
            action.key = Qt::Key_Tab;
            action.modifiers = Qt::ShiftModifier;
        }
        const unsigned how = random() % 8;
        if (how < 2) {  // held, in either form a real X server sends
            action.kind = Action::HeldKey;
            action.form = random() % 2 ? Held::UnmarkedPairs : Held::PressesAlone;
        } else if (how == 2) {
            action.stroke = action.modifiers ? Action::Rolled : Action::Instant;
        } else if (how == 3) {
            action.stroke = Action::Busy;
        }
    } else if (roll < 93) {
        action.kind = Action::Type;
        action.text = kTexts[random() % kTexts.size()];
    } else {
        action.kind = Action::Paste;
        action.text = kPastes[random() % kPastes.size()];
    }
    return action;
}

void Perform(Session& session, const Action& action) {
    QWindow* window = session.Window()->windowHandle();
    switch (action.kind) {
        case Action::Click:
            // The event loop turns while the button is down, as under a real hand.
            QTest::mousePress(window, Qt::LeftButton, {}, action.point);
            for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
            QTest::mouseRelease(window, Qt::LeftButton, {}, action.point);
            break;
        case Action::Key:
            if (action.stroke == Action::Instant)
                TapKey(action.key, action.modifiers);
            else if (action.stroke == Action::Busy)
                StrokeKeyWhileBusy(action.key, action.modifiers);
            else if (action.stroke == Action::Rolled)
                RolledShiftTab();
            else
                StrokeKey(action.key, action.modifiers);
            break;
        case Action::HeldKey:
            HoldKey(action.key, action.form, 4, action.modifiers);
            break;
        case Action::Fill:
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
            [[fallthrough]];
        case Action::Type:
            for (QChar ch : action.text) {
                const int key = ch.unicode() < 0x80 ? QChar(ch).toUpper().unicode() : int(Qt::Key_unknown);
                QTest::sendKeyEvent(QTest::Click, window, Qt::Key(key), QString(ch), Qt::NoModifier);
            }
            break;
        case Action::Paste:
            QGuiApplication::clipboard()->setText(action.text);
            QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
            break;
    }
}

// Lets everything the step queued run, a key's last release included;
// counts the focus changes it made.
int Settle() {
    int changes = 0;
    const auto connection = QObject::connect(qApp, &QApplication::focusChanged, [&changes] { ++changes; });
    QTest::qWait(int(kInteractionReleaseGrace.count()) * 4);
    for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
    QObject::disconnect(connection);
    return changes;
}

// Would this action try to take the focus out of the field?
bool LeavesField(Session& session, const Action& action, QLineEdit* field) {
    if (action.kind == Action::Key || action.kind == Action::HeldKey)
        return action.key == Qt::Key_Tab || action.key == Qt::Key_Return || action.key == Qt::Key_Enter;
    if (action.kind != Action::Click) return false;
    QWidget* target = ClickFocusTarget(ControlAt(session.Window(), action.point));
    const QString name = target ? target->objectName() : QString();
    return target && target != field && name != "ButtonEND" && name != "ButtonENDB";
}

class Checker {
public:
    explicit Checker(Session& session) : session_(session) {}
    int fileChanges = 0;

    // Empty when every invariant holds after the step.
    QString Step(const Action& action) {
        QWidget* focusBefore = session_.Window()->focusWidget();
        auto* field = qobject_cast<QLineEdit*>(focusBefore);
        std::optional<Verdict> verdict;
        bool leaving = false;
        if (field && field->window() == session_.Window()) {
            leaving = LeavesField(session_, action, field);
            if (leaving) verdict = session_.Judge(field);
        }
        const QString statusBefore = session_.Status();
        const std::string fileBefore = session_.FileBytes();
        session_.boxesAtConfirm.reset();
        pressedCovered_.clear();
        const bool mayEnd = EndsTheWindow(session_, action);
        const qsizetype launchesBefore = session_.shell.browser.opened.size();
        const QString clicked = action.kind == Action::Click ? ControlAt(session_.Window(), action.point)->objectName() : QString();
        copies_ = flips_ = steps_ = 0;

        Perform(session_, action);
        const int focusChanges = Settle();
        if (session_.Closed()) return mayEnd ? QString() : "the window closed on " + action.Describe();

        if (focusChanges > 8) return QString("%1 focus changes after one step").arg(focusChanges);
        if (const int more = Settle(); more != 0) return QString("the focus keeps moving (%1 changes)").arg(more);
        if (!pressedCovered_.isEmpty()) return "a control the user could not see acted: " + pressedCovered_;
        // Leaving the serial field with a serial it takes shows that record before a clicked arrow steps on.
        const bool serialShown = verdict && !verdict->refuses && field->objectName() == "MaskEditSERIAL";
        if (QString fault = CheckOneEffect(action, focusBefore, clicked, session_.shell.browser.opened.size() - launchesBefore,
                                           serialShown ? 2 : 1);
            !fault.isEmpty())
            return fault;
        if (QString fault = CheckArrowsKeepTheFocus(action, focusBefore); !fault.isEmpty()) return fault;
        if (QString fault = CheckTabMovesOn(action, focusBefore); !fault.isEmpty()) return fault;
        if (QString fault = CheckFocus(); !fault.isEmpty()) return fault;
        if (QString fault = CheckStackedButtons(); !fault.isEmpty()) return fault;
        if (QString fault = CheckWayOut(); !fault.isEmpty()) return fault;
        if (QString fault = CheckFullScreen(); !fault.isEmpty()) return fault;
        const std::string fileAfter = session_.FileBytes();
        if (fileAfter != fileBefore) ++fileChanges;
        if (fileAfter != fileBefore)
            if (QString fault = session_.CheckFileChange(fileBefore, fileAfter); !fault.isEmpty()) return fault;
        if (verdict) return CheckVerdict(*verdict, field, statusBefore, action);
        return {};
    }

    // Every button that acts must be one the user sees at that moment; and
    // the outside effects of each step are counted.
    void WatchButtons() {
        for (QAbstractButton* button : session_.Window()->findChildren<QAbstractButton*>())
            QObject::connect(button, &QAbstractButton::pressed, [this, button] {
                if (!SeenAndEnabled(button)) pressedCovered_ += button->objectName() + ' ';
            });
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, session_.Window(), [this] { ++copies_; });
        for (const char* stacking : {"ButtonTOTOP", "ButtonTOBOTTOM"})
            if (auto* button = session_.Child<QAbstractButton>(stacking))
                QObject::connect(button, &QAbstractButton::clicked, [this] { ++flips_; });
        // Each record shown puts its website into the yellow box.
        if (auto* website = session_.Child<QLineEdit>("Edit1"))
            QObject::connect(website, &QLineEdit::textChanged, [this] { ++steps_; });
    }

private:
    // One user action makes at most one outside effect of each kind: a
    // browser launch, a clipboard copy (COPY WEB copies its website twice, as
    // described), a stacking flip, a record step. A held key is one action.
    QString CheckOneEffect(const Action& action, QWidget* focusBefore, const QString& clicked, qsizetype launches,
                           int stepsAllowed) const {
        if (action.kind == Action::Paste) return {};  // the test itself fills the clipboard
        const auto named = [](const QWidget* widget, const char* name) { return widget && widget->objectName() == name; };
        const bool copyWeb = (action.kind != Action::Click && (action.key == Qt::Key_F3 || named(focusBefore, "ButtonCOPYWEB"))) ||
                             clicked == "ButtonCOPYWEB";
        const QString what = " on " + action.Describe() + (clicked.isEmpty() ? QString() : " (" + clicked + ")");
        if (launches > 1) return QString("the browser opened %1 times%2").arg(launches).arg(what);
        if (copies_ > (copyWeb ? 2 : 1)) return QString("%1 clipboard copies%2").arg(copies_).arg(what);
        if (flips_ > 1) return QString("%1 stacking flips%2").arg(flips_).arg(what);
        if (steps_ > stepsAllowed) return QString("%1 record steps%2").arg(steps_).arg(what);
        return {};
    }

    // An arrow key never walks the focus away: it stays where it was, or,
    // when a step hides the arrow button that had it, on the other one in the panel.
    QString CheckArrowsKeepTheFocus(const Action& action, QWidget* focusBefore) const {
        if (action.kind != Action::Key && action.kind != Action::HeldKey) return {};
        if (action.key != Qt::Key_Up && action.key != Qt::Key_Down) return {};
        QWidget* focus = session_.Window()->focusWidget();
        if (focus == focusBefore) return {};
        const QWidget* panel = session_.Child("GroupBox3");
        if (panel && focusBefore && focus && panel->isAncestorOf(focusBefore) && panel->isAncestorOf(focus)) return {};
        return QString("%1 moved the focus from %2 to %3")
            .arg(action.Describe(), focusBefore ? focusBefore->objectName() : "nothing", focus ? focus->objectName() : "nothing");
    }

    // Tab and Shift+Tab move the focus on from a button the user can make
    // out, however the stroke came (a rolled Shift+Tab once left the next
    // ones doing nothing).
    QString CheckTabMovesOn(const Action& action, QWidget* focusBefore) const {
        if (action.kind != Action::Key || action.key != Qt::Key_Tab) return {};
        if (!qobject_cast<QAbstractButton*>(focusBefore) || !MadeOut(focusBefore)) return {};
        if (session_.Window()->focusWidget() != focusBefore) return {};
        return action.Describe() + " left the focus on " + focusBefore->objectName();
    }

    int copies_ = 0;
    int flips_ = 0;
    int steps_ = 0;

    QString CheckFocus() const {
        QWidget* focus = session_.Window()->focusWidget();
        if (!focus) return {};
        if (!MadeOut(focus)) return "the focus is on a control the user cannot make out: " + focus->objectName();
        return {};
    }

    // At every moment the window offers a control the user can make out and
    // reach by Tab that leads out of it, or out of the page or panel it shows.
    QString CheckWayOut() const {
        for (QWidget* control : session_.Window()->findChildren<QWidget*>())
            if (kWaysOut.contains(control->objectName()) && (control->focusPolicy() & Qt::TabFocus) && MadeOut(control))
                return {};
        return "no control that leads out can be made out";
    }

    // The main window is small only while it shows the INTERNET panel.
    QString CheckFullScreen() const {
        QWidget* window = session_.Window();
        const QWidget* panel = session_.Child("GroupBox3");
        if (!panel || panel->isVisible() || window->frameGeometry() == window->screen()->geometry()) return {};
        return "the window is not full screen while the INTERNET panel is closed";
    }

    QString CheckStackedButtons() const {
        const QList<QAbstractButton*> buttons = session_.Window()->findChildren<QAbstractButton*>();
        for (QAbstractButton* a : buttons)
            for (QAbstractButton* b : buttons)
                if (a < b && a->isVisible() && b->isVisible() && a->parentWidget() == b->parentWidget() &&
                    a->geometry().intersects(b->geometry()))
                    return QString("%1 and %2 are shown on each other").arg(a->objectName(), b->objectName());
        return {};
    }

    QString CheckVerdict(const Verdict& verdict, QLineEdit* field, const QString& statusBefore, const Action& action) const {
        QWidget* focus = session_.Window()->focusWidget();
        const QString status = session_.Status();
        if (verdict.refuses) {
            if (focus != field) return QString("%1 refuses its text but the focus left it").arg(field->objectName());
            const QString expected = verdict.status.value_or(statusBefore);
            if (status != expected)
                return QString("after %1 refused, the status reads '%2', expected '%3'")
                    .arg(field->objectName(), status, expected);
            return {};
        }
        // What the rule decides shows unless the user's click went on to act (a button may put the focus anywhere).
        const bool plainMove = action.kind == Action::Key || qobject_cast<QLineEdit*>(ControlAt(session_.Window(), action.point));
        if (focus == field && plainMove) return QString("%1 accepts its text but kept the focus").arg(field->objectName());
        if (!verdict.focusOn.isEmpty() && focus && focus->objectName() != verdict.focusOn && plainMove)
            return QString("after %1 the focus is on %2, expected %3")
                .arg(field->objectName(), focus->objectName(), verdict.focusOn);
        if (plainMove && verdict.status && status != *verdict.status)
            return QString("after %1 the status reads '%2', expected '%3'").arg(field->objectName(), status, *verdict.status);
        return {};
    }

    Session& session_;
    QString pressedCovered_;
};

template <typename SessionType>
QString RunSequence(std::uint32_t seed, int& steps, int& stores) {
    SessionType session(seed);
    if (!session.Open(static_cast<int>(session.random() % static_cast<unsigned>(session.Shapes()))))
        return "the window did not open";
    Checker checker(session);
    checker.WatchButtons();
    QStringList done;
    for (int step = 0; step < kStepsPerSequence && !session.Closed(); ++step) {
        const Action action = RandomAction(session);
        done << action.Describe();
        ++steps;
        const QString fault = checker.Step(action);
        if (!fault.isEmpty())
            return QString("seed %1, step %2: %3\n  last steps: %4").arg(seed).arg(step).arg(fault, done.mid(done.size() - 8).join(" | "));
        if (!session.messages.errors.isEmpty() && !session.damagedFile)
            return QString("seed %1, step %2: unexpected error box '%3'\n  last steps: %4")
                .arg(seed)
                .arg(step)
                .arg(session.messages.errors.first(), done.mid(done.size() - 8).join(" | "));
    }
    stores += checker.fileChanges;
    return {};
}

std::vector<std::uint32_t> SeedsToRun() {
    if (qEnvironmentVariableIsSet("KVX_INTERACTION_SEED"))
        return {qEnvironmentVariable("KVX_INTERACTION_SEED").toUInt()};  // seeds use all 32 bits, past int
    int count = kShortBudget;
    if (qEnvironmentVariableIsSet("KVX_INTERACTION_SEQUENCES")) count = qEnvironmentVariableIntValue("KVX_INTERACTION_SEQUENCES");
    std::vector<std::uint32_t> seeds = kFixedSeeds;
    std::random_device fresh;  // new sequences on every run, each printed when it fails
    for (int i = 0; i < count; ++i) seeds.push_back(fresh());
    return seeds;
}

}  // namespace

class TestInteraction : public QObject {
    Q_OBJECT

private slots:
    void randomUse_data();
    void randomUse();
};

void TestInteraction::randomUse_data() {
    QTest::addColumn<int>("window");
    QTest::newRow("input window") << 0;
    QTest::newRow("amend window") << 1;
    QTest::newRow("main window, CHECK and INTERNET") << 2;
}

void TestInteraction::randomUse() {
    QFETCH(int, window);
    int sequences = 0;
    int steps = 0;
    int stores = 0;
    for (std::uint32_t seed : SeedsToRun()) {
        const QString fault = window == 0   ? RunSequence<InputSession>(seed, steps, stores)
                              : window == 1 ? RunSequence<AmendSession>(seed, steps, stores)
                                            : RunSequence<MainSession>(seed, steps, stores);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        ++sequences;
    }
    qInfo("%d sequences, %d steps, %d changes of the record file, no fault", sequences, steps, stores);
}

QTEST_MAIN(TestInteraction)
#include "tst_Interaction.moc"
