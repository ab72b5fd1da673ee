#include <QtTest>

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "FormBehaviour.h"
#include "KeyModel.h"
#include "NativeKeyEvents.h"
#include "Look.h"
#include "SystemChecks.h"
#include "Text1252.h"
#include "WindowDriver.h"

using namespace kvx;
using namespace kvx::testing;

namespace {

// A small form: a ruled field, a plain field, a hidden field, a button, a
// second button that a rule may send the focus to, a second ruled field, an
// exit button, and a panel (hidden at first) that covers the first two buttons.
struct Form {
    QDialog window;
    QLineEdit* ruled = new QLineEdit(&window);
    QLineEdit* hidden = new QLineEdit(&window);
    QLineEdit* plain = new QLineEdit(&window);
    QPushButton* button = new QPushButton("GO", &window);
    QPushButton* other = new QPushButton("OTHER", &window);
    QLineEdit* ruled2 = new QLineEdit(&window);
    QPushButton* exit = new QPushButton("END", &window);
    QWidget* cover = new QWidget(&window);
    QPushButton* onCover = new QPushButton("ON COVER", cover);
    FormBehaviour* behaviour = new FormBehaviour(&window);
    FieldExit verdict = FieldExit::Go();
    FieldExit verdict2 = FieldExit::Go();
    int ruleRuns = 0;
    int rule2Runs = 0;
    int buttonClicks = 0;
    int exitClicks = 0;
    QStringList keysDown;
    QList<int> keysUp;
    QStringList reported;

    Form() {
        window.setGeometry(0, 0, 400, 300);
        ruled->setGeometry(10, 10, 100, 24);
        hidden->setGeometry(10, 40, 100, 24);
        plain->setGeometry(10, 70, 100, 24);
        button->setGeometry(10, 100, 80, 30);
        other->setGeometry(100, 100, 80, 30);
        ruled2->setGeometry(10, 140, 100, 24);
        exit->setGeometry(10, 240, 80, 30);
        cover->setGeometry(0, 90, 400, 50);
        cover->setAutoFillBackground(true);
        onCover->setGeometry(300, 10, 80, 30);
        cover->hide();
        for (QPushButton* b : {button, other, exit, onCover}) StyleButton(b);
        hidden->hide();
        button->setAutoDefault(true);
        button->setDefault(true);  // a dialog's default button must still not fire on Enter in a field
        QObject::connect(button, &QPushButton::clicked, [this] { ++buttonClicks; });
        behaviour->OnClick(exit, [this] { ++exitClicks; });
        behaviour->SetExitControl(exit);
        behaviour->SetExitRule(ruled, [this] {
            ++ruleRuns;
            return verdict;
        });
        behaviour->SetExitRule(ruled2, [this] {
            ++rule2Runs;
            return verdict2;
        });
        behaviour->SetKeyPreview([this](QKeyEvent* key) { keysDown << key->text(); },
                                 [this](QKeyEvent* key) { keysUp << key->key(); });
        KeyModel::Instance().SetReleaseGrace(kTestReleaseGrace);
        behaviour->SetErrorReporter([this](const QString& text) { reported << text; });
        QWidget::setTabOrder(other, ruled2);
        QWidget::setTabOrder(ruled2, exit);
        window.show();
        window.activateWindow();
    }

    bool Ready() { return QTest::qWaitForWindowActive(&window); }
    // A click as the window system delivers it: the focus moves before the press arrives.
    void RealClick(QWidget* target) {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, target->mapTo(&window, target->rect().center()));
    }
};

// Counts the focus changes while it lives.
struct FocusChanges {
    int count = 0;
    QMetaObject::Connection connection =
        QObject::connect(qApp, &QApplication::focusChanged, [this](QWidget*, QWidget*) { ++count; });
    ~FocusChanges() { QObject::disconnect(connection); }
};

}  // namespace

