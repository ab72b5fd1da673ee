#pragma once

#include <filesystem>

#include "FileOps.h"

// The files that storing and amending work with besides the record file, and
// the rules that keep them apart from it. Only the record file's own code
// (RecordFile.cpp) uses this.

namespace kvx {

// The folder a file's path names; "." for a bare name.
std::filesystem::path FolderOf(const std::filesystem::path& file);

// The files an amendment works with, worked out once from where the record
// file's links lead, so that every step of a store, an amendment or a start
// names the very same files.
struct WorkingFiles {
    // Where QRDB.txt leads, link after link; QRDB.txt itself when it leads
    // nowhere (then `unreachable` says why).
    std::filesystem::path recordFile;
    // The amended file, beside the record file until it takes its place.
    std::filesystem::path temp;
    std::filesystem::path pendingBackup;  // QRDtemp.bak in the data folder
    std::filesystem::path backup;         // QRDB.bak in the data folder
    // Why the record file must not be written: it is, or leads through, a
    // name the program keeps for its own files, or it is one of those files
    // under a second name. Removing or replacing that file would then
    // remove or replace the records.
    FileStatus refusal;
    // Why the record file cannot be found (missing, links in a loop).
    FileStatus unreachable;
};
WorkingFiles FindWorkingFiles(const std::filesystem::path& dataFolder);

// Every working file the program makes is a plain file of this user's. What
// else stands at a working name (a folder, a link, a FIFO, another user's
// file) is not the program's to remove or to take as the file before an
// amendment: the refusal names it and what it is. Nothing there: no refusal.
FileStatus RefuseForeignWorkingFile(const std::filesystem::path& path);

}  // namespace kvx
