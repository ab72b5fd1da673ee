#include <QtTest>

#include <QDialog>
#include <QLineEdit>

#include "FormBehaviour.h"
#include "KeyModel.h"
#include "NativeKeyEvents.h"
#include "NativeKeys.h"
#include "WindowDriver.h"

using namespace kvx;
using namespace kvx::testing;

namespace {

// How an X server sends a held key's repeats: presses alone where the client
// asked for detectable repeat (the program asks); otherwise a release and a
// press at one time stamp, which Qt marks as a repeat when it finds the press
// already queued behind the release, and leaves unmarked when the press comes
// later. Windows has one form: a key-down with its previous-state bit set,
// which Qt hands on as a release and a press, both marked.
enum class XRepeats { PressesAlone, MarkedPairs, LatePairs };

const char* Describe(XRepeats form) {
    switch (form) {
        case XRepeats::PressesAlone: return "presses alone";
        case XRepeats::MarkedPairs: return "pairs Qt marks";
        case XRepeats::LatePairs: return "pairs whose press comes late";
    }
    return "";
}

// One physical key event of a row: "E+100" Enter goes down at 100 ms, "E-190"
// comes up, "E*600" the platform repeats it; S is Shift, T Tab, F F5. A
// trailing "x": Qt drops it, as it does for a window a modal box blocks.
// "E~190": it comes up while another program has the keyboard, so neither
// the platform's events to the program nor Qt's tell of it; when the window
// gets the keyboard back, the platform says which keys are down. "E^190": the
// window gets the keyboard back while Enter is down, perhaps since it went
// down in another program. A
// group in brackets: the program is busy, and the platform sends all of it
// before Qt hands any of it on.
struct Step {
    int key = 0;
    char what = '+';
    quint64 time = 0;
    bool reachesQt = true;
};

int KeyNamed(QChar letter) {
    switch (letter.unicode()) {
        case 'E': return Qt::Key_Return;
        case 'S': return Qt::Key_Shift;
        case 'T': return Qt::Key_Tab;
        default: return Qt::Key_F5;
    }
}

QList<QList<Step>> Parse(const QString& row) {
    QList<QList<Step>> groups;
    bool inGroup = false;
    for (QString token : row.split(' ', Qt::SkipEmptyParts)) {
        const bool opens = token.startsWith('[');
        const bool closes = token.endsWith(']');
        token.remove('[').remove(']');
        Step step{KeyNamed(token[0]), token[1].toLatin1(), 0, !token.endsWith('x')};
        step.time = token.mid(2).remove('x').toULongLong();
        if (!inGroup || opens) groups.append(QList<Step>{});
        groups.last().append(step);
        inGroup = (inGroup || opens) && !closes;
    }
    return groups;
}

// A window with two fields; its preview logs every key it is shown: "+Enter"
// as a stroke goes down, "-Enter" as it ends.
struct Window {
    QDialog dialog;
    QLineEdit* first = new QLineEdit(&dialog);
    QLineEdit* second = new QLineEdit(&dialog);
    FormBehaviour* behaviour = new FormBehaviour(&dialog);
    QStringList log;

    Window() {
        dialog.setGeometry(0, 0, 300, 120);
        first->setGeometry(10, 10, 100, 24);
        second->setGeometry(10, 50, 100, 24);
        const auto name = [](QKeyEvent* key) { return QKeySequence(key->key()).toString(); };
        behaviour->SetKeyPreview([this, name](QKeyEvent* key) { log << "+" + name(key); },
                                 [this, name](QKeyEvent* key) { log << "-" + name(key); });
        dialog.show();
        dialog.activateWindow();
    }
};

// The physical keyboard as the platform reports it to the program, and the
// key events Qt makes of that, as Qt makes them on this system.
class Keyboard {
public:
    explicit Keyboard(XRepeats form) : form_(form), platform_(form == XRepeats::PressesAlone) {}

