#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "FileOps.h"
#include "RandomSource.h"

namespace kvx {

inline constexpr const char* kRecordFileName = "QRDB.txt";
inline constexpr const char* kTempFileName = "QRDtemp.txt";
// The record file as it was before the last amendment.
inline constexpr const char* kBackupFileName = "QRDB.bak";
// The next backup while an amendment is under way; it becomes QRDB.bak only
// once the amended file is in place. Left behind by a crash, or kept while
// another program holds QRDB.bak, it is sorted out by
// FinishInterruptedAmendment.
inline constexpr const char* kPendingBackupFileName = "QRDtemp.bak";
// What keeps the data folder for one running program (FolderLock).
inline constexpr const char* kLockFileName = "KVX.lock";
// When QRDB.txt links to a file in another folder, the amended file is made
// beside that file under its name and this ending ("records.txt.QRDtemp").
inline constexpr const char* kForeignTempSuffix = ".QRDtemp";
constexpr int kMaxSerial = 999;
constexpr int kMaxWebsiteLength = 90;

std::filesystem::path RecordFilePath(const std::filesystem::path& dataFolder);
std::filesystem::path TempFilePath(const std::filesystem::path& dataFolder);
std::filesystem::path BackupFilePath(const std::filesystem::path& dataFolder);
std::filesystem::path PendingBackupFilePath(const std::filesystem::path& dataFolder);
std::filesystem::path LockFilePath(const std::filesystem::path& dataFolder);

// No reader takes more of a record file than this. 999 records with the
// longest fields the windows write take 0.87 MB (866,099 bytes), so the
// limit leaves room for lines edited by hand, and a file that is far larger
// (or grows while it is read) costs a bounded read and a refusal, never a
// frozen window.
constexpr std::uint64_t kMaxRecordFileBytes = std::uint64_t{16} << 20;

// Reads a whole record file (or a copy of one), links followed; a file larger
// than kMaxRecordFileBytes is refused, saying so, and is not read further.
FileStatus ReadRecordBytes(const std::filesystem::path& file, std::string& bytes);

// Why the data folder's record file must not be written, empty when it may
// be: it is, or its links lead to or through, a file named as the program's
// own files (QRDtemp.txt, QRDtemp.bak, QRDB.bak, KVX.lock or the amended
// file's name beside it), in any folder and in either case, or it is one of
// the data folder's own files under a second name. Removing or replacing
// such a file, as starts and amendments do, would remove or replace the
// records. Reading it is harmless. A record file that is missing, or whose
// links lead nowhere, is no refusal: its readers say why.
FileStatus RecordFileRefusal(const std::filesystem::path& dataFolder);

// The four lines of one record as written: website, mix, login, password
// lines, each the serial text, a blank and the content, without line ends.
struct RecordLines {
    int serial = 0;
    std::array<std::string, 4> lines;
};

// One complete group of four lines as a reader finds it.
struct StoredRecord {
    int serial = 0;  // from 1 to 999, as its lines begin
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

// As above, and for each kept line its line number in the file as an editor
// shows it: counted from 1, empty lines included, one per CR LF, lone CR or
// lone LF.
std::vector<std::string> SplitRecordLines(std::string_view bytes, std::vector<std::size_t>& lineNumbers);

// Replaces the table with the non-empty lines of the data folder's record file
// (and, in the second form, the numbers of those lines, as SplitRecordLines).
FileStatus ReadRecordLines(const std::filesystem::path& dataFolder, std::vector<std::string>& recordLineTable);
FileStatus ReadRecordLines(const std::filesystem::path& dataFolder, std::vector<std::string>& recordLineTable,
                           std::vector<std::size_t>& lineNumbers);

// The serial of a record line: the line begins with three decimal digits
// from 001 to 999 and a blank. 0 for any other line.
int SerialOfLine(std::string_view line);

// Where the records of a line table lie. A record is four consecutive lines
// that begin with one and the same serial text and blank, such as "007 ",
// of a serial from 001 to 999 (SerialOfLine not 0). The table is
// walked from its first line: where a record begins it is taken whole,
// otherwise the line is a stray line and the walk goes on at the next one.
// So a damaged or foreign line costs at most the record it sits in and never
// shifts a later record onto the wrong lines. A file the program wrote has no
// stray line and gives the records every fourth line.
struct LineGrouping {
    std::vector<std::size_t> recordStarts;  // table index of each record's first line, in file order
    std::size_t strayLines = 0;             // how many lines belong to no record
    std::size_t firstStray = 0;             // table index of the first of them, when there is one
};
LineGrouping GroupLines(const std::vector<std::string>& recordLineTable);

// The records of the table in file order, grouped as GroupLines does.
std::vector<StoredRecord> GroupRecords(const std::vector<std::string>& recordLineTable);

// The file line number (see SplitRecordLines) of the table's first stray line,
// or 0 when every line belongs to a record. Where lineNumbers does not cover
// the table, a line is numbered by its place among the non-empty lines.
std::size_t FirstStrayLine(const std::vector<std::string>& recordLineTable,
                           const std::vector<std::size_t>& lineNumbers);

// The serial a new record takes: the last record's serial plus one; 1 when
// the table holds no record. Always from 1 to 1000, and 1000 means the file
// is full. Whether the file may take a record at all is CheckAppendable's.
int NextSerial(const std::vector<std::string>& recordLineTable);

// Whether a record with this serial may be added at the end of a file with
// these lines, by the reader's own rules: an empty file takes serial 1 only;
// otherwise the file must end with a complete record whose serial is from 1
// to 998, the new serial must follow it, and no record may carry it already.
// Anything else would store a record that no list finds, or a second record
// under one serial. The refusal names the serial and the file line where the
// file stops being well-formed. AppendRecord decides with this very rule on
// the file as it finds it, so a window's earlier answer never goes stale.
FileStatus CheckAppendable(const std::vector<std::string>& recordLineTable, const std::vector<std::size_t>& lineNumbers,
                           int serial);

// Creates the data folder with any missing parents when missing. Every folder
// made here is owner-only (0700), whatever the umask; folders that exist are
// left as they are.
FileStatus CreateDataFolder(const std::filesystem::path& dataFolder);

// The data folder as above and an empty owner-only (0600) record file, each
// only when missing.
FileStatus EnsureDataFolder(const std::filesystem::path& dataFolder);

// The record file's first line, empty when the file is.
FileStatus ReadFirstLine(const std::filesystem::path& dataFolder, std::string& firstLine);

// Adds one record at the end of the record file in a single flushed write. On
// any failure the file is cut back to its former length, so it never keeps a
// partial record. Serials outside 1..999, malformed lines, a file the record
// may not follow (CheckAppendable on the file as read under the same open), a
// read-only file and a record file that RecordFileRefusal refuses are
// refused, and nothing is written.
FileStatus AppendRecord(const std::filesystem::path& dataFolder, const RecordLines& record,
                        const FileOps& ops = RealFileOps());

// What became of an amendment.
//   Failed:          the record file holds what it held; problem says why.
//   Done:            the record file holds the amended record.
//   DoneWithWarning: so it does, but problem says what is not assured (the
//                    folder could not be flushed, so a power cut could undo
//                    it, or QRDB.bak could not be replaced).
struct RewriteResult {
    enum class Outcome { Done, DoneWithWarning, Failed };
    Outcome outcome = Outcome::Done;
    FileStatus problem;