class TestFormBehaviour : public QObject {
    Q_OBJECT

private slots:
    void enterOnButtonPressesIt();
    void enterInFieldMovesOnLikeTab_data();
    void enterInFieldMovesOnLikeTab();
    void ruleDecidesWhereTabGoes_data();
    void ruleDecidesWhereTabGoes();
    void ruleStopsTheClickThatLeavesTheField_data();
    void ruleStopsTheClickThatLeavesTheField();
    void realClickIsStoppedToo();
    void codeMovingTheFocusRunsTheRule();
    void keyPreviewSeesEachKeyOnceAndSwallowsNone();
    void refusedClickIntoAnotherRefusingFieldEndsAtOnce_data();
    void refusedClickIntoAnotherRefusingFieldEndsAtOnce();
    void inputQueuedBehindARefusedClickStaysWhereItWent_data();
    void inputQueuedBehindARefusedClickStaysWhereItWent();
    void coveredControlsAreNeverReached();
    void partlyCoveredControlIsReachedOnlyWhenMadeOut_data();
    void partlyCoveredControlIsReachedOnlyWhenMadeOut();
    void focusOnAControlJustCoveredMovesOn();
    void textIsSelectedWhenFocusComesByKeyOrProgram_data();
    void textIsSelectedWhenFocusComesByKeyOrProgram();
    void exitControlActsWhateverTheRuleSays_data();
    void exitControlActsWhateverTheRuleSays();
    void clickOnAControlTheRuleHidesDoesNothing_data();
    void clickOnAControlTheRuleHidesDoesNothing();
    void throwingStepsBecomeErrorBoxes();
    void rulesWorkWhenThePlatformThinksNoWindowActive();
    void heldKeyIsPreviewedOnce_data();
    void heldKeyIsPreviewedOnce();
    void releaseHeldBackNeverActsInsideTheWindowsGoingAway_data();
    void releaseHeldBackNeverActsInsideTheWindowsGoingAway();
    void heldKeyActsOnceOnEveryPath_data();
    void heldKeyActsOnceOnEveryPath();
    void heldKeyStaysInTheWindowItWentDownIn_data();
    void heldKeyStaysInTheWindowItWentDownIn();
    void tapThatOpensABoxLeavesTheNextTapToIt();
    void arrowsNeverMoveTheFocusBetweenButtons_data();
    void arrowsNeverMoveTheFocusBetweenButtons();
    void slowClickOnAStripActs_data();
    void slowClickOnAStripActs();
    void buttonShownInPlaceHidesTheOneUnderIt();
    void windows1252RoundTrip();
};

void TestFormBehaviour::enterOnButtonPressesIt() {
    Form form;
    QVERIFY(form.Ready());
    form.other->setFocus();
    QSignalSpy otherClicks(form.other, &QPushButton::clicked);
    QTest::keyClick(form.other, Qt::Key_Return);
    QTest::keyClick(form.other, Qt::Key_Enter);
    QCOMPARE(otherClicks.count(), 2);
    QCOMPARE(form.buttonClicks, 0);  // not the dialog's default button
}

void TestFormBehaviour::enterInFieldMovesOnLikeTab_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void TestFormBehaviour::enterInFieldMovesOnLikeTab() {
    QFETCH(int, key);
    Form form;
    QVERIFY(form.Ready());
    form.ruled->setFocus();
    QTest::keyClick(form.ruled, Qt::Key(key));
    QCOMPARE(form.ruleRuns, 1);
    QCOMPARE(QApplication::focusWidget(), form.plain);  // the hidden field is passed over
    QCOMPARE(form.buttonClicks, 0);
    QTest::keyClick(form.plain, Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), form.button);
    QCOMPARE(form.buttonClicks, 0);
    QVERIFY(form.plain->text().isEmpty());
}

void TestFormBehaviour::ruleDecidesWhereTabGoes_data() {
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("focusEndsOn");
    QTest::newRow("proceed") << int(FieldExit::Proceed) << "plain";
    QTest::newRow("stay") << int(FieldExit::Stay) << "ruled";
    QTest::newRow("move to") << int(FieldExit::MoveTo) << "other";
}

void TestFormBehaviour::ruleDecidesWhereTabGoes() {
    QFETCH(int, verdict);
    QFETCH(QString, focusEndsOn);
    Form form;
    QVERIFY(form.Ready());
    form.verdict = {FieldExit::Kind(verdict), verdict == FieldExit::MoveTo ? form.other : nullptr};
    form.ruled->setFocus();
    form.ruleRuns = 0;
    QTest::keyClick(form.ruled, Qt::Key_Tab);
    QCoreApplication::processEvents();
    const std::map<QString, QWidget*> byName = {{"plain", form.plain}, {"ruled", form.ruled}, {"other", form.other}};
    QCOMPARE(QApplication::focusWidget(), byName.at(focusEndsOn));
    QCOMPARE(form.ruleRuns, 1);
}

void TestFormBehaviour::ruleStopsTheClickThatLeavesTheField_data() {
    QTest::addColumn<int>("verdict");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("focusEndsOn");
    QTest::newRow("proceed: the button acts") << int(FieldExit::Proceed) << 1 << "button";
    QTest::newRow("stay: nothing happens") << int(FieldExit::Stay) << 0 << "ruled";
    QTest::newRow("move to: the rule's choice wins") << int(FieldExit::MoveTo) << 0 << "other";
    QTest::newRow("move to the clicked button: it acts") << int(FieldExit::MoveTo) << 1 << "button";
}

