#include "RecordFile.h"

#include <cstdint>
#include <system_error>

#include "WorkingFiles.h"
#include "getARRAY.h"

namespace kvx {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kSerialLeadLength = 4;  // three digits and a blank

std::string ContentOf(std::string_view line) { return line.size() > 4 ? std::string(line.substr(4)) : std::string(); }

// One non-empty line of a file's bytes: its text is bytes[begin, end), its
// line end bytes[end, next); at the end of a file without a last line end
// that is empty.
struct LineSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
    std::size_t number = 0;  // as an editor counts lines, from 1
};

// Calls keep(span) for each non-empty line of the bytes, in order. Every turn
// of the loop takes one line, empty or not, with its line end, so counting
// the turns numbers the lines as an editor does.
template <typename Keep>
void ForEachLine(std::string_view bytes, Keep&& keep) {
    std::size_t start = 0;
    std::size_t number = 1;
    while (start < bytes.size()) {
        // A plain scan: find_first_of with a two-byte set runs memchr per byte.
        std::size_t end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        std::size_t next = end;
        if (next < bytes.size()) {
            ++next;
            if (bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n') ++next;
        }
        if (end > start) keep(LineSpan{start, end, next, number});
        ++number;
        start = next;
    }
}

// The grouping rule and the refusals below read lines through one small
// interface, Count(), Text(i) and Number(i) (the line's number in the file),
// so that a window's line table and the bytes a writer has just read under
// its own open are judged alike.

// The non-empty lines of a file's bytes, where they lie in them.
class SpannedLines {
public:
    explicit SpannedLines(std::string_view bytes) : bytes_(bytes) {
        ForEachLine(bytes, [this](const LineSpan& span) { spans_.push_back(span); });
    }
    std::size_t Count() const { return spans_.size(); }
    std::string_view Text(std::size_t i) const { return bytes_.substr(spans_[i].begin, spans_[i].end - spans_[i].begin); }
    std::size_t Number(std::size_t i) const { return spans_[i].number; }
    const LineSpan& Span(std::size_t i) const { return spans_[i]; }

private:
    std::string_view bytes_;
    std::vector<LineSpan> spans_;
};

// A line table, with the file line numbers of its lines where they are known;
// otherwise a line is numbered by its place among the non-empty lines.
class TableLines {
public:
    explicit TableLines(const std::vector<std::string>& table, const std::vector<std::size_t>* numbers = nullptr)
        : table_(table), numbers_(numbers) {}
    std::size_t Count() const { return table_.size(); }
    std::string_view Text(std::size_t i) const { return table_[i]; }
    std::size_t Number(std::size_t i) const { return numbers_ && i < numbers_->size() ? (*numbers_)[i] : i + 1; }

private:
    const std::vector<std::string>& table_;
    const std::vector<std::size_t>* numbers_;
};

// Whether the four lines from `first` on form one record.
template <typename Lines>
bool StartsRecord(std::size_t first, const Lines& lines) {
    if (lines.Count() - first < 4) return false;
    const std::string_view lead = lines.Text(first).substr(0, kSerialLeadLength);
    if (SerialOfLine(lead) == 0) return false;
    for (std::size_t k = 1; k < 4; ++k)
        if (lines.Text(first + k).substr(0, kSerialLeadLength) != lead) return false;
    return true;
}

// The reader's one grouping rule, over any sequence of lines.
template <typename Lines>
LineGrouping GroupLinesBy(const Lines& lines) {
    LineGrouping grouping;
    const std::size_t count = lines.Count();
    grouping.recordStarts.reserve(count / 4);
    std::size_t line = 0;
    while (line < count) {
        if (StartsRecord(line, lines)) {
            grouping.recordStarts.push_back(line);
            line += 4;
            continue;
        }
        if (grouping.strayLines++ == 0) grouping.firstStray = line;
        ++line;
    }
    return grouping;
}

std::string LineNumberText(std::size_t number) { return "line " + std::to_string(number); }

// The refusals of CheckAppendable, for any sequence of lines.
template <typename Lines>
FileStatus CheckAppendableBy(const Lines& lines, int serial) {
    const std::string step = "Refused to store record " + FormatSerial(serial);
    if (serial < 1 || serial > kMaxSerial) return FileError{step, "a serial must lie from 1 to 999"};
    if (lines.Count() == 0) {
        if (serial == 1) return std::nullopt;
        return FileError{step, "the record file holds no record, so the first record is 001"};
    }
    const LineGrouping grouping = GroupLinesBy(lines);
    const std::size_t tail = grouping.recordStarts.empty() ? 0 : grouping.recordStarts.back() + 4;
    if (tail < lines.Count())
        return FileError{step, "the record file stops being well-formed at " + LineNumberText(lines.Number(tail)) +
                                   ": its last lines do not form a complete record, so no list would find a "
                                   "record stored after them"};
    const std::size_t lastStart = grouping.recordStarts.back();
    const int last = SerialOfLine(lines.Text(lastStart));
    const std::string lastPlace = "record " + FormatSerial(last) + " at " + LineNumberText(lines.Number(lastStart));
    if (last >= kMaxSerial) return FileError{step, "the record file is full: it ends with " + lastPlace};
    if (serial != last + 1)
        return FileError{step, "the record file ends with " + lastPlace + ", so the next record is " +
                                   FormatSerial(last + 1)};
    for (const std::size_t start : grouping.recordStarts)
        if (SerialOfLine(lines.Text(start)) == serial)
            return FileError{step, "the record file holds record " + FormatSerial(serial) + " already, at " +
                                       LineNumberText(lines.Number(start))};
    return std::nullopt;
}

FileStatus CheckWritable(const RecordLines& record) {
    const std::string step = "Refused to write record " + std::to_string(record.serial);
    if (record.serial < 1 || record.serial > kMaxSerial)
        return FileError{step, "a serial must lie from 1 to 999"};
    const std::string lead = FormatSerial(record.serial) + " ";
    for (const std::string& line : record.lines) {
        if (line.compare(0, lead.size(), lead) != 0) return FileError{step, "a line does not begin with its serial"};
        if (line.find_first_of("\r\n") != std::string::npos) return FileError{step, "a line holds a line break"};
    }
    return std::nullopt;
}

void AppendLines(std::string& out, const RecordLines& record) {
    for (const std::string& line : record.lines) {
        out += line;
        out += kLineEnd;
    }
}

// The superuser may write any file, so the mode bits decide too: a file that
// nobody may write was made read-only on purpose.
FileStatus RefuseReadOnly(FileHandle handle, const fs::path& file, const std::string& step, FileFacts& facts) {
    if (const std::error_code error = InspectFile(handle, facts)) return ErrorFrom(step, error);
    if (!facts.regular)
        return ErrorFrom(step, facts.folder ? std::errc::is_a_directory : std::errc::invalid_argument);
    if (const std::error_code error = CheckMayWrite(file)) return ErrorFrom(step, error);
    if ((facts.mode & 0222U) == 0) return ErrorFrom(step, AccessDenied());
    return std::nullopt;
}

// Cuts the file back after a failed append; false when that fails too. The
// flush after it is a best effort: once cut, the file as every reader sees it
// holds no part of the record, and the original error is the one reported.
bool CutBack(const FileOps& ops, FileHandle handle, std::uint64_t length) {
    if (ops.Truncate(handle, length)) return false;
    (void)ops.Sync(handle);
    return true;
}

// As above, for a file already closed.
bool CutBack(const FileOps& ops, const fs::path& file, std::uint64_t length) {
    FileHandle handle = -1;
    if (OpenFile(file, OpenFor::Appending, handle)) return false;
    const bool cut = CutBack(ops, handle, length);
    return !CloseFile(handle) && cut;
}

// A failed append whose bytes could not be taken out again.
void SayRecordMayBeInFile(FileError& error) {
    error.mayHaveWritten = true;
    if (!error.reason.empty() && error.reason.back() != '.') error.reason += '.';
    error.reason += " The record may be in the file.";
}

constexpr std::string_view kFlushStep = "Cannot flush the folder ";

FileStatus SyncFolder(const fs::path& folder, const FileOps& ops) {
    if (const std::error_code error = ops.SyncFolder(folder))
        return ErrorFrom(std::string(kFlushStep) + PathText(folder), error);
    return std::nullopt;
}

// The data folder and, when the record file is a link to another folder,
// that folder too.
FileStatus SyncFolders(const fs::path& dataFolder, const fs::path& recordFile, const FileOps& ops) {
    if (FileStatus status = SyncFolder(FolderOf(recordFile), ops)) return status;
    if (FolderOf(recordFile) == dataFolder) return std::nullopt;
    return SyncFolder(dataFolder, ops);
}

std::string LimitText() {
    return std::to_string(kMaxRecordFileBytes >> 20) +
           " MB, the most a record file may be (999 records take less than 1 MB)";
}

std::string TooLargeReason() { return "it is larger than " + LimitText() + ", so it is not read"; }

// A file the program writes must stay one it reads.
FileStatus RefuseGrowthPastLimit(std::size_t newSize, const std::string& step) {
    if (newSize <= kMaxRecordFileBytes) return std::nullopt;
    return FileError{step, "the record file would grow past " + LimitText()};
}

// Reads the open file to its end, up to the limit. Of a file past it nothing
// is kept: the memory goes back at once.
FileStatus ReadBounded(FileHandle handle, const std::string& step, std::string& bytes) {
    const std::error_code error = ReadToEnd(handle, bytes, kMaxRecordFileBytes);
    if (!error) return std::nullopt;
    std::string().swap(bytes);
    if (error == std::errc::file_too_large) return FileError{step, TooLargeReason()};
    return ErrorFrom(step, error);
}

FileStatus ReadFileToRewrite(const fs::path& file, const std::string& step, FileFacts& facts, std::string& bytes) {
    if (FileStatus refused = RefuseNonFile(step, file)) return refused;
    FileHandle handle = -1;
    if (const std::error_code error = OpenFile(file, OpenFor::Reading, handle))
        return ErrorFrom("Cannot read " + PathText(file), error);
    FileStatus status = RefuseReadOnly(handle, file, step, facts);
    if (!status) status = ReadBounded(handle, "Cannot read " + PathText(file), bytes);
    CloseFile(handle);
    return status;
}

std::string ListOfLines(const std::vector<std::size_t>& numbers) {
    std::string text = numbers.size() > 1 ? "lines " : "line ";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
        text += std::to_string(numbers[i]);
    }
    return text;
}

