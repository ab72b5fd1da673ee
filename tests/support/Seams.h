#pragma once

#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <filesystem>

#include "ShellContext.h"

namespace kvx::testing {

// Answers message boxes as preset and keeps what they said.
class RecordingMessageBoxes : public MessageBoxes {
public:
    bool AskYesNo(QWidget*, const QString& text) override {
        questions << text;
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowMessage(QWidget*, const QString& text) override { messages << text; }
    void ShowError(QWidget*, const QString& text) override { errors << text; }

    std::deque<bool> answers;
    QStringList questions;
    QStringList messages;
    QStringList errors;
};

class RecordingBrowser : public Browser {
public:
    bool Open(const QUrl& address) override {
        opened << address;
        return opens;
    }
    QList<QUrl> opened;
    bool opens = true;
};

// A data folder inside a fresh temporary directory, with seams to match.
struct TestShell {
    QTemporaryDir dir;
    RecordingMessageBoxes messages;
    RecordingBrowser browser;
    ShellContext context{std::filesystem::path(dir.path().toStdU16String()) / "share" / "KVX", messages, browser};
};

}  // namespace kvx::testing
