#pragma once

#include <QtTest>

#include <QApplication>
#include <QLineEdit>

#include <memory>

#include "EntryForm.h"
#include "PPData1.h"
#include "QRDL2Tmstr.h"
#include "RecordList.h"
#include "Records.h"
#include "Seams.h"
#include "SessionEvents.h"

namespace kvx::testing {

// The records the fixture's data folder holds, stored under its Numkey.
inline constexpr int kShellNumkey = 44;
inline constexpr int kShellRecords = 5;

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

// The main window on a data folder of records, with the real DECRYPT box and
// the session's news told through the session seam; it opens the input and
// amend windows as the main window does, as its children.
struct ShellFixture {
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
        if (!WriteRecords(context.dataFolder, kShellRecords, kShellNumkey, data.random)) return false;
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
        QTest::keyClicks(Child<QLineEdit>("MaskEdit4"), QString::number(kShellNumkey));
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
        QTest::keyClicks(FormChild<QLineEdit>("MaskEdit4"), QString::number(kShellNumkey));
        PressEnter();
        PressEnter();
    }
    RecordListView* FormList() const { return FormChild<RecordListView>("RichEdit1"); }
};

}  // namespace kvx::testing