// The new file's bytes: the old ones with the four lines of the one record
// that carries the serial replaced, each with its line end, and nothing else
// touched; empty lines between the four stay where they were.
FileStatus ComposeRewrite(std::string_view bytes, const RecordLines& amended, std::string& composed) {
    const SpannedLines lines(bytes);
    std::vector<std::size_t> carriers;
    for (const std::size_t start : GroupLinesBy(lines).recordStarts)
        if (SerialOfLine(lines.Text(start)) == amended.serial) carriers.push_back(start);

    const std::string serialText = FormatSerial(amended.serial);
    const std::string step = "Refused to amend record " + serialText;
    if (carriers.empty()) return FileError{step, "the record file holds no record with that serial"};
    if (carriers.size() > 1) {
        std::vector<std::size_t> places;
        for (const std::size_t start : carriers) places.push_back(lines.Number(start));
        return FileError{step, "the record file holds " + std::to_string(carriers.size()) + " records " + serialText +
                                   ", at " + ListOfLines(places) +
                                   "; amending would merge them into one, so give each its own serial by hand first"};
    }
    composed.clear();
    composed.reserve(bytes.size() + 1024);
    std::size_t copied = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const LineSpan& old = lines.Span(carriers.front() + k);
        composed.append(bytes.substr(copied, old.begin - copied));
        composed += amended.lines[k];
        composed += kLineEnd;
        copied = old.next;
    }
    composed.append(bytes.substr(copied));
    return std::nullopt;
}

