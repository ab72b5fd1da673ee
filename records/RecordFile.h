#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "FileOps.h"
#include "RandomSource.h"

namespace kvx {

inline constexpr const char* kRecordFileName = "QRDB.txt";
inline constexpr const char* kTempFileName = "QRDtemp.txt";
constexpr int kMaxSerial = 999;
constexpr int kMaxWebsiteLength = 90;

std::filesystem::path RecordFilePath(const std::filesystem::path& dataFolder);
std::filesystem::path TempFilePath(const std::filesystem::path& dataFolder);

// The four lines of one record as written: website, mix, login, password
// lines, each the serial text, a blank and the content, without line ends.
struct RecordLines {
    int serial = 0;
    std::array<std::string, 4> lines;
};

// One complete group of four lines as a reader finds it.
struct StoredRecord {
    int serial = 0;  // LeadingInteger of the first line's first three characters
    std::string website;
    std::string loginText;
    std::string passwordText;
};

// "007", "042", "999".
std::string FormatSerial(int serial);

// Draws from the random source for the mix line.
RecordLines BuildRecordLines(int serial, std::string_view website, std::string_view loginText,
                             std::string_view passwordText, RandomSource& random);

// The non-empty lines of any bytes, in order. A line ends at CR LF, a lone CR
// or a lone LF; every other byte, NUL included, belongs to the line.
std::vector<std::string> SplitRecordLines(std::string_view bytes);

// Replaces the table with the non-empty lines of the data folder's record file.
FileStatus ReadRecordLines(const std::filesystem::path& dataFolder, std::vector<std::string>& recordLineTable);

// The complete records of the table, in file order; a trailing group of fewer
// than four lines is no record.
std::vector<StoredRecord> GroupRecords(const std::vector<std::string>& recordLineTable);

// The last line's serial plus one; 1 for an empty table.
int NextSerial(const std::vector<std::string>& recordLineTable);

// Creates the data folder, owner-only, with any missing parents, when missing.
FileStatus CreateDataFolder(const std::filesystem::path& dataFolder);

// The data folder as above and an empty owner-only record file, each only
// when missing.
FileStatus EnsureDataFolder(const std::filesystem::path& dataFolder);

// The record file's first line, empty when the file is.
FileStatus ReadFirstLine(const std::filesystem::path& dataFolder, std::string& firstLine);

// Adds one record at the end of the record file in a single flushed write. On
// any failure the file is cut back to its former length, so it never keeps a
// partial record. Serials outside 1..999 and malformed lines are refused.
FileStatus AppendRecord(const std::filesystem::path& dataFolder, const RecordLines& record,
                        const FileOps& ops = RealFileOps());

// Writes the whole file anew with the record's four lines in place of the old
// lines of its serial, through the temporary file and one atomic rename: the
// record file always holds either the old or the new contents. Refused when no
// line of the file carries the record's serial.
FileStatus RewriteRecordFile(const std::filesystem::path& dataFolder, const RecordLines& amended,
                             const FileOps& ops = RealFileOps());

}  // namespace kvx
