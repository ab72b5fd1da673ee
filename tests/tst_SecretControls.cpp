// Every place a login or password can be shown, copied or kept, and each way
// out of it: the inventory of the README's security section, walked. A copy
// goes through the program's secret copy (marked for clipboard managers and
// Windows' history, "end" after its lifetime) or nowhere; nothing is dragged.
#include <QtTest>

#include <QAbstractItemView>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

#include "CaptureGuard.h"
#include "PMamend.h"
#include "PMinput.h"
#include "SecretControls.h"
#include "ShellFixture.h"

using namespace kvx;
using namespace kvx::testing;
using namespace std::chrono_literals;

namespace {

constexpr auto kLifetime = 300ms;

// Where a secret shows, and how it got there.
enum class Place { InputBoxes, AmendBoxes, InputList, InternetPanel, CheckList, DecryptBox, NumkeyBoxes };

const char* Describe(Place place) {
    switch (place) {
        case Place::InputBoxes: return "input window's boxes, typed";
        case Place::AmendBoxes: return "amend window's boxes, looked up";
        case Place::InputList: return "input window's list";
        case Place::InternetPanel: return "INTERNET panel's fields";
        case Place::CheckList: return "CHECK list";
        case Place::DecryptBox: return "DECRYPT box";
        case Place::NumkeyBoxes: return "Numkey boxes, typed";
    }
    return "";
}

// What the user does to let a text out of a control.
enum class Way { CtrlC, CtrlInsert, CtrlX, ShiftDelete, MenuCopy, MenuCut };

const char* Describe(Way way) {
    switch (way) {
        case Way::CtrlC: return "Ctrl+C";
        case Way::CtrlInsert: return "Ctrl+Insert";
        case Way::CtrlX: return "Ctrl+X";
        case Way::ShiftDelete: return "Shift+Delete";
        case Way::MenuCopy: return "the context menu's Copy";
        case Way::MenuCut: return "the context menu's Cut";
    }
    return "";
}

// Another program's copy, there before the user tries.
void CopyElsewhere(const QString& text) {
    auto* mime = new QMimeData;
    mime->setText(text);
    QGuiApplication::clipboard()->setMimeData(mime);
}

bool MarkedAsSecret(const QMimeData* mime) {
    return mime && mime->data("x-kde-passwordManagerHint") == "secret" &&
           mime->hasFormat("ExcludeClipboardContentFromMonitorProcessing") &&
           mime->data("CanIncludeInClipboardHistory") == QByteArray(4, '\0') &&
           mime->data("CanUploadToCloudClipboard") == QByteArray(4, '\0');
}

// The context menu as the platform asks for it, and one of its entries chosen.
void ChooseFromMenu(QWidget* control, const QString& entry) {
    const QPoint middle = control->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, middle, control->mapToGlobal(middle));
    QCoreApplication::sendEvent(control, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;  // no menu: nothing to choose
    for (QAction* action : menu->actions())
        if (action->text().remove('&').startsWith(entry) && action->isEnabled()) action->trigger();
    menu->close();
}

void LetOut(QWidget* control, Way way) {
    switch (way) {
        case Way::CtrlC: QTest::keyClick(control, Qt::Key_C, Qt::ControlModifier); break;
        case Way::CtrlInsert: QTest::keyClick(control, Qt::Key_Insert, Qt::ControlModifier); break;
        case Way::CtrlX: QTest::keyClick(control, Qt::Key_X, Qt::ControlModifier); break;
        case Way::ShiftDelete: QTest::keyClick(control, Qt::Key_Delete, Qt::ShiftModifier); break;
        case Way::MenuCopy: ChooseFromMenu(control, "Copy"); break;
        case Way::MenuCut: ChooseFromMenu(control, "Cut"); break;
    }
}

// The places set up as a user gets there; each control of the kind there,
// with whether a copy from it goes through the secret copy.
struct Setting {
    ShellFixture f;
    QList<QPair<QWidget*, bool>> controls;