    // The platform's events of one step, and the Qt events that follow from them.
    void Platform(const Step& step) {
        if (step.what == '*') {
            Repeat(step);
            return;
        }
        if (step.what == '~' || step.what == '^') {
            if (step.what == '~') down_.remove(step.key);
            else down_.insert(step.key);
            platform_.SendKeyboardBack(down_.values());
            return;
        }
        if (step.what == '+') down_.insert(step.key);
        if (step.what == '-') down_.remove(step.key);
        platform_.Send({step.what == '+', step.key, step.time, false});
        if (step.key == Qt::Key_Shift) shift_ = step.what == '+';
        if (step.reachesQt) pendingQt_.append({step.what == '+', step.key, step.time, false});
    }
    // Qt hands on what it made of the platform's events so far. On X11 it
    // marks a release, and the press behind it, as a repeat when that press
    // is of the same key at the same moment (it looks one event ahead).
    void HandOn() {
        QList<QtKey> keys = std::exchange(pendingQt_, {});
        for (qsizetype i = 0; QtTimesAreNativeTimes() && i + 1 < keys.size(); ++i)
            if (!keys[i].press && keys[i + 1].press && keys[i].key == keys[i + 1].key && keys[i].time == keys[i + 1].time)
                keys[i].marked = keys[i + 1].marked = true;
        for (const QtKey& key : keys) Deliver(key);
        QCoreApplication::processEvents();
    }

private:
    struct QtKey {
        bool press;
        int key;
        quint64 time;
        bool marked;
    };

    void Repeat(const Step& step) {
        if (NativeKeys::Feed(true).marksEveryRepeat) {
            platform_.Send({true, step.key, step.time, true});
            pendingQt_.append({false, step.key, step.time, true});
            pendingQt_.append({true, step.key, step.time, true});
        } else if (form_ == XRepeats::PressesAlone) {
            platform_.Send({true, step.key, step.time});
            pendingQt_.append({true, step.key, step.time, false});
        } else if (form_ == XRepeats::MarkedPairs) {
            platform_.Send({false, step.key, step.time});
            platform_.Send({true, step.key, step.time});
            pendingQt_.append({false, step.key, step.time, false});
            pendingQt_.append({true, step.key, step.time, false});
        } else {  // Qt hands the release on before the press has come
            platform_.Send({false, step.key, step.time});
            pendingQt_.append({false, step.key, step.time, false});
            HandOn();
            platform_.Send({true, step.key, step.time});
            pendingQt_.append({true, step.key, step.time, false});
        }
    }

    // Qt's own clock on Windows, the platform's on X11.
    void Deliver(const QtKey& key) {
        const int qtKey = key.key == Qt::Key_Tab && shift_ ? int(Qt::Key_Backtab) : key.key;
        const Qt::KeyboardModifiers modifiers = shift_ ? Qt::ShiftModifier : Qt::NoModifier;
        const quint64 time = QtTimesAreNativeTimes() ? key.time : key.time * 3 + 7;
        SendKeyEvent(key.press ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, time, modifiers, key.marked);
    }

    XRepeats form_;
    NativeFeedOn platform_;
    QList<QtKey> pendingQt_;
    QSet<int> down_;
    bool shift_ = false;
};

}  // namespace

class TestKeyModel : public QObject {
    Q_OBJECT

private slots:
    void init() {
        KeyModel::Instance().Reset();
        KeyModel::Instance().SetReleaseGrace(kTestReleaseGrace);
    }
    void strokesFollowThePhysicalKeys_data();
    void strokesFollowThePhysicalKeys();
};