void TestFormBehaviour::ruleStopsTheClickThatLeavesTheField() {
    QFETCH(int, verdict);
    QFETCH(int, clicks);
    QFETCH(QString, focusEndsOn);
    Form form;
    QVERIFY(form.Ready());
    QWidget* moveTarget = focusEndsOn == "button" ? static_cast<QWidget*>(form.button) : form.other;
    form.verdict = {FieldExit::Kind(verdict), verdict == FieldExit::MoveTo ? moveTarget : nullptr};
    form.ruled->setFocus();
    form.ruleRuns = 0;
    QTest::mouseClick(form.button, Qt::LeftButton);
    QCoreApplication::processEvents();
    const std::map<QString, QWidget*> byName = {{"button", form.button}, {"ruled", form.ruled}, {"other", form.other}};
    QCOMPARE(form.buttonClicks, clicks);
    QCOMPARE(QApplication::focusWidget(), byName.at(focusEndsOn));
    QCOMPARE(form.ruleRuns, 1);
}

// A click from the window system hands the focus over before the press
// arrives; the press must still be stopped.
void TestFormBehaviour::realClickIsStoppedToo() {
    Form form;
    QVERIFY(form.Ready());
    form.verdict = FieldExit::StayInField();
    form.ruled->setFocus();
    form.ruleRuns = 0;
    const QPoint onButton = form.button->geometry().center();
    QTest::mouseClick(form.window.windowHandle(), Qt::LeftButton, {}, onButton);
    QTRY_COMPARE(QApplication::focusWidget(), form.ruled);
    QCOMPARE(form.buttonClicks, 0);
    QCOMPARE(form.ruleRuns, 1);

    form.verdict = FieldExit::Go();
    QTest::mouseClick(form.window.windowHandle(), Qt::LeftButton, {}, onButton);
    QTRY_COMPARE(form.buttonClicks, 1);
    QCOMPARE(QApplication::focusWidget(), form.button);
}

void TestFormBehaviour::codeMovingTheFocusRunsTheRule() {
    Form form;
    QVERIFY(form.Ready());
    form.verdict = FieldExit::StayInField();
    form.ruled->setFocus();
    form.ruleRuns = 0;
    form.plain->setFocus();
    QCOMPARE(form.ruleRuns, 1);
    QTRY_COMPARE(QApplication::focusWidget(), form.ruled);
}

void TestFormBehaviour::keyPreviewSeesEachKeyOnceAndSwallowsNone() {
    Form form;
    QVERIFY(form.Ready());
    form.plain->setFocus();
    QTest::keyClicks(form.plain, "ab");
    QCOMPARE(form.plain->text(), QString("ab"));
    QCOMPARE(form.keysDown, (QStringList{"a", "b"}));
    QTest::keyClick(form.plain, Qt::Key_F5);  // not consumed by the edit: travels up to the window
    QCOMPARE(form.keysDown.size(), 3);
}

// Two fields that both refuse to be left empty: a click from one into the
// other must end with the focus back in the first, at once, and the second
// field's rule must not run: its user never left it.
void TestFormBehaviour::refusedClickIntoAnotherRefusingFieldEndsAtOnce_data() {
    QTest::addColumn<bool>("realClick");
    QTest::newRow("click from the window system") << true;
    QTest::newRow("press sent to the control") << false;
}

void TestFormBehaviour::refusedClickIntoAnotherRefusingFieldEndsAtOnce() {
    QFETCH(bool, realClick);
    Form form;
    QVERIFY(form.Ready());
    form.verdict = FieldExit::StayInField();
    form.verdict2 = FieldExit::StayInField();
    form.ruled->setFocus();
    form.ruleRuns = 0;
    FocusChanges changes;
    if (realClick)
        form.RealClick(form.ruled2);
    else
        QTest::mouseClick(form.ruled2, Qt::LeftButton);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), form.ruled);
    QVERIFY2(changes.count <= 2, qPrintable(QString("%1 focus changes").arg(changes.count)));
    QCOMPARE(form.ruleRuns, 1);
    QCOMPARE(form.rule2Runs, 0);
    QTest::keyClicks(form.ruled, "abcdefgh");
    QCOMPARE(form.ruled->text(), QString("abcdefgh"));
    QVERIFY(form.ruled2->text().isEmpty());
}

// The program busy while the user clicks into a field the rule will not let
// them reach yet, types the missing text and presses Enter: all of it comes
// at once, before any step the program put off. The text stays where it was
// typed, Enter moves on, and no late step takes the focus back.
void TestFormBehaviour::inputQueuedBehindARefusedClickStaysWhereItWent_data() {
    QTest::addColumn<bool>("realClick");
    QTest::newRow("click from the window system") << true;
    QTest::newRow("press sent to the control") << false;
}

void TestFormBehaviour::inputQueuedBehindARefusedClickStaysWhereItWent() {
    QFETCH(bool, realClick);
    Form form;
    QVERIFY(form.Ready());
    form.behaviour->SetExitRule(form.ruled, [&form] {
        return form.ruled->text().isEmpty() ? FieldExit::StayInField() : FieldExit::Go();
    });
    form.ruled->setFocus();
    if (realClick) {
        ClickWhileBusy(form.ruled2);
    } else {
        QTest::mousePress(form.ruled2, Qt::LeftButton);
        QTest::mouseRelease(form.ruled2, Qt::LeftButton);
    }
    TypeWhileBusy({Qt::Key_A, Qt::Key_B, Qt::Key_C, Qt::Key_Return, Qt::Key_X, Qt::Key_Y});
    for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    LetReleaseThrough();
    QCOMPARE(form.ruled->text(), QString("abc"));
    QCOMPARE(form.plain->text(), QString("xy"));  // the field after it
    QCOMPARE(QApplication::focusWidget(), form.plain);
    QVERIFY(form.ruled2->text().isEmpty());
}