// Removes a working file the program made, which may be missing; anything
// else at its name stays (RefuseForeignWorkingFile).
FileStatus RemoveIfThere(const fs::path& file, const FileOps& ops) {
    if (FileStatus foreign = RefuseForeignWorkingFile(file)) return foreign;
    const std::error_code error = ops.Remove(file);
    if (error && !IsMissing(error)) return ErrorFrom("Cannot remove the old " + PathText(file), error);
    return std::nullopt;
}

// A fresh file with exactly these bytes and permission bits, flushed; on any
// failure it is removed again.
FileStatus WriteNewFile(const fs::path& file, const std::string& bytes, unsigned mode, const FileOps& ops) {
    const std::string step = "Cannot write " + PathText(file);
    if (FileStatus status = RemoveIfThere(file, ops)) return status;
    FileHandle handle = -1;
    if (const std::error_code error = CreateNewFile(file, handle)) return ErrorFrom(step, error);
    FileStatus status;
    if (const std::error_code error = SetFileMode(handle, file, mode)) status = ErrorFrom(step, error);
    if (!status) status = WriteAll(ops, handle, bytes, step);
    if (!status)
        if (const std::error_code error = ops.Sync(handle)) status = ErrorFrom("Cannot flush " + PathText(file), error);
    if (const std::error_code error = CloseFile(handle); error && !status)
        status = ErrorFrom("Cannot close " + PathText(file), error);
    if (status) (void)ops.Remove(file);
    return status;
}

