#include "RecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "getARRAY.h"
#include "getSCALE.h"

namespace kvx {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string_view SerialPrefixOf(std::string_view line) { return line.substr(0, 3); }

std::string ContentOf(std::string_view line) { return line.size() > 4 ? std::string(line.substr(4)) : std::string(); }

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

// Cuts the file back after a failed append; the original error is the one
// reported, so failures here are only worth a best effort.
void CutBack(int fd, off_t length) {
    if (::ftruncate(fd, length) == 0) ::fsync(fd);
}

FileStatus SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrorFromErrno("Cannot open the data folder " + folder.string(), errno);
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0) return ErrorFromErrno("Cannot flush the data folder " + folder.string(), error);
    return std::nullopt;
}

// The new file's bytes: the lines before the amended serial, its four new
// lines, then every line after it. The after-part is always copied, even when
// the file breaks the one-serial-after-another rule.
std::string ComposeRewrite(const std::vector<std::string>& oldLines, const RecordLines& amended, bool& serialFound) {
    const std::string serialText = FormatSerial(amended.serial);
    std::string before, after;
    serialFound = false;
    for (const std::string& line : oldLines) {
        const int order = SerialPrefixOf(line).compare(serialText);
        if (order == 0) {
            serialFound = true;
            continue;
        }
        std::string& part = order < 0 ? before : after;
        part += line;
        part += kLineEnd;
    }
    AppendLines(before, amended);
    return before + after;
}

FileStatus WriteNewFile(const fs::path& file, const std::string& bytes, const FileOps& ops) {
    const std::string step = "Cannot write " + file.string();
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        return ErrorFromErrno("Cannot remove the old " + file.string(), errno);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return ErrorFromErrno(step, errno);
    FileStatus status = WriteAll(ops, fd, bytes, step);
    if (!status && ops.Sync(fd) != 0) status = ErrorFromErrno("Cannot flush " + file.string(), errno);
    if (::close(fd) != 0 && !status) status = ErrorFromErrno("Cannot close " + file.string(), errno);
    if (status) ::unlink(file.c_str());
    return status;
}

}  // namespace

fs::path RecordFilePath(const fs::path& dataFolder) { return dataFolder / kRecordFileName; }

fs::path TempFilePath(const fs::path& dataFolder) { return dataFolder / kTempFileName; }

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
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        // A plain scan: find_first_of with a two-byte set runs memchr per byte.
        std::size_t end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        if (end > start) lines.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
        if (end < bytes.size() && bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
    }
    return lines;
}

FileStatus ReadRecordLines(const fs::path& dataFolder, std::vector<std::string>& recordLineTable) {
    recordLineTable.clear();
    std::string bytes;
    if (FileStatus status = ReadWholeFile(RecordFilePath(dataFolder), bytes)) return status;
    recordLineTable = SplitRecordLines(bytes);
    return std::nullopt;
}

std::vector<StoredRecord> GroupRecords(const std::vector<std::string>& recordLineTable) {
    std::vector<StoredRecord> records;
    records.reserve(recordLineTable.size() / 4);
    for (std::size_t first = 0; first + 4 <= recordLineTable.size(); first += 4) {
        const std::string& websiteLine = recordLineTable[first];
        records.push_back(StoredRecord{LeadingInteger(SerialPrefixOf(websiteLine)), ContentOf(websiteLine),
                                       ContentOf(recordLineTable[first + 2]), ContentOf(recordLineTable[first + 3])});
    }
    return records;
}

int NextSerial(const std::vector<std::string>& recordLineTable) {
    if (recordLineTable.empty()) return 1;
    return LeadingInteger(SerialPrefixOf(recordLineTable.back())) + 1;
}

FileStatus CreateDataFolder(const fs::path& dataFolder) {
    std::error_code error;
    if (fs::is_directory(dataFolder, error)) return std::nullopt;
    if (dataFolder.has_parent_path()) {
        fs::create_directories(dataFolder.parent_path(), error);
        if (error) return FileError{"Cannot create the folder " + dataFolder.parent_path().string(), error.message()};
    }
    if (::mkdir(dataFolder.c_str(), 0700) != 0 && errno != EEXIST)
        return ErrorFromErrno("Cannot create the data folder " + dataFolder.string(), errno);
    return std::nullopt;
}

FileStatus EnsureDataFolder(const fs::path& dataFolder) {
    if (FileStatus failed = CreateDataFolder(dataFolder)) return failed;
    const fs::path file = RecordFilePath(dataFolder);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return std::nullopt;
        return ErrorFromErrno("Cannot create the record file " + file.string(), errno);
    }
    if (::close(fd) != 0) return ErrorFromErrno("Cannot close the record file " + file.string(), errno);
    return std::nullopt;
}

FileStatus ReadFirstLine(const fs::path& dataFolder, std::string& firstLine) {
    firstLine.clear();
    std::string bytes;
    if (FileStatus status = ReadWholeFile(RecordFilePath(dataFolder), bytes)) return status;
    firstLine = bytes.substr(0, bytes.find_first_of("\r\n"));
    return std::nullopt;
}

FileStatus AppendRecord(const fs::path& dataFolder, const RecordLines& record, const FileOps& ops) {
    if (FileStatus refused = CheckWritable(record)) return refused;
    const fs::path file = RecordFilePath(dataFolder);
    const std::string step = "Cannot append record " + FormatSerial(record.serial) + " to " + file.string();
    const int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0) return ErrorFromErrno(step, errno);
    const off_t formerLength = ::lseek(fd, 0, SEEK_END);
    if (formerLength < 0) {
        const int error = errno;
        ::close(fd);
        return ErrorFromErrno(step, error);
    }
    std::string bytes;
    // A file edited by hand may lack its last line end; without one the new
    // website line would be glued to the last line of the file.
    char lastByte = '\n';
    if (formerLength > 0 && ::pread(fd, &lastByte, 1, formerLength - 1) != 1) lastByte = '\n';
    if (lastByte != '\n' && lastByte != '\r') bytes += kLineEnd;
    AppendLines(bytes, record);

    FileStatus status = WriteAll(ops, fd, bytes, step);
    if (!status && ops.Sync(fd) != 0) status = ErrorFromErrno("Cannot flush " + file.string(), errno);
    if (status) CutBack(fd, formerLength);
    if (::close(fd) != 0 && !status) {
        status = ErrorFromErrno("Cannot close " + file.string(), errno);
        (void)::truncate(file.c_str(), formerLength);
    }
    return status;
}

FileStatus RewriteRecordFile(const fs::path& dataFolder, const RecordLines& amended, const FileOps& ops) {
    if (FileStatus refused = CheckWritable(amended)) return refused;
    std::vector<std::string> oldLines;
    if (FileStatus status = ReadRecordLines(dataFolder, oldLines)) return status;
    bool serialFound = false;
    const std::string bytes = ComposeRewrite(oldLines, amended, serialFound);
    if (!serialFound)
        return FileError{"Refused to amend record " + FormatSerial(amended.serial),
                         "the record file holds no record with that serial"};

    const fs::path temp = TempFilePath(dataFolder);
    const fs::path file = RecordFilePath(dataFolder);
    if (FileStatus status = WriteNewFile(temp, bytes, ops)) return status;
    if (ops.Rename(temp.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return ErrorFromErrno("Cannot replace " + file.string() + " with " + temp.string(), error);
    }
    return SyncFolder(dataFolder);
}

}  // namespace kvx