void TestFormBehaviour::coveredControlsAreNeverReached() {
    Form form;
    QVERIFY(form.Ready());
    form.cover->show();
    QVERIFY(!UserCanReach(form.button));
    QVERIFY(!UserCanReach(form.other));
    QVERIFY(UserCanReach(form.onCover));
    form.plain->setFocus();
    QStringList visited;
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->metaObject()->className() + QString(":") +
                       QApplication::focusWidget()->objectName();
        QVERIFY(QApplication::focusWidget() != form.button && QApplication::focusWidget() != form.other);
    }
    QCOMPARE(form.buttonClicks, 0);
    form.cover->hide();
    QVERIFY(UserCanReach(form.button));
}

// A patch over part of OTHER (80 x 30 at 100,100): what is left must show
// the button's middle and at least half of it, or it is not there for the
// program, Tab or Enter; a click on what is left acts, and leaves no focus there.
void TestFormBehaviour::partlyCoveredControlIsReachedOnlyWhenMadeOut_data() {
    QTest::addColumn<QRect>("patch");    // in OTHER's coordinates
    QTest::addColumn<QPoint>("seenAt");  // a point of OTHER the patch leaves uncovered
    QTest::addColumn<bool>("reached");
    QTest::newRow("all but a strip of two pixels below") << QRect(0, 0, 80, 28) << QPoint(40, 29) << false;
    QTest::newRow("all but a strip of two pixels beside") << QRect(2, 0, 78, 30) << QPoint(1, 15) << false;
    QTest::newRow("the caption covered, most of it seen") << QRect(25, 0, 30, 30) << QPoint(5, 15) << false;
    QTest::newRow("a little more than half covered") << QRect(0, 0, 80, 16) << QPoint(40, 25) << false;
    QTest::newRow("a corner covered") << QRect(50, 15, 30, 15) << QPoint(5, 5) << true;
    QTest::newRow("the right third covered") << QRect(54, 0, 26, 30) << QPoint(5, 15) << true;
    QTest::newRow("uncovered") << QRect() << QPoint(40, 15) << true;
}

void TestFormBehaviour::partlyCoveredControlIsReachedOnlyWhenMadeOut() {
    QFETCH(QRect, patch);
    QFETCH(QPoint, seenAt);
    QFETCH(bool, reached);
    Form form;
    QVERIFY(form.Ready());
    auto* cover = new QWidget(&form.window);  // made last, so it lies above the button
    cover->setAutoFillBackground(true);
    cover->setGeometry(patch.translated(form.other->pos()));
    cover->setVisible(!patch.isNull());
    QSignalSpy otherClicks(form.other, &QPushButton::clicked);
    QCOMPARE(UserCanReach(form.other), reached);

    form.button->setFocus();
    QTest::keyClick(form.button, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget() == form.other, reached);

    PutFocus(form.other);  // a handler's move
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget() == form.other, reached);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (!reached) QCOMPARE(otherClicks.count(), 0);

    otherClicks.clear();
    form.ruled->setFocus();  // whose rule lets the click through
    QTest::mouseClick(form.window.windowHandle(), Qt::LeftButton, {}, form.other->mapTo(&form.window, seenAt));
    QCoreApplication::processEvents();
    QCOMPARE(otherClicks.count(), 1);  // what the user sees and aims at acts
    QVERIFY(UserCanReach(QApplication::focusWidget()));  // but keeps no focus it cannot show
}

void TestFormBehaviour::focusOnAControlJustCoveredMovesOn() {
    Form form;
    QVERIFY(form.Ready());
    form.button->setFocus();
    form.cover->show();  // as a page opened by a click on a picture, which takes no focus
    QTest::keyClick(form.button, Qt::Key_Return);
    QCOMPARE(form.buttonClicks, 0);
    QTRY_VERIFY(QApplication::focusWidget() != form.button);
    QVERIFY(UserCanReach(QApplication::focusWidget()));
}

void TestFormBehaviour::textIsSelectedWhenFocusComesByKeyOrProgram_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("selected");
    QTest::newRow("Tab") << "tab" << true;
    QTest::newRow("a handler") << "program" << true;
    QTest::newRow("a handler, focus already there") << "again" << true;
    QTest::newRow("refused by the rule") << "refused" << true;
    QTest::newRow("a click") << "click" << false;
}