// Makes the backup-to-be of the file about to be replaced, under a name of
// its own, so the backup before stays whole until the new record file is in
// place. A hard link costs no copy but shares the old file's rights, so it is
// used only for an owner-only file; otherwise, or where no link can be made
// (another file system, say), an owner-only copy of the bytes read. The link
// names the old file's bytes, which the rename then leaves behind: later
// appends go to the new file and never reach the backup.
FileStatus PrepareBackup(const fs::path& pending, const fs::path& backup, const fs::path& recordFile,
                         const FileFacts& old, const std::string& oldBytes, const FileOps& ops) {
    // What no rename can replace (a folder of that name) stops the amendment
    // before anything changes, rather than after.
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(backup, error)))
        return ErrorFrom("Cannot keep the previous file as " + PathText(backup), std::errc::is_a_directory);
    if (old.OwnerOnly() && !ops.Link(recordFile, pending)) return std::nullopt;
    return WriteNewFile(pending, oldBytes, 0600, ops);
}

}  // namespace

fs::path RecordFilePath(const fs::path& dataFolder) { return dataFolder / kRecordFileName; }

fs::path TempFilePath(const fs::path& dataFolder) { return dataFolder / kTempFileName; }

fs::path BackupFilePath(const fs::path& dataFolder) { return dataFolder / kBackupFileName; }

fs::path PendingBackupFilePath(const fs::path& dataFolder) { return dataFolder / kPendingBackupFileName; }

fs::path LockFilePath(const fs::path& dataFolder) { return dataFolder / kLockFileName; }

FileStatus ReadRecordBytes(const fs::path& file, std::string& bytes) {
    bytes.clear();
    const std::string step = "Cannot read " + PathText(file);
    if (FileStatus refused = RefuseNonFile(step, file)) return refused;
    FileHandle handle = -1;
    if (const std::error_code opened = OpenFile(file, OpenFor::Reading, handle)) return ErrorFrom(step, opened);
    FileStatus status = ReadBounded(handle, step, bytes);
    CloseFile(handle);
    return status;
}

