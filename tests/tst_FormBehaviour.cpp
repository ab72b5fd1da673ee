#include <QtTest>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include "FormBehaviour.h"
#include "Look.h"
#include "Text1252.h"

using namespace kvx;

namespace {

// A small form: a ruled field, a plain field, a hidden field, a button and a
// second button that a rule may send the focus to.
struct Form {
    QDialog window;
    QLineEdit* ruled = new QLineEdit(&window);
    QLineEdit* hidden = new QLineEdit(&window);
    QLineEdit* plain = new QLineEdit(&window);
    QPushButton* button = new QPushButton("GO", &window);
    QPushButton* other = new QPushButton("OTHER", &window);
    FormBehaviour* behaviour = new FormBehaviour(&window);
    FieldExit verdict = FieldExit::Go();
    int ruleRuns = 0;
    int buttonClicks = 0;
    QStringList keysDown;

    Form() {
        window.setGeometry(0, 0, 400, 300);
        ruled->setGeometry(10, 10, 100, 24);
        hidden->setGeometry(10, 40, 100, 24);
        plain->setGeometry(10, 70, 100, 24);
        button->setGeometry(10, 100, 80, 30);
        other->setGeometry(100, 100, 80, 30);
        for (QPushButton* b : {button, other}) StyleButton(b);
        hidden->hide();
        button->setAutoDefault(true);
        button->setDefault(true);  // a dialog's default button must still not fire on Enter in a field
        QObject::connect(button, &QPushButton::clicked, [this] { ++buttonClicks; });
        behaviour->SetExitRule(ruled, [this] {
            ++ruleRuns;
            return verdict;
        });
        behaviour->SetKeyPreview([this](QKeyEvent* key) { keysDown << key->text(); }, [](QKeyEvent*) {});
        window.show();
        window.activateWindow();
    }

    bool Ready() { return QTest::qWaitForWindowActive(&window); }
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