void TestFormBehaviour::textIsSelectedWhenFocusComesByKeyOrProgram() {
    QFETCH(QString, how);
    QFETCH(bool, selected);
    Form form;
    QVERIFY(form.Ready());
    form.ruled->setText("500");
    form.ruled->deselect();
    if (how == "tab") {
        form.exit->setFocus();
        QTest::keyClick(form.exit, Qt::Key_Tab);  // wraps round to the first field
    } else if (how == "program") {
        form.plain->setFocus();
        PutFocus(form.ruled);
    } else if (how == "again") {
        form.ruled->setFocus(Qt::MouseFocusReason);
        form.ruled->deselect();
        PutFocus(form.ruled);
    } else if (how == "refused") {
        form.verdict = FieldExit::StayInField();
        form.ruled->setFocus(Qt::MouseFocusReason);
        form.ruled->deselect();
        QTest::keyClick(form.ruled, Qt::Key_Tab);
    } else {
        form.plain->setFocus();
        form.RealClick(form.ruled);
    }
    QTRY_COMPARE(QApplication::focusWidget(), form.ruled);
    QCOMPARE(form.ruled->selectedText() == "500", selected);
    if (selected) {
        QTest::keyClicks(form.ruled, "7");
        QCOMPARE(form.ruled->text(), QString("7"));
    }
}

// However the click arrives: a quick one, or a slow one whose press and
// release are apart while the event loop runs (the focus change, the rule's
// timers and any repair all get their turn in between), through the window as
// the platform delivers it (the focus moves before the press) or straight to
// the control; from a field whose rule keeps the user or sends them elsewhere.
void TestFormBehaviour::exitControlActsWhateverTheRuleSays_data() {
    QTest::addColumn<bool>("throughWindow");
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<bool>("sendsElsewhere");
    QTest::newRow("quick click from the window system") << true << 0 << false;
    QTest::newRow("slow click from the window system") << true << 150 << false;
    QTest::newRow("slow click, rule sends elsewhere") << true << 150 << true;
    QTest::newRow("quick click sent to the control") << false << 0 << false;
    QTest::newRow("slow click sent to the control") << false << 150 << true;
}

void TestFormBehaviour::exitControlActsWhateverTheRuleSays() {
    QFETCH(bool, throughWindow);
    QFETCH(int, holdMs);
    QFETCH(bool, sendsElsewhere);
    Form form;
    QVERIFY(form.Ready());
    form.verdict = sendsElsewhere ? FieldExit::FocusOn(form.other) : FieldExit::StayInField();
    form.ruled->setFocus();
    QTest::keyClicks(form.ruled, "abc");
    form.ruleRuns = 0;
    QWindow* window = form.window.windowHandle();
    const QPoint inWindow = form.exit->mapTo(&form.window, form.exit->rect().center());
    const QPoint inExit = form.exit->rect().center();
    if (throughWindow)
        QTest::mousePress(window, Qt::LeftButton, {}, inWindow);
    else
        QTest::mousePress(form.exit, Qt::LeftButton, {}, inExit);
    QTest::qWait(holdMs);
    QVERIFY(form.exit->isDown());
    if (throughWindow)
        QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow);
    else
        QTest::mouseRelease(form.exit, Qt::LeftButton, {}, inExit);
    QTRY_COMPARE(form.exitClicks, 1);
    QCOMPARE(form.ruleRuns, 0);
    QTest::qWait(20);  // nothing left in the event loop takes the focus back to the field
    QCOMPARE(QApplication::focusWidget(), form.exit);
}

// Leaving a field may hide the very button that was clicked (the arrow rule
// of the INTERNET panel does): the click then has nothing left to press.
void TestFormBehaviour::clickOnAControlTheRuleHidesDoesNothing_data() {
    QTest::addColumn<bool>("realClick");
    QTest::newRow("click from the window system") << true;
    QTest::newRow("press sent to the control") << false;
}

void TestFormBehaviour::clickOnAControlTheRuleHidesDoesNothing() {
    QFETCH(bool, realClick);
    Form form;
    QVERIFY(form.Ready());
    form.behaviour->SetExitRule(form.ruled, [&form] {
        form.button->hide();
        return FieldExit::Go();
    });
    form.ruled->setFocus();
    if (realClick)
        form.RealClick(form.button);
    else
        QTest::mouseClick(form.button, Qt::LeftButton);
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    QCOMPARE(form.buttonClicks, 0);
    QVERIFY(UserCanReach(QApplication::focusWidget()));
}

void TestFormBehaviour::throwingStepsBecomeErrorBoxes() {
    Form form;
    QVERIFY(form.Ready());
    form.behaviour->OnClick(form.other, [] { throw std::invalid_argument("serial outside 1..999"); });
    form.behaviour->SetExitRule(form.plain, []() -> FieldExit { throw std::runtime_error("rule failed"); });
    form.other->setFocus();
    QTest::keyClick(form.other, Qt::Key_Return);
    QCOMPARE(form.reported, QStringList{"serial outside 1..999"});
    form.plain->setFocus();
    QTest::keyClick(form.plain, Qt::Key_Tab);
    QCOMPARE(form.reported.size(), 2);
    QCOMPARE(QApplication::focusWidget(), form.plain);  // a rule that failed keeps the user in the field
}