FileStatus RecordFileRefusal(const fs::path& dataFolder) { return FindWorkingFiles(dataFolder).refusal; }

std::string FormatSerial(int serial) {
    std::string text = std::to_string(serial);
    if (text.size() < 3) text.insert(0, 3 - text.size(), '0');
    return text;
}

RecordLines BuildRecordLines(int serial, std::string_view website, std::string_view loginText,
                             std::string_view passwordText, RandomSource& random) {
    const std::string lead = FormatSerial(serial) + " ";
    const auto slice = [](std::string_view text, std::size_t from, std::size_t count) {
        return from < text.size() ? text.substr(from, count) : std::string_view{};
    };
    std::string mixSource(slice(loginText, 30, 120));
    mixSource += slice(passwordText, 50, 120);

    RecordLines record;
    record.serial = serial;
    record.lines[0] = lead + std::string(website);
    record.lines[1] = lead + std::string(slice(loginText, 0, 4)) + ShuffleText(mixSource, random);
    record.lines[2] = lead + std::string(loginText);
    record.lines[3] = lead + std::string(passwordText);
    return record;
}

std::vector<std::string> SplitRecordLines(std::string_view bytes) {
    std::vector<std::size_t> lineNumbers;
    return SplitRecordLines(bytes, lineNumbers);
}

std::vector<std::string> SplitRecordLines(std::string_view bytes, std::vector<std::size_t>& lineNumbers) {
    std::vector<std::string> lines;
    lineNumbers.clear();
    ForEachLine(bytes, [&](const LineSpan& span) {
        lines.emplace_back(bytes.substr(span.begin, span.end - span.begin));
        lineNumbers.push_back(span.number);
    });
    return lines;
}

FileStatus ReadRecordLines(const fs::path& dataFolder, std::vector<std::string>& recordLineTable) {
    std::vector<std::size_t> lineNumbers;
    return ReadRecordLines(dataFolder, recordLineTable, lineNumbers);
}

FileStatus ReadRecordLines(const fs::path& dataFolder, std::vector<std::string>& recordLineTable,
                           std::vector<std::size_t>& lineNumbers) {
    recordLineTable.clear();
    lineNumbers.clear();
    std::string bytes;
    if (FileStatus status = ReadRecordBytes(RecordFilePath(dataFolder), bytes)) return status;
    recordLineTable = SplitRecordLines(bytes, lineNumbers);
    return std::nullopt;
}

int SerialOfLine(std::string_view line) {
    if (line.size() < kSerialLeadLength || line[3] != ' ') return 0;
    int serial = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9') return 0;
        serial = serial * 10 + (line[i] - '0');
    }
    return serial;
}

LineGrouping GroupLines(const std::vector<std::string>& recordLineTable) {
    return GroupLinesBy(TableLines(recordLineTable));
}

std::vector<StoredRecord> GroupRecords(const std::vector<std::string>& recordLineTable) {
    const LineGrouping grouping = GroupLines(recordLineTable);
    std::vector<StoredRecord> records;
    records.reserve(grouping.recordStarts.size());
    for (const std::size_t first : grouping.recordStarts) {
        const std::string& websiteLine = recordLineTable[first];
        records.push_back(StoredRecord{SerialOfLine(websiteLine), ContentOf(websiteLine),
                                       ContentOf(recordLineTable[first + 2]), ContentOf(recordLineTable[first + 3])});
    }
    return records;
}

std::size_t FirstStrayLine(const std::vector<std::string>& recordLineTable,
                           const std::vector<std::size_t>& lineNumbers) {
    const TableLines lines(recordLineTable, &lineNumbers);
    const LineGrouping grouping = GroupLinesBy(lines);
    return grouping.strayLines == 0 ? 0 : lines.Number(grouping.firstStray);
}

