#include "WorkingFiles.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "RecordFile.h"

namespace kvx {
namespace fs = std::filesystem;

fs::path FolderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

namespace {

// Every name the record file passes through, QRDB.txt first and where its
// links lead after it, as a reader of the link would find them. Stops at
// the first name that is no link, or that is missing (the failure says so).
FileStatus FollowRecordFileLinks(const fs::path& dataFolder, std::vector<fs::path>& hops) {
    hops.assign(1, RecordFilePath(dataFolder));
    for (;;) {
        const fs::path& at = hops.back();
        std::error_code error;
        const fs::file_status status = fs::symlink_status(at, error);
        if (error) return ErrorFrom("Cannot read " + PathText(at), error);
        if (status.type() == fs::file_type::not_found)
            return ErrorFrom("Cannot read " + PathText(at), std::errc::no_such_file_or_directory);
        if (status.type() != fs::file_type::symlink) return std::nullopt;
        if (hops.size() > 40)
            return ErrorFrom("Cannot follow the link " + PathText(hops.front()),
                             std::errc::too_many_symbolic_link_levels);
        const fs::path pointsTo = fs::read_symlink(at, error);
        if (error) return FileError{"Cannot follow the link " + PathText(at), SystemReason(error)};
        hops.push_back(pointsTo.is_absolute() ? pointsTo : FolderOf(at) / pointsTo);
    }
}

// The new file of an amendment goes beside the record file, so that the
// rename stays within one folder. In the data folder it is QRDtemp.txt; in
// any other folder (a synced one, say) it is named after the record file,
// so a QRDtemp.txt that anyone else keeps there is never taken for it.
fs::path TempBeside(const fs::path& dataFolder, const fs::path& recordFile) {
    const fs::path folder = FolderOf(recordFile);
    std::error_code error;
    if (fs::equivalent(folder, dataFolder, error)) return folder / kTempFileName;
    fs::path name = recordFile.filename();
    name += kForeignTempSuffix;
    return folder / name;
}

char AsciiLower(char8_t c) {
    return c >= u8'A' && c <= u8'Z' ? static_cast<char>(c - u8'A' + u8'a') : static_cast<char>(c);
}

// As Windows, and the synced and removable file systems Linux mounts,
// compare names: one letter in either case is the same name.
bool SameName(const fs::path& a, const fs::path& b) {
    const std::u8string first = a.filename().u8string();
    const std::u8string second = b.filename().u8string();
    return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                      [](char8_t x, char8_t y) { return AsciiLower(x) == AsciiLower(y); });
}

FileError Refused(const fs::path& dataFolder, const std::string& why) {
    return FileError{"The record file " + PathText(RecordFilePath(dataFolder)) + " cannot be written",
                     why +
                         ", a name Korvane Riruz keeps for files of its own, which it removes or replaces; put a "
                         "copy of that file in its place"};
}

const std::array<fs::path, 4> kOwnNames{kTempFileName, kPendingBackupFileName, kBackupFileName, kLockFileName};

// A folder of the data folder's on the way to the record file that bears one
// of the program's own names (QRDB.txt a link to QRDtemp.bak/records.txt,
// QRDtemp.bak a link to a folder): moving that name away, or the program
// taking it for its own, would cut the records off.
std::optional<fs::path> OwnNamedFolderOnTheWay(const fs::path& dataFolder, const fs::path& hop) {
    for (fs::path part = hop.parent_path(); part.has_filename(); part = part.parent_path()) {
        std::error_code error;
        if (!fs::equivalent(FolderOf(part), dataFolder, error)) continue;
        for (const fs::path& own : kOwnNames)
            if (SameName(part, own)) return part;
    }
    return std::nullopt;
}

// A link that leads to, or through, one of the program's own names: the
// file there is what a start or an amendment removes or replaces.
FileStatus RefuseSharedNames(const fs::path& dataFolder, const std::vector<fs::path>& hops, const fs::path& temp) {
    for (std::size_t hop = 1; hop < hops.size(); ++hop) {
        const auto named = [&](const fs::path& own) { return SameName(hops[hop], own); };
        if (std::any_of(kOwnNames.begin(), kOwnNames.end(), named) || named(temp.filename()))
            return Refused(dataFolder, (hop == 1 ? "it is a link to " : "its links lead to ") + PathText(hops[hop]));
        if (const auto folder = OwnNamedFolderOnTheWay(dataFolder, hops[hop]))
            return Refused(dataFolder, "its link leads through " + PathText(*folder));
    }
    return std::nullopt;
}

// The record file under a second name (a hard link, or a link to it) that
// the program removes or replaces. QRDtemp.bak is left out: it is the record
// file's second name between two steps of an amendment that a stop cut
// short, and the start removes that name, which loses nothing, as the
// record file keeps its own (FinishInterruptedAmendment).
FileStatus RefuseSharedFiles(const fs::path& dataFolder, const WorkingFiles& files) {
    const std::array<fs::path, 4> ownFiles{dataFolder / kTempFileName, files.temp, files.backup,
                                           LockFilePath(dataFolder)};
    for (const fs::path& own : ownFiles) {
        std::error_code error;
        if (fs::equivalent(files.recordFile, own, error))
            return Refused(dataFolder, "it is the same file as " + PathText(own) + " (a second name of it)");
    }
    return std::nullopt;
}

}  // namespace

WorkingFiles FindWorkingFiles(const fs::path& dataFolder) {
    WorkingFiles files;
    std::vector<fs::path> hops;
    files.unreachable = FollowRecordFileLinks(dataFolder, hops);
    files.recordFile = files.unreachable ? RecordFilePath(dataFolder) : hops.back();
    files.temp = TempBeside(dataFolder, files.recordFile);
    files.pendingBackup = PendingBackupFilePath(dataFolder);
    files.backup = BackupFilePath(dataFolder);
    files.refusal = RefuseSharedNames(dataFolder, hops, files.temp);
    if (!files.refusal && !files.unreachable) files.refusal = RefuseSharedFiles(dataFolder, files);
    return files;
}

FileStatus RefuseForeignWorkingFile(const fs::path& path) {
    std::error_code error;
    const fs::file_status own = fs::symlink_status(path, error);
    if (own.type() == fs::file_type::not_found) return std::nullopt;
    if (error) return ErrorFrom("Cannot reach " + PathText(path), error);
    std::string what;
    if (own.type() != fs::file_type::regular) {
        what = "it is " + WhatIsAt(path) + ", not a file Korvane Riruz made";
    } else {
        PathOwner owner;
        if (const std::error_code unknown = OwnerOf(path, owner))
            return ErrorFrom("Cannot reach " + PathText(path), unknown);
        if (!owner.thisUser) what = "it belongs to another user (" + owner.name + ")";
    }
    if (what.empty()) return std::nullopt;
    return FileError{PathText(path) + " is in the way",
                     what + ", so it stays as it is; move it away to amend records again"};
}

}  // namespace kvx