// Without a window manager, a message box closing can leave Qt believing that
// no window is active while keys still reach the form.
void TestFormBehaviour::rulesWorkWhenThePlatformThinksNoWindowActive() {
    Form form;
    QVERIFY(form.Ready());
    form.ruled->setFocus();
    QApplication::setActiveWindow(nullptr);
    QVERIFY(!QApplication::focusWidget());
    form.ruleRuns = 0;
    QTest::keyClick(form.window.windowHandle(), Qt::Key_Return);
    QCOMPARE(form.ruleRuns, 1);
    QCOMPARE(QApplication::focusWidget(), form.plain);
    QApplication::setActiveWindow(nullptr);
    form.verdict = FieldExit::StayInField();
    form.ruled->setFocus();  // a handler's move while nothing is active
    form.ruleRuns = 0;
    form.RealClick(form.plain);
    QTRY_COMPARE(QApplication::focusWidget(), form.ruled);
    QCOMPARE(form.ruleRuns, 1);
}

// Key events as the platform may deliver them while F5 is held: "p" a press,
// "P" a press marked as a repeat, "r" a release, each with its time stamp;
// "-" the window loses the keyboard to another one.
void TestFormBehaviour::heldKeyIsPreviewedOnce_data() {
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("acts");
    QTest::newRow("repeats marked by the platform") << "p100 P600 P640 P680 r700" << 1;
    QTest::newRow("presses alone while held") << "p100 p600 p640 p680 r700" << 1;
    QTest::newRow("release and press at one moment") << "p100 r600 p600 r640 p640 r700" << 1;
    QTest::newRow("two strokes") << "p100 r200 p300 r400" << 2;
    QTest::newRow("two strokes without time stamps") << "p0 r0 p0 r0" << 2;
    QTest::newRow("release went to another window") << "p100 - p900 r950" << 2;
}

void TestFormBehaviour::heldKeyIsPreviewedOnce() {
    QFETCH(QString, events);
    QFETCH(int, acts);
    Form form;
    QVERIFY(form.Ready());
    form.plain->setFocus();
    for (const QString& event : events.split(' ')) {
        if (event == "-") {
            QApplication::setActiveWindow(nullptr);
            QApplication::setActiveWindow(&form.window);
            continue;
        }
        const bool press = event[0] != 'r';
        QKeyEvent key(press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier, QString("F5"),
                      event[0] == 'P');
        key.setTimestamp(event.mid(1).toULongLong());
        QCoreApplication::sendEvent(form.plain, &key);
    }
    QCOMPARE(form.keysDown.size(), acts);
}

// A window that closes or is destroyed while a key's release is held back
// hides and loses the keyboard inside that call, when its handlers' data may
// be gone: the release is handed on at the next turn of the event loop, to a
// window that still lives, and never once the window is destroyed.
void TestFormBehaviour::releaseHeldBackNeverActsInsideTheWindowsGoingAway_data() {
    QTest::addColumn<bool>("destroyed");
    QTest::newRow("closed") << false;
    QTest::newRow("destroyed") << true;
}

void TestFormBehaviour::releaseHeldBackNeverActsInsideTheWindowsGoingAway() {
    QFETCH(bool, destroyed);
    int releasesSeen = 0;
    auto form = std::make_unique<Form>();
    QVERIFY(form->Ready());
    form->behaviour->SetKeyPreview({}, [&releasesSeen](QKeyEvent*) { ++releasesSeen; });
    KeyModel::Instance().SetReleaseGrace(std::chrono::minutes(1));
    form->plain->setFocus();
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_F5, Qt::NoModifier);
        key.setTimestamp(KeyTime(100));
        QCoreApplication::sendEvent(form->plain, &key);
    }
    QVERIFY(KeyModel::Instance().HoldsRelease());
    if (destroyed)
        form.reset();
    else
        form->window.close();
    QCOMPARE(releasesSeen, 0);
    QTRY_COMPARE(releasesSeen, destroyed ? 0 : 1);
    QTest::qWait(50);
    QCOMPARE(releasesSeen, destroyed ? 0 : 1);
    KeyModel::Instance().SetReleaseGrace(kTestReleaseGrace);
}