int NextSerial(const std::vector<std::string>& recordLineTable) {
    const LineGrouping grouping = GroupLines(recordLineTable);
    if (grouping.recordStarts.empty()) return 1;
    return SerialOfLine(recordLineTable[grouping.recordStarts.back()]) + 1;
}

FileStatus CheckAppendable(const std::vector<std::string>& recordLineTable, const std::vector<std::size_t>& lineNumbers,
                           int serial) {
    return CheckAppendableBy(TableLines(recordLineTable, &lineNumbers), serial);
}

FileStatus CreateDataFolder(const fs::path& dataFolder) {
    // The missing folders, the data folder first, then its parents upwards.
    std::vector<fs::path> missing;
    fs::path folder = dataFolder.lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
    const std::string step = "The records cannot be kept in " + PathText(dataFolder);
    for (; !folder.empty(); folder = folder.parent_path()) {
        std::error_code error;
        // A link that leads nowhere is no missing folder: a folder made in
        // its place would fail, and one made where it points is not ours to make.
        const fs::file_status own = fs::symlink_status(folder, error);
        if (own.type() == fs::file_type::not_found) {
            missing.push_back(folder);
            if (folder == folder.parent_path()) break;
            continue;
        }
        const fs::file_status status = fs::status(folder, error);
        if (error && status.type() != fs::file_type::not_found)
            return ErrorFrom("Cannot reach the folder " + PathText(folder), error);
        if (!fs::is_directory(status)) {
            const bool leadsNowhere = status.type() == fs::file_type::not_found;
            return FileError{step, PathText(folder) + " is " + WhatIsAt(folder) + (leadsNowhere ? "" : ", not a folder")};
        }
        break;
    }
    for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
        const std::error_code error = CreateOwnerOnlyFolder(*made);
        if (IsExisting(error)) continue;  // made by someone else meanwhile: theirs, left as it is
        if (error) return ErrorFrom("Cannot create the folder " + PathText(*made), error);
    }
    return std::nullopt;
}

FileStatus EnsureDataFolder(const fs::path& dataFolder) {
    if (FileStatus failed = CreateDataFolder(dataFolder)) return failed;
    const fs::path file = RecordFilePath(dataFolder);
    FileHandle handle = -1;
    if (const std::error_code error = CreateNewFile(file, handle)) {
        if (IsExisting(error)) return std::nullopt;
        return ErrorFrom("Cannot create the record file " + PathText(file), error);
    }
    if (const std::error_code error = CloseFile(handle))
        return ErrorFrom("Cannot close the record file " + PathText(file), error);
    return std::nullopt;
}

FileStatus ReadFirstLine(const fs::path& dataFolder, std::string& firstLine) {
    firstLine.clear();
    std::string bytes;
    if (FileStatus status = ReadRecordBytes(RecordFilePath(dataFolder), bytes)) return status;
    firstLine = bytes.substr(0, bytes.find_first_of("\r\n"));
    return std::nullopt;
}

namespace {

// Opens the record file for a store and reads it under that very open, so
// that the file as it is now decides whether the record may follow it.
FileStatus OpenToAppend(const fs::path& file, const std::string& step, int serial, FileHandle& handle,
                        std::string& old) {
    if (const std::error_code error = OpenFile(file, OpenFor::Appending, handle)) return ErrorFrom(step, error);
    FileFacts facts;
    FileStatus status = RefuseReadOnly(handle, file, step, facts);
    if (!status) status = ReadBounded(handle, step, old);
    if (!status) status = CheckAppendableBy(SpannedLines(old), serial);
    if (status) {
        CloseFile(handle);
        handle = -1;
    }
    return status;
}

// The bytes a store adds after the file's own.
FileStatus ComposeAppend(const std::string& old, const RecordLines& record, std::string& bytes) {
    bytes.clear();
    // A file edited by hand may lack its last line end; without one the new
    // website line would be glued to the last line of the file.
    if (!old.empty() && old.back() != '\n' && old.back() != '\r') bytes += kLineEnd;
    AppendLines(bytes, record);
    return RefuseGrowthPastLimit(old.size() + bytes.size(), "Refused to store record " + FormatSerial(record.serial));
}

}  // namespace