// Each row as the platform sends it, in every form it may send a held key's
// repeats; what the window's preview is shown of it.
void TestKeyModel::strokesFollowThePhysicalKeys_data() {
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("shown");
    const struct {
        const char* name;
        const char* events;
        const char* shown;
    } rows[] = {
        {"a tap", "E+100 E-180", "+Return -Return"},
        {"a held key", "E+100 E*600 E*640 E*680 E-700", "+Return -Return"},
        {"two taps 10 ms apart", "E+100 E-105 E+110 E-115", "+Return -Return +Return -Return"},
        {"instant taps, down and up at one moment", "E+100 E-100 E+350 E-350", "+Return -Return +Return -Return"},
        {"instant taps of one key sent at once, as auto-type tools do", "[E+100 E-100 E+100 E-100 E+100 E-100]",
         "+Return -Return +Return -Return +Return -Return"},
        {"a release lost to a blocked window, a tap 250 ms later", "E+100 E-190x E+440 E-520",
         "+Return +Return -Return"},
        {"a release that went to another program, a tap 250 ms later", "E+100 E~190 E+440 E-520",
         "+Return +Return -Return"},
        {"a key down in another program as the window gets the keyboard, held and let go here",
         "E^100 E*600 E*640 E-700", ""},
        {"a key held while the keyboard goes away and comes back", "E+100 E^1200 E*1250 E*1290 E-1300",
         "+Return -Return"},
        {"a tap while busy, a tap after", "[E+100 E-180] E+430 E-510", "+Return -Return +Return -Return"},
        {"a tap while busy whose release a box takes, a tap after", "[E+100 E-180x] E+430 E-510",
         "+Return +Return -Return"},
        {"a held key whose release a box takes, a tap after", "E+100 E*600 E*640 E-660x E+900 E-980",
         "+Return +Return -Return"},
        {"Shift let go before Tab, twice", "S+100 T+150 S-200 T-250 S+1000 T+1050 S-1100 T-1150",
         "+Shift +Backtab -Shift -Tab +Shift +Backtab -Shift -Tab"},
        {"Tab held on after Shift is let go", "S+100 T+150 T*650 T*690 S-700 T*730 T-760",
         "+Shift +Backtab -Shift -Tab"},
        {"a second key held while the first is down", "F+100 E+120 E*620 E*660 F-680 E*700 E-740",
         "+F5 +Return -F5 -Return"},
    };
    const bool windows = NativeKeys::Feed(true).marksEveryRepeat;
    for (const auto& row : rows) {
        const bool repeats = QString(row.events).contains('*');
        // Taps at one moment are a repeat's pair to an X server that sends
        // repeats so: only one that sends presses alone tells them apart.
        const bool tapsAtOneMoment = QString(row.events).contains("E-100 E+100");
        for (XRepeats form : {XRepeats::PressesAlone, XRepeats::MarkedPairs, XRepeats::LatePairs}) {
            if (windows && form != XRepeats::PressesAlone) continue;  // Windows has one form
            if (!windows && !repeats && form == XRepeats::LatePairs) continue;  // no pair to come late
            if (tapsAtOneMoment && form != XRepeats::PressesAlone) continue;
            const char* how = windows ? (repeats ? "repeats marked" : "no repeats") : Describe(form);
            QTest::addRow("%s, %s", row.name, how) << row.events << int(form) << row.shown;
        }
    }
}

void TestKeyModel::strokesFollowThePhysicalKeys() {
    QFETCH(QString, events);
    QFETCH(int, form);
    QFETCH(QString, shown);
    Window window;
    QVERIFY(QTest::qWaitForWindowActive(&window.dialog));
    window.first->setFocus();
    Keyboard keyboard{XRepeats(form)};
    for (const QList<Step>& group : Parse(events)) {
        for (const Step& step : group) keyboard.Platform(step);
        keyboard.HandOn();
    }
    LetReleaseThrough();
    QCOMPARE(window.log.join(' '), shown);
    for (int key : {Qt::Key_Return, Qt::Key_Shift, Qt::Key_Tab, Qt::Key_F5})
        QVERIFY2(!KeyModel::Instance().IsDown(NativeCodeOf(key)), qPrintable(QKeySequence(key).toString()));
}

QTEST_MAIN(TestKeyModel)
#include "tst_KeyModel.moc"
