#pragma once

#include <QtTest>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "EntryForm.h"
#include "FileChecks.h"
#include "RecordFile.h"
#include "Records.h"
#include "WindowDriver.h"

namespace kvx::testing {

// The ways the record file cannot be read as an input or amend window opens.
inline void AddUnreadableRecordFileShapes() {
    QTest::addColumn<QString>("shape");
    QTest::newRow("held by another program") << "held";
    QTest::newRow("no right to read it") << "no right";
    QTest::newRow("a folder in its place") << "folder";
    QTest::newRow("larger than any record file") << "too large";
}

// One box says why and the window closes, rather than stay half set up and
// offer a serial the file may hold already; once the file can be read again,
// the window opens as usual and the file is as it was.
template <typename Window>
void CheckUnreadableRecordFileClosesTheWindow(WindowDriver<Window>& f, const QString& shape) {
    namespace fs = std::filesystem;
    QVERIFY(WriteRecords(f.folder(), 2, 17, f.data.random));
    const fs::path file = RecordFilePath(f.folder());
    const std::string before = ReadBytes(file);
    QString reason;
    std::unique_ptr<FileHeldOpen> held;
    if (shape == "held") {
        if (!FilesCanBeHeldOpen()) QSKIP("no program can hold a file against others on this system");
        held = std::make_unique<FileHeldOpen>(file);
        QVERIFY(held->Held());
        reason = QString::fromStdString(HeldFileText());
    } else if (shape == "no right") {
        if (RunsAsSuperuser() || !HasModeBits()) QSKIP("every file may be read here");
        fs::permissions(file, fs::perms::none);
        reason = QString::fromLocal8Bit(std::strerror(EACCES));
    } else if (shape == "too large") {
        fs::resize_file(file, kMaxRecordFileBytes + 1);  // a run of NUL bytes after the records
        reason = "is larger than 16 MB";
    } else {
        fs::rename(file, f.folder() / "records.txt");
        fs::create_directory(file);
        reason = "is a folder, not a file";
    }
    f.window = std::make_unique<Window>(f.data, f.shell.context);
    f.window->show();
    QTRY_VERIFY(!f.window->isVisible());
    QCOMPARE(f.window->result(), EntryForm::kClosedUnread);
    QCOMPARE(f.shell.messages.errors.size(), 1);
    QVERIFY2(f.shell.messages.errors[0].contains(reason), qPrintable(f.shell.messages.errors[0]));
    QVERIFY(f.shell.messages.questions.isEmpty());

    held.reset();
    if (shape == "no right") fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    if (shape == "folder") {
        fs::remove(file);
        fs::rename(f.folder() / "records.txt", file);
    }
    if (shape == "too large") fs::resize_file(file, before.size());
    QCOMPARE(ReadBytes(file), before);
    QVERIFY(f.OpenWindow());
    QCOMPARE(f.Status(), QString("Please input Numkey"));
    QCOMPARE(f.shell.messages.errors.size(), 1);
}

}  // namespace kvx::testing