    bool Reach(Place place) {
        f.context.secretCopyLifetime = kLifetime;
        if (!f.Open()) return false;
        switch (place) {
            case Place::InputBoxes:
            case Place::InputList:
                if (!f.OpenForm<TFormPMINPUT>()) return false;
                f.ConfirmFormNumkey(true);
                for (auto [box, text] : {std::pair{"MaskEdit1", "typed.example"}, {"MaskEdit2", "typedlogin"},
                                         {"MaskEdit3", "typedpass"}}) {
                    f.Type(f.FormChild<QLineEdit>(box), text);
                    f.PressEnter();
                }
                if (place == Place::InputList) return Add(f.FormChild("RichEdit1"), false);
                return Add(f.FormChild("MaskEdit1"), true) && Add(f.FormChild("MaskEdit2"), true) &&
                       Add(f.FormChild("MaskEdit3"), true);
            case Place::AmendBoxes:
                if (!f.OpenForm<TFormPPAMEND>()) return false;
                f.ConfirmFormNumkey(false);
                f.Type(f.FormChild<QLineEdit>("MaskEditRECNUM"), "2");
                f.PressEnter();
                return Add(f.FormChild("MaskEdit1"), true) && Add(f.FormChild("MaskEdit2"), true) &&
                       Add(f.FormChild("MaskEdit3"), true) && Add(f.FormChild("RichEdit1"), false);
            case Place::InternetPanel:
                f.OpenInternet();
                // The login and password fields are never shown, and copy nothing.
                return Add(f.Child("Edit1"), true) && Add(f.Child("Edit2"), false) && Add(f.Child("Edit3"), false);
            case Place::CheckList:
                f.Show();
                return Add(f.Child("RichEdit1"), false);
            case Place::DecryptBox:
                return true;  // opened by the check itself, which the box's own loop waits in
            case Place::NumkeyBoxes:
                f.Click("ButtonCHECK");
                f.Type(f.Child<QLineEdit>("MaskEdit4"), QString::number(kShellNumkey));
                if (!Add(f.Child("MaskEdit4"), true) || !f.OpenForm<TFormPPAMEND>()) return false;
                f.Type(f.FormChild<QLineEdit>("MaskEdit4"), QString::number(kShellNumkey));
                return Add(f.FormChild("MaskEdit4"), true);
        }
        return false;
    }
    bool Add(QWidget* control, bool copies) {
        if (!control || !SecretControl::Of(control) || !SecretControl::Of(control)->HoldsSecret()) return false;
        controls.append({control, copies});
        return true;
    }
};

// What a way out gave the clipboard; empty when the guard held.
QString CheckWayOut(QWidget* control, bool copies, Way way) {
    auto* box = qobject_cast<QLineEdit*>(control);
    const QString name = control->objectName();
    const bool cuts = way == Way::CtrlX || way == Way::ShiftDelete || way == Way::MenuCut;
    if (box && box->isReadOnly() && cuts) copies = false;  // a box cuts nothing it may not change
    if (box) box->selectAll();
    const QString selected = box ? box->text() : QString();
    CopyElsewhere("another program's copy");
    LetOut(control, way);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!copies) {
        if (clipboard->text() != "another program's copy") return name + " let out '" + clipboard->text() + "'";
        return {};
    }
    if (clipboard->text() != selected) return name + ": the clipboard holds '" + clipboard->text() + "'";
    if (!MarkedAsSecret(clipboard->mimeData())) return name + ": the copy is not marked as a secret";
    if (!QTest::qWaitFor([clipboard] { return clipboard->text() == "end"; }, 5000))
        return name + ": the copy was not replaced by \"end\"";
    if (cuts && !box->text().isEmpty()) return name + ": the cut left the text in the box";
    return {};
}

}  // namespace

class TestSecretControls : public QObject {
    Q_OBJECT

private slots:
    void init() { QGuiApplication::clipboard()->clear(); }
    void everyWayOutIsGuarded_data();
    void everyWayOutIsGuarded();
    void nothingIsDragged_data();
    void nothingIsDragged();
    void steppingAwayOrClosingTakesTheFilesTexts_data();
    void steppingAwayOrClosingTakesTheFilesTexts();
};

void TestSecretControls::everyWayOutIsGuarded_data() {
    QTest::addColumn<Place>("place");
    QTest::addColumn<Way>("way");
    for (Place place : {Place::InputBoxes, Place::AmendBoxes, Place::InputList, Place::InternetPanel, Place::CheckList,
                        Place::DecryptBox, Place::NumkeyBoxes})
        for (Way way : {Way::CtrlC, Way::CtrlInsert, Way::CtrlX, Way::ShiftDelete, Way::MenuCopy, Way::MenuCut})
            QTest::addRow("%s, %s", Describe(place), Describe(way)) << place << way;
}