// Every path a key takes, held in both forms a real X server sends: the
// preview sees one press and one release, Enter and Space press a button
// once, Enter in a field moves on once (and its repeats then press nothing),
// while typing in a field repeats as everywhere.
void TestFormBehaviour::heldKeyActsOnceOnEveryPath_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("focusAfter");
    QTest::addColumn<int>("typed");  // characters the field holds after
    for (Held form : {Held::PressesAlone, Held::UnmarkedPairs}) {
        const char* how = Describe(form);
        QTest::addRow("Enter on a button, %s", how) << int(Qt::Key_Return) << "button" << int(form) << 1 << "button" << 0;
        QTest::addRow("Space on a button, %s", how) << int(Qt::Key_Space) << "button" << int(form) << 1 << "button" << 0;
        QTest::addRow("Enter in a field, %s", how) << int(Qt::Key_Return) << "plain" << int(form) << 0 << "button" << 0;
        QTest::addRow("F5 in a field, %s", how) << int(Qt::Key_F5) << "plain" << int(form) << 0 << "plain" << 0;
        QTest::addRow("Space in a field types on, %s", how) << int(Qt::Key_Space) << "plain" << int(form) << 0 << "plain" << 9;
    }
}

void TestFormBehaviour::heldKeyActsOnceOnEveryPath() {
    QFETCH(int, key);
    QFETCH(QString, start);
    QFETCH(int, form);
    QFETCH(int, clicks);
    QFETCH(QString, focusAfter);
    QFETCH(int, typed);
    Form form_;
    QVERIFY(form_.Ready());
    QWidget* startAt = start == "button" ? static_cast<QWidget*>(form_.button) : form_.plain;
    startAt->setFocus();
    HoldKey(key, Held(form));
    QCOMPARE(form_.buttonClicks, clicks);
    QCOMPARE(QApplication::focusWidget(), focusAfter == "button" ? static_cast<QWidget*>(form_.button) : form_.plain);
    QCOMPARE(form_.plain->text().size(), typed);
    QCOMPARE(form_.keysDown.size(), 1);
    QCOMPARE(form_.keysUp, QList<int>{key});
}

// Enter held on a button whose press opens a question box, opens another
// window or closes its own: the repeats and the release belong to the window
// the key went down in; the box is not answered and the other window's
// focused button is not pressed by them.
void TestFormBehaviour::heldKeyStaysInTheWindowItWentDownIn_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("form");
    for (Held form : {Held::PressesAlone, Held::UnmarkedPairs})
        for (const char* press : {"opens a question box", "opens a window", "closes its window"})
            QTest::addRow("%s, %s", press, Describe(form)) << press << int(form);
}

void TestFormBehaviour::heldKeyStaysInTheWindowItWentDownIn() {
    QFETCH(QString, press);
    QFETCH(int, form);
    if (press == "opens a question box" && RunsUnderWine())
        QSKIP("under Wine's offscreen platform a box opened inside a key's press at times never sees the timer "
              "that finishes the hold; windows_e2e_real_input holds Enter into the question box on a real X server");
    Form other;
    QVERIFY(other.Ready());
    other.button->setFocus();
    if (press == "opens a window") other.window.hide();
    Form first;
    QVERIFY(first.Ready());
    first.button->setFocus();

    const auto bringUp = [](Form& form) {
        form.window.show();
        form.window.activateWindow();
        QApplication::setActiveWindow(&form.window);
        form.button->setFocus();
    };
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    bool boxOpenAfterTheHold = false;
    QTimer inTheBox;  // the rest of the hold arrives while the box waits for an answer
    inTheBox.setInterval(5);
    QObject::connect(&inTheBox, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        inTheBox.stop();
        RepeatAndRelease(Qt::Key_Return, Held(form));
        boxOpenAfterTheHold = box->isVisible();
        StrokeKey(Qt::Key_Escape);  // a new key: the user's answer
    });
    QObject::connect(first.button, &QPushButton::clicked, [&] {
        if (press == "opens a question box") {
            inTheBox.start();
            answer = QMessageBox::question(&first.window, "KVX", "Go on?");
        } else if (press == "opens a window") {
            bringUp(other);
        } else {
            first.window.hide();
            bringUp(other);
        }
    });

    PressKeyDown(Qt::Key_Return);
    if (press != "opens a question box") RepeatAndRelease(Qt::Key_Return, Held(form));
    QCOMPARE(first.buttonClicks, 1);
    QCOMPARE(other.buttonClicks, 0);
    if (press == "opens a question box") {
        QVERIFY(boxOpenAfterTheHold);
        QCOMPARE(answer, QMessageBox::No);
    } else {
        StrokeKey(Qt::Key_Return);  // a new stroke acts where it goes down
        QCOMPARE(other.buttonClicks, 1);
    }
}

