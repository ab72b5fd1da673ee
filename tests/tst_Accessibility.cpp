#include <QtTest>

#include <QAccessible>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <map>
#include <memory>
#include <vector>

#include "PMamend.h"
#include "PMinput.h"
#include "PPData1.h"
#include "QRDL2Tmstr.h"
#include "Seams.h"
#include "WindowDriver.h"

using namespace kvx;
using namespace kvx::testing;

namespace {

constexpr int kNumkey = 21;

struct Control {
    QString object;  // objectName, for the failure message
    QString name;
    QAccessible::Role role;
};

// Every control of the window that can take the keyboard focus, as assistive
// technology sees it, hidden ones included: each may be shown at some step.
std::vector<Control> FocusableControls(QWidget* window) {
    std::vector<Control> found;
    std::vector<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(window)};
    while (!pending.empty()) {
        QAccessibleInterface* node = pending.back();
        pending.pop_back();
        if (!node) continue;
        if (node->state().focusable && node->object() != window)
            found.push_back({node->object()->objectName(), node->text(QAccessible::Name), node->role()});
        for (int i = 0; i < node->childCount(); ++i) pending.push_back(node->child(i));
    }
    return found;
}

// Names that are empty or shared; empty when every control has its own.
QStringList UnnamedOrShared(QWidget* window) {
    std::map<QString, QStringList> byName;
    for (const Control& control : FocusableControls(window)) byName[control.name] << control.object;
    QStringList faults;
    for (const auto& [name, objects] : byName)
        if (name.trimmed().isEmpty() || objects.size() > 1)
            faults << QStringLiteral("'%1': %2").arg(name, objects.join(", "));
    return faults;
}

QString NameOf(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

}  // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void everyFocusableControlHasItsOwnName_data();
    void everyFocusableControlHasItsOwnName();
    void fieldsAreNamedAfterTheirLabels();
    void noteIsReachedAndOpenedFromTheKeyboard_data();
    void noteIsReachedAndOpenedFromTheKeyboard();
    void statusLineIsANotificationNamedByItsText();
    void hiddenSecretsAreNotReadable();
};

void TestAccessibility::everyFocusableControlHasItsOwnName_data() {
    QTest::addColumn<QString>("window");
    QTest::newRow("main window") << "main";
    QTest::newRow("input window") << "input";
    QTest::newRow("amend window") << "amend";
}

void TestAccessibility::everyFocusableControlHasItsOwnName() {
    QFETCH(QString, window);
    TestShell shell;
    PPData1 data;
    // The input and amend windows read the record file as they open, and close when there is none.
    QVERIFY(!EnsureDataFolder(shell.context.dataFolder));
    std::unique_ptr<QWidget> shown;
    if (window == "main") shown = std::make_unique<TFormQRDLmstr>(data, shell.context);
    if (window == "input") shown = std::make_unique<TFormPMINPUT>(data, shell.context);
    if (window == "amend") shown = std::make_unique<TFormPPAMEND>(data, shell.context);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    QVERIFY(FocusableControls(shown.get()).size() >= 10);
    const QStringList faults = UnnamedOrShared(shown.get());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
}

void TestAccessibility::fieldsAreNamedAfterTheirLabels() {
    WindowDriver<TFormPMINPUT> input;
    QVERIFY(input.Open(0, kNumkey));
    QCOMPARE(NameOf(input.Field("MaskEdit4")), QString("Num key (1-200)"));
    QCOMPARE(NameOf(input.Field("MaskEdit1")), QString("Website or reference (Max. 90)"));
    QCOMPARE(NameOf(input.Field("MaskEdit2")), QString("Login Name (Max. 50)"));
    QCOMPARE(NameOf(input.Field("MaskEdit3")), QString("Password (Max 16)"));

    WindowDriver<TFormQRDLmstr> main;
    QVERIFY(main.Open(1, kNumkey));
    QCOMPARE(NameOf(main.Field("MaskEdit4")), QString("Num key (1-200)"));
    QCOMPARE(NameOf(main.Child("BitBtn1")), QString("Next one"));
    QCOMPARE(NameOf(main.Child("BitBtn2")), QString("Previous one"));
    QCOMPARE(NameOf(main.Field("Edit1")), QString("Website"));
    QCOMPARE(NameOf(main.Child("RichEdit1")), QString("Record list"));
    QCOMPARE(NameOf(main.Child("Memo2")), QString("Record file"));
}

void TestAccessibility::noteIsReachedAndOpenedFromTheKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void TestAccessibility::noteIsReachedAndOpenedFromTheKeyboard() {
    QFETCH(int, key);
    WindowDriver<TFormQRDLmstr> main;
    QVERIFY(main.Open(1, kNumkey));
    main.Button("ButtonEND")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(main.Focus(), Qt::Key_Tab);  // the menu's buttons first, then NOTE
    QCOMPARE(main.Focus(), main.Child("Label1"));
    QCOMPARE(NameOf(main.Focus()), QString("NOTE"));
    QCOMPARE(QAccessible::queryAccessibleInterface(main.Focus())->role(), QAccessible::Button);
    QTest::keyClick(main.Focus(), Qt::Key(key));
    QVERIFY(main.Child("GroupBox1")->isVisible());
}

// Screen readers present a notification when it shows; the status line is
// one, named by what it says. (Whether the complaint reaches the AT-SPI bus
// is the accessibility end-to-end test's: offscreen, Qt sends no events.)
void TestAccessibility::statusLineIsANotificationNamedByItsText() {
    WindowDriver<TFormQRDLmstr> main;
    QVERIFY(main.Open(2, kNumkey));
    QTest::mouseClick(main.Button("ButtonCHECK"), Qt::LeftButton);
    main.TypeAndEnter("MaskEdit4", "999");
    const QString complaint = "Sorry, your input value is out of permitted range";
    QCOMPARE(main.Status(), complaint);
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(main.Child("StatusBar1"));
    QCOMPARE(status->role(), QAccessible::Notification);
    QCOMPARE(status->text(QAccessible::Name), complaint);

    WindowDriver<TFormPMINPUT> input;
    QVERIFY(input.Open(0, kNumkey));
    input.TypeAndEnter("MaskEdit4", "0");
    QVERIFY(!input.Status().isEmpty());
    QCOMPARE(NameOf(input.Child("StatusBar1")), input.Status());
}

// The chosen record's login and password boxes are never shown; assistive
// technology, which any program of the session may query, must not read them.
void TestAccessibility::hiddenSecretsAreNotReadable() {
    WindowDriver<TFormQRDLmstr> main;
    QVERIFY(main.Open(1, kNumkey));
    QTest::mouseClick(main.Button("ButtonCHECK"), Qt::LeftButton);
    main.TypeAndEnter("MaskEdit4", QString::number(kNumkey));
    main.PressEnter();
    QTest::mouseClick(main.Button("ButtonDATA"), Qt::LeftButton);
    for (const char* box : {"Edit2", "Edit3"}) {
        QLineEdit* edit = main.Field(box);
        QVERIFY(!edit->text().isEmpty());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(edit);
        QVERIFY(!iface->text(QAccessible::Value).contains(edit->text()));
        if (QAccessibleTextInterface* text = iface->textInterface())
            QVERIFY(!text->text(0, text->characterCount()).contains(edit->text()));
    }
}

QTEST_MAIN(TestAccessibility)
#include "tst_Accessibility.moc"
