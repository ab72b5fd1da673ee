#pragma once

#include <QString>

#include <filesystem>
#include <memory>

#include "FileOps.h"

namespace kvx {

// $XDG_DATA_HOME/KVX, by default ~/.local/share/KVX; %LOCALAPPDATA%\KVX on
// Windows, with the system's own separators.
std::filesystem::path DefaultDataFolder();

// Holds the data folder for this process alone while the lock lives. A
// start that holds it first finishes what a crash, or another program
// holding QRDB.bak, left of an amendment.
struct DataFolderLock {
    // FolderUnusable: the data folder is not there and cannot be made (a file
    // stands in its place, say); nothing can be stored or read.
    // RecordFileRefused: the lock is held, but the record file is one that
    // must not be written (RecordFileRefusal); nothing of an earlier
    // amendment is touched, and the run only reads.
    enum class State { Held, HeldElsewhere, Unavailable, FolderUnusable, RecordFileRefused };
    State state = State::Unavailable;
    std::unique_ptr<FolderLock> lock;
    // Why the lock could not be made, when Unavailable or FolderUnusable; why
    // the record file is refused, when RecordFileRefused.
    QString reason;
    QString notice;  // what the start could not finish of an earlier amendment, when Held

    // Why this run may not write the record file at all; empty when it may.
    QString WritingRefused() const;
};
DataFolderLock LockDataFolder(const std::filesystem::path& dataFolder, const FileOps& ops = RealFileOps());

// What a start tells the user about the lock, in one box: the text, and
// whether the program goes on (read-only when the lock could not be made).
// No text when all is well.
struct StartUpBox {
    QString text;
    bool isError = false;
    bool goesOn = true;
};
StartUpBox StartUpBoxFor(const DataFolderLock& lock);

}  // namespace kvx
