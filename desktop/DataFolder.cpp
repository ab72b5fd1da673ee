#include "DataFolder.h"

#include <QDir>
#include <QStandardPaths>

#include "RecordFile.h"

namespace kvx {

std::filesystem::path DefaultDataFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Through UTF-16 on every system: a user name with letters outside the
    // local code page (Windows) or a non-UTF-8 locale (Linux) keeps its path.
    // Qt hands out '/' on every system; the path is shown in messages.
    return std::filesystem::path(QDir::toNativeSeparators(QDir(base).filePath("KVX")).toStdU16String());
}

DataFolderLock LockDataFolder(const std::filesystem::path& dataFolder, const FileOps& ops) {
    DataFolderLock result;
    if (FileStatus failed = CreateDataFolder(dataFolder)) {
        result.state = DataFolderLock::State::FolderUnusable;
        result.reason = QString::fromStdString(failed->Describe());
        return result;
    }
    // Only a running copy holds the lock: the system drops it when a copy
    // ends, even by a crash, so a file left behind never delays a start, and
    // every other problem is named as what it is.
    auto lock = std::make_unique<FolderLock>();
    FileStatus problem;
    switch (lock->Take(LockFilePath(dataFolder), problem)) {
        case FolderLock::Outcome::Held:
            result.state = DataFolderLock::State::Held;
            result.lock = std::move(lock);
            // What a refused record file leads to is the records themselves:
            // nothing is finished, removed or renamed on its account.
            if (FileStatus refused = RecordFileRefusal(dataFolder)) {
                result.state = DataFolderLock::State::RecordFileRefused;
                result.reason = QString::fromStdString(refused->Describe());
                break;
            }
            // No other copy can be amending now: whatever an amendment left
            // is what a crash or a held file left.
            if (FileStatus unfinished = FinishInterruptedAmendment(dataFolder, ops))
                result.notice = QString::fromStdString(unfinished->Describe());
            break;
        case FolderLock::Outcome::HeldElsewhere: result.state = DataFolderLock::State::HeldElsewhere; break;
        case FolderLock::Outcome::Failed: result.reason = QString::fromStdString(problem->Describe()); break;
    }
    return result;
}

QString DataFolderLock::WritingRefused() const {
    const bool onlyReads = state == State::Unavailable || state == State::RecordFileRefused;
    return onlyReads ? reason : QString();
}

namespace {

// A system's reason may end with its own full stop (Windows' do).
QString Sentence(const QString& text) { return text.endsWith('.') ? text : text + '.'; }

QString OnlyReadsText() {
    return QStringLiteral("Records can be looked at with CHECK; INPUT and AMEND stay off until the program starts "
                          "without this problem.");
}

}  // namespace

StartUpBox StartUpBoxFor(const DataFolderLock& lock) {
    switch (lock.state) {
        case DataFolderLock::State::Held:
            if (lock.notice.isEmpty()) return {};
            return {Sentence(lock.notice) + QStringLiteral("\nKorvane Riruz tries again at the next start and at the next "
                                                 "amendment."),
                    false, true};
        case DataFolderLock::State::HeldElsewhere:
            return {QStringLiteral("Korvane Riruz is already running. Only one copy may use the record file at a time."),
                    true, false};
        case DataFolderLock::State::FolderUnusable:
            return {Sentence(lock.reason) + QStringLiteral("\nKorvane Riruz keeps its records there. Move or rename what is in "
                                                 "the way, then start Korvane Riruz again."),
                    true, false};
        // Reading the file harms nothing, and shows the user their records.
        case DataFolderLock::State::RecordFileRefused:
            return {Sentence(lock.reason) + '\n' + OnlyReadsText(), true, true};
        case DataFolderLock::State::Unavailable: break;
    }
    // Without the lock two copies could write at once: this one only reads.
    return {QStringLiteral("Korvane Riruz cannot make sure that it is the only copy using the record file: %1\n")
                    .arg(Sentence(lock.reason)) +
                OnlyReadsText(),
            true, true};
}

}  // namespace kvx