FileStatus AppendRecord(const fs::path& dataFolder, const RecordLines& record, const FileOps& ops) {
    if (FileStatus refused = CheckWritable(record)) return refused;
    const WorkingFiles files = FindWorkingFiles(dataFolder);
    if (files.refusal) return files.refusal;
    const fs::path file = RecordFilePath(dataFolder);
    const std::string step = "Cannot append record " + FormatSerial(record.serial) + " to " + PathText(file);
    if (FileStatus refused = RefuseNonFile(step, file)) return refused;
    // The very file the refusal judged, whatever its links do meanwhile.
    const fs::path& target = files.recordFile;
    FileHandle handle = -1;
    std::string old;
    if (FileStatus refused = OpenToAppend(target, step, record.serial, handle, old)) return refused;
    std::string bytes;
    FileStatus status = ComposeAppend(old, record, bytes);
    if (status) {
        CloseFile(handle);
        return status;
    }

    const std::uint64_t formerLength = old.size();
    status = WriteAll(ops, handle, bytes, step);
    if (!status)
        if (const std::error_code error = ops.Sync(handle)) status = ErrorFrom("Cannot flush " + PathText(file), error);
    if (status && !CutBack(ops, handle, formerLength)) SayRecordMayBeInFile(*status);
    if (const std::error_code error = CloseFile(handle); error && !status) {
        status = ErrorFrom("Cannot close " + PathText(file), error);
        if (!CutBack(ops, target, formerLength)) SayRecordMayBeInFile(*status);
    }
    return status;
}