void TestSecretControls::everyWayOutIsGuarded() {
    QFETCH(Place, place);
    QFETCH(Way, way);
    Setting setting;
    QVERIFY(setting.Reach(place));
    if (place == Place::DecryptBox) {
        // The box waits for its OK in a loop of its own; the check runs there.
        QVERIFY(setting.f.OpenForm<TFormPMINPUT>());
        setting.f.ConfirmFormNumkey(false);
        for (auto [box, text] : {std::pair{"MaskEdit1", "new.example"}, {"MaskEdit2", "newlogin"}, {"MaskEdit3", "newpass"}}) {
            setting.f.Type(setting.f.FormChild<QLineEdit>(box), text);
            setting.f.PressEnter();
        }
        setting.f.PressEnter();  // CONFIRM
        QString fault = "the box never opened";
        QTimer::singleShot(100, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                    QWidget* focus = box->focusWidget() ? box->focusWidget() : box;
                    fault = CheckWayOut(focus, false, way);
                    box->accept();
                }
        });
        QTest::mouseClick(setting.f.FormChild<QPushButton>("ButtonDECRYPT"), Qt::LeftButton);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        return;
    }
    for (const auto& [control, copies] : setting.controls) {
        const QString fault = CheckWayOut(control, copies, way);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

// A drag would hand the text to whatever program takes the drop.
void TestSecretControls::nothingIsDragged_data() {
    QTest::addColumn<Place>("place");
    for (Place place : {Place::InputBoxes, Place::AmendBoxes, Place::InputList, Place::InternetPanel, Place::CheckList,
                        Place::NumkeyBoxes})
        QTest::addRow("%s", Describe(place)) << place;
}

void TestSecretControls::nothingIsDragged() {
    QFETCH(Place, place);
    Setting setting;
    QVERIFY(setting.Reach(place));
    for (const auto& entry : setting.controls) {
        QWidget* control = entry.first;
        if (auto* box = qobject_cast<QLineEdit*>(control)) QVERIFY2(!box->dragEnabled(), qPrintable(box->objectName()));
        if (auto* list = qobject_cast<QAbstractItemView*>(control))
            QVERIFY2(!list->dragEnabled(), qPrintable(list->objectName()));
    }
}

// Stepping away takes from every control what came from the record file and
// keeps what the user typed, out of capture while it shows; closing the window
// takes everything, with the copies the window's tables held.
void TestSecretControls::steppingAwayOrClosingTakesTheFilesTexts_data() {
    QTest::addColumn<Place>("place");
    QTest::addColumn<bool>("closing");
    for (Place place : {Place::InputBoxes, Place::AmendBoxes, Place::InputList, Place::InternetPanel, Place::CheckList})
        for (bool closing : {false, true})
            QTest::addRow("%s, %s", Describe(place), closing ? "window closed" : "stepped away") << place << closing;
}

void TestSecretControls::steppingAwayOrClosingTakesTheFilesTexts() {
    QFETCH(Place, place);
    QFETCH(bool, closing);
    Setting setting;
    QVERIFY(setting.Reach(place));
    ShellFixture& f = setting.f;
    QList<QPointer<QWidget>> controls;
    for (const auto& entry : setting.controls) controls << entry.first;
    const bool typed = place == Place::InputBoxes;
    QWidget* window = controls.first()->window();
    if (!closing) {
        f.events.Report(SessionEvents::Away::Locked);
        for (const QPointer<QWidget>& control : controls) {
            const SecretControl* secret = SecretControl::Of(control);
            // The website stays in the INTERNET panel's field, which closes.
            const bool mayHold = typed || control->objectName() == "Edit1";
            QVERIFY2(secret->HoldsSecret() == typed || (mayHold && !secret->ShowsSecret()),
                     qPrintable(control->objectName()));
        }
        // What the user typed into the input window shows on, out of capture.
        const bool typedShows = place == Place::InputBoxes || place == Place::InputList;
        QCOMPARE(CaptureGuard::Of(window)->Excluded(), typedShows);
        return;
    }
    if (f.form) {
        QTest::mouseClick(f.FormChild<QPushButton>("ButtonEND"), Qt::LeftButton);
        f.form->deleteLater();  // as the main window does once its modal loop returns
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f.form = nullptr;
    } else {
        QTest::keyClick(f.Focus(), Qt::Key_F7);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("end"));
        f.window.reset();  // as the program's end takes it
    }
    for (const QPointer<QWidget>& control : controls) QVERIFY(!control);
    QVERIFY(f.data.capturedLogin.empty());
    QVERIFY(f.data.capturedPassword.empty());
    QVERIFY(f.data.RecordLookupTable.empty());
}

QTEST_MAIN(TestSecretControls)
#include "tst_SecretControls.moc"