    bool Amended() const { return outcome != Outcome::Failed; }
};

// Finishes what an amendment cut short by a crash, or by another program
// holding QRDB.bak, left behind, so that QRDB.bak is the file before the last
// amendment that took effect and no temporary name is left: a QRDtemp.txt is
// an amendment that never took effect and goes; a QRDtemp.bak goes when it
// is the live file under a second name or a copy of it, and otherwise is
// the file before an amendment that did take effect and becomes QRDB.bak.
// Nothing else is ever deleted: when QRDtemp.bak cannot become QRDB.bak it
// stays, and the problem says where it is. Only a plain file of this user's
// at a working name is taken for one the program made; anything else there
// stays, and the problem names it. A record file that RecordFileRefusal
// refuses is refused here too, and nothing is touched. Only for a run that
// holds the data folder's lock; every amendment runs it first.
FileStatus FinishInterruptedAmendment(const std::filesystem::path& dataFolder, const FileOps& ops = RealFileOps());

// Replaces the four lines of the one record that carries the amended serial,
// in place: every other byte of the file (other lines, their order, empty
// lines, their line ends) stays as it was, and the four new lines end in
// CR LF. The new contents go to the temporary file beside the record file,
// are flushed, and replace it in one atomic rename. The old file becomes
// QRDB.bak in the data folder (a hard link, or an owner-only copy where no
// link can be made), made under a name of its own first and renamed to
// QRDB.bak only once the new record file is in place: until then the backup
// before stays whole, and QRDB.bak never names the live file. When the old
// file cannot be kept nothing is replaced; when the finished backup cannot
// take its name (another program holds QRDB.bak), it stays as QRDtemp.bak and
// the amendment is done with a warning that says so. When QRDB.txt is a
// symbolic link, the file it points to is rewritten in its own folder and
// the link stays; the new file is made beside that file (QRDtemp.txt in the
// data folder, otherwise the file's own name and kForeignTempSuffix). The
// new file is owner-only (0600), whatever the old one's rights were. Refused:
// a record file that RecordFileRefusal refuses, a read-only record file, a
// serial that no record carries, and a serial that two records carry (the
// refusal names their lines, as a rewrite would have to merge them).
RewriteResult RewriteRecordFile(const std::filesystem::path& dataFolder, const RecordLines& amended,
                                const FileOps& ops = RealFileOps());

}  // namespace kvx