namespace {

bool IsThere(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// A QRDtemp.bak that is the live file under a second name (a link made just
// before a crash), or a copy of it, whole or cut short by a crash: the
// amendment it was made for never took effect. Every amendment changes the
// bytes of its record (the mix line is drawn anew), so the file before an
// amendment that did take effect is never the live file's start.
bool NamesOrCopiesLiveFile(const fs::path& pending, const fs::path& recordFile) {
    std::error_code error;
    if (fs::equivalent(pending, recordFile, error)) return true;
    std::string pendingBytes;
    std::string liveBytes;
    if (ReadRecordBytes(pending, pendingBytes) || ReadRecordBytes(recordFile, liveBytes)) return false;
    return std::string_view(liveBytes).starts_with(pendingBytes);
}

// FinishInterruptedAmendment on files already worked out.
FileStatus FinishInterrupted(const WorkingFiles& files, const FileOps& ops) {
    if (files.refusal) return files.refusal;
    // Only a file the program made there tells of an amendment.
    if (FileStatus foreign = RefuseForeignWorkingFile(files.temp)) return foreign;
    if (FileStatus foreign = RefuseForeignWorkingFile(files.pendingBackup)) return foreign;
    const bool tempLeft = IsThere(files.temp);
    if (IsThere(files.pendingBackup)) {
        // The new file stays until the backup-to-be is gone (both in an
        // amendment and here), so a new file beside it means the rename
        // over the record file never happened.
        if (tempLeft || NamesOrCopiesLiveFile(files.pendingBackup, files.recordFile)) {
            if (FileStatus status = RemoveIfThere(files.pendingBackup, ops)) return status;
        } else if (const std::error_code error = ops.Rename(files.pendingBackup, files.backup)) {
            return FileError{"The file before the last amendment is kept as " + PathText(files.pendingBackup) +
                                 ", as it could not replace " + PathText(files.backup),
                             SystemReason(error)};
        }
    }
    if (tempLeft)
        if (FileStatus status = RemoveIfThere(files.temp, ops)) return status;
    return std::nullopt;
}

}  // namespace

FileStatus FinishInterruptedAmendment(const fs::path& dataFolder, const FileOps& ops) {
    return FinishInterrupted(FindWorkingFiles(dataFolder), ops);
}

RewriteResult RewriteRecordFile(const fs::path& dataFolder, const RecordLines& amended, const FileOps& ops) {
    const auto failed = [](const FileError& error) { return RewriteResult{RewriteResult::Outcome::Failed, error}; };
    if (FileStatus refused = CheckWritable(amended)) return failed(*refused);
    const WorkingFiles files = FindWorkingFiles(dataFolder);
    if (files.refusal) return failed(*files.refusal);
    if (files.unreachable) return failed(*files.unreachable);
    const fs::path& recordFile = files.recordFile;
    // QRDtemp.bak must hold nothing of value before this amendment makes its own.
    if (FileStatus status = FinishInterrupted(files, ops)) return failed(*status);

    const std::string serialText = FormatSerial(amended.serial);
    FileFacts old;
    std::string oldBytes;
    const std::string amendStep = "Cannot amend record " + serialText + " in " + PathText(recordFile);
    if (FileStatus status = ReadFileToRewrite(recordFile, amendStep, old, oldBytes)) return failed(*status);
    std::string newBytes;
    if (FileStatus refused = ComposeRewrite(oldBytes, amended, newBytes)) return failed(*refused);
    if (FileStatus refused = RefuseGrowthPastLimit(newBytes.size(), "Refused to amend record " + serialText))
        return failed(*refused);

    const fs::path& temp = files.temp;
    const fs::path& pendingBackup = files.pendingBackup;
    // The backup-to-be goes before the new file: a QRDtemp.bak beside no
    // QRDtemp.txt is always a file before an amendment that took effect, so
    // it is kept while it cannot be removed (see FinishInterruptedAmendment).
    const auto failedAndCleared = [&](const FileError& error) {
        if (!RemoveIfThere(pendingBackup, ops)) (void)ops.Remove(temp);
        return failed(error);
    };
    // Owner-only whatever the old file allowed: the records are secrets, and
    // this is a file the program makes.
    if (FileStatus status = WriteNewFile(temp, newBytes, 0600, ops)) return failed(*status);
    const fs::path& backup = files.backup;
    if (FileStatus status = PrepareBackup(pendingBackup, backup, recordFile, old, oldBytes, ops))
        return failedAndCleared(*status);
    // The new file and the backup-to-be on the disk before any name changes.
    if (FileStatus status = SyncFolders(dataFolder, recordFile, ops)) return failedAndCleared(*status);
    if (const std::error_code error = ops.Rename(temp, recordFile))
        return failedAndCleared(ErrorFrom("Cannot replace " + PathText(recordFile) + " with " + PathText(temp), error));

    // From here on the file holds the amended record, whatever else fails.
    const auto amendedBut = [&](const std::string& what, const std::string& reason) {
        return RewriteResult{RewriteResult::Outcome::DoneWithWarning,
                             FileError{"Record " + serialText + " was amended, but " + what, reason}};
    };
    // Another program may hold QRDB.bak: the file as it was then stays under
    // its own name, never deleted, and takes its place at the next start or
    // amendment.
    if (const std::error_code error = ops.Rename(pendingBackup, backup))
        return amendedBut("the file as it was could not replace " + PathText(backup) +
                              ", which still holds the file before an earlier change. The file as it was is kept as " +
                              PathText(pendingBackup) + " and becomes " + kBackupFileName +
                              " at the next start or amendment",
                          SystemReason(error));
    if (FileStatus status = SyncFolders(dataFolder, recordFile, ops))
        return amendedBut("the change may not survive a power cut, as " + status->step.substr(kFlushStep.size()) +
                              " could not be flushed",
                          status->reason);
    return RewriteResult{};
}

}  // namespace kvx