// A tap whose press opens a question box: its release goes to the window
// under the box, for which Qt drops it (the box is modal) before any filter of
// the program's sees it; only the platform's own event tells it. The next tap,
// soon after, is a key of its own and answers the box.
void TestFormBehaviour::tapThatOpensABoxLeavesTheNextTapToIt() {
    if (RunsUnderWine()) QSKIP("under Wine's offscreen platform a box opened inside a key's press at times never sees its timer");
    NativeFeedOn platform;
    const auto tapHalf = [&platform](bool press, quint64 time, bool reachesQt) {
        platform.Send({press, Qt::Key_Return, time});
        if (reachesQt) SendKeyEvent(press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Return, time);
    };
    Form first;
    QVERIFY(first.Ready());
    first.button->setFocus();
    bool openAfterTheNextTap = false;
    QTimer inTheBox;
    inTheBox.setInterval(5);
    QObject::connect(&inTheBox, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        inTheBox.stop();
        tapHalf(false, KeyTime(90), false);
        const quint64 next = KeyTime(600);  // within a repeat's delay of the first
        tapHalf(true, next, true);
        tapHalf(false, next, true);  // an instant tap: down and up at one moment
        LetReleaseThrough();
        openAfterTheNextTap = box->isVisible();
        if (openAfterTheNextTap) StrokeKey(Qt::Key_Escape);
    });
    QObject::connect(first.button, &QPushButton::clicked, [&] {
        inTheBox.start();
        QMessageBox::question(&first.window, "KVX", "Go on?");
    });
    tapHalf(true, KeyTime(1000), true);
    QCOMPARE(first.buttonClicks, 1);
    QVERIFY2(!openAfterTheNextTap, "the next tap was taken for a repeat of the first");
}

// Qt moves the focus between buttons with the arrow keys, past the order the
// window keeps; here the arrows are the windows' own keys and leave the focus.
void TestFormBehaviour::arrowsNeverMoveTheFocusBetweenButtons_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Up") << int(Qt::Key_Up);
    QTest::newRow("Down") << int(Qt::Key_Down);
    QTest::newRow("Left") << int(Qt::Key_Left);
    QTest::newRow("Right") << int(Qt::Key_Right);
}

void TestFormBehaviour::arrowsNeverMoveTheFocusBetweenButtons() {
    QFETCH(int, key);
    Form form;
    QVERIFY(form.Ready());
    for (QWidget* start : std::initializer_list<QWidget*>{form.button, form.other, form.exit}) {
        start->setFocus();
        StrokeKey(key);
        QCOMPARE(QApplication::focusWidget(), start);
        HoldKey(key, Held::UnmarkedPairs, 4);
        QCOMPARE(QApplication::focusWidget(), start);
    }
    QCOMPARE(form.keysUp.size(), 6);  // the preview still sees each stroke
    QCOMPARE(form.buttonClicks + form.exitClicks, 0);
}

// A panel leaves only a strip of a button showing; the user presses the
// mouse there and lets go a while later. The focus it took stays until the
// release, which clicks the button; then the focus moves on from the strip.
void TestFormBehaviour::slowClickOnAStripActs_data() {
    QTest::addColumn<QString>("focusBefore");
    QTest::addColumn<int>("heldMs");
    QTest::newRow("from a plain field") << "plain" << 150;
    QTest::newRow("from a field whose rule lets go") << "ruled" << 150;
    QTest::newRow("from another button") << "exit" << 150;
    QTest::newRow("a quick click") << "plain" << 0;
}

void TestFormBehaviour::slowClickOnAStripActs() {
    QFETCH(QString, focusBefore);
    QFETCH(int, heldMs);
    Form form;
    QVERIFY(form.Ready());
    form.cover->setGeometry(0, 90, 400, 37);  // GO shows its lowest 3 pixels
    form.cover->show();
    QCoreApplication::processEvents();
    QVERIFY(!UserCanReach(form.button));
    QWidget* start = focusBefore == "plain" ? form.plain : focusBefore == "ruled" ? static_cast<QWidget*>(form.ruled) : form.exit;
    PutFocus(start);
    SlowClickOn(form.button, QPoint(40, 28), heldMs);
    QCOMPARE(form.buttonClicks, 1);
    QTRY_VERIFY(QApplication::focusWidget() != form.button);
    QVERIFY(UserCanReach(QApplication::focusWidget()));
    QCOMPARE(form.exitClicks, 0);
}

void TestFormBehaviour::buttonShownInPlaceHidesTheOneUnderIt() {
    Form form;
    QVERIFY(form.Ready());
    auto* above = new QPushButton("ABOVE", &form.window);
    above->setGeometry(form.other->geometry().translated(10, 5));
    above->hide();
    ShowInPlace(above);
    QVERIFY(above->isVisible());
    QVERIFY(!form.other->isVisible());
    QVERIFY(form.button->isVisible());  // beside it, not under it
    ShowInPlace(form.other);
    QVERIFY(!above->isVisible());
}

void TestFormBehaviour::windows1252RoundTrip() {
    const std::string bytes = "caf\xe9 \x80 \x9f \x41";
    const QString text = FromWindows1252(bytes);
    QCOMPARE(text, QString::fromUtf8("café € Ÿ A"));
    QCOMPARE(ToWindows1252(text).value(), bytes);
    QVERIFY(!ToWindows1252(QString::fromUtf8("漢字")).has_value());
    QVERIFY(!ToWindows1252(QString::fromUtf8("Ω")).has_value());
}

QTEST_MAIN(TestFormBehaviour)
#include "tst_FormBehaviour.moc"
