#pragma once

#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

#include "PPData1.h"
#include "RecordList.h"
#include "Records.h"
#include "Seams.h"

namespace kvx::testing {

// Opens one window on a temporary data folder and drives it as a user would.
template <typename Window>
struct WindowDriver {
    TestShell shell;
    PPData1 data;
    std::unique_ptr<Window> window;

    std::filesystem::path folder() const { return shell.context.dataFolder; }

    bool OpenWindow() {
        window = std::make_unique<Window>(data, shell.context);
        window->show();
        return QTest::qWaitForWindowActive(window.get());
    }
    // The data folder holds records 1..count, stored under the Numkey, before the window opens.
    bool Open(int records, int numkey) { return WriteRecords(folder(), records, numkey, data.random) && OpenWindow(); }

    template <typename T = QWidget>
    T* Child(const char* name) const {
        return window->template findChild<T*>(name);
    }
    QLineEdit* Field(const char* name) const { return Child<QLineEdit>(name); }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(name); }
    QString Status() const { return Child<QLabel>("StatusBar1")->text(); }
    // The window's record list.
    RecordListView* List() const { return Child<RecordListView>("RichEdit1"); }
    static QWidget* Focus() { return QApplication::focusWidget(); }

    void PressEnter() { QTest::keyClick(Focus(), Qt::Key_Return); }
    void TypeAndEnter(const char* field, const QString& text) {
        Field(field)->setFocus();
        Field(field)->setText(text);
        PressEnter();
    }
};

}  // namespace kvx::testing
