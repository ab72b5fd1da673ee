/*
 * Drives the record file code against real files and compares the bytes on disk with what they
 * must be. Each test, and each data row, starts in a fresh temporary directory made by init(), and
 * most build a file with MakeFile() or write one byte for byte. Faults come in through a FileOps
 * object handed to the call under test, and RunToStep() moves such a fault one step further on
 * each pass. CopyByPrefix() works out the expected result of an amendment independently, and
 * CheckLaterRunsAreSound() then shows that the folder still works. Problems come back as a
 * FileStatus that tests true when something went wrong.
 */
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <QDir>

#include "FailingOps.h"
#include "FileChecks.h"
#include "NumkeyCipher.h"
#include "PPData1.h"
#include "RecordFile.h"
#include "StepOps.h"
#include "getSCALE.h"

using namespace kvx;
using kvx::testing::FailingOps;
using kvx::testing::FolderFlushFailsAfterRename;
using kvx::testing::ErrnoOf;
using kvx::testing::RunInChild;
using kvx::testing::StepOps;
namespace fs = std::filesystem;

namespace {

// Gives an empty string for an empty file and for one that cannot be opened alike, so a test that
// needs the difference must also ask fs::exists(). Binary mode keeps CR LF as two bytes on
// Windows, which the byte comparisons rely on.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces the whole contents and goes straight to the disk, past any FileOps, so a fixture can be
// laid down without counting as a step of the code under test. Binary mode keeps the line ends
// exactly as the caller gives them.
void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

using kvx::testing::ModeOf;

// Passes the size along, so NUL bytes in the middle survive where a conversion from a C string
// would stop at the first one.
std::string ToStd(const QByteArray& bytes) { return std::string(bytes.constData(), std::size_t(bytes.size())); }

// Pads without calling FormatSerial(), so the expected bytes do not depend on the code under test:
// 7 gives "007". A longer number is not cut, so 1000 stays "1000", which the row for a full file
// in damagedFiles needs.
QByteArray SerialText(int serial) { return QByteArray::number(serial).rightJustified(3, '0'); }

// Four lines with one serial, as a fixture: "001 w-a", "001 m-a", "001 l-a",
// "001 p-a", each followed by the given line end.
QByteArray Rec(int serial, const char* tag, const char* end = "\r\n") {
    // The four contents differ by their kind letter, so lines that are swapped or lost show up in
    // a byte comparison, and the tag tells apart two records that share a serial.
    QByteArray bytes;
    for (const char* kind : {"w", "m", "l", "p"}) bytes += SerialText(serial) + ' ' + kind + '-' + tag + end;
    return bytes;
}

// The record a fixture test stores or amends, as lines and as the bytes the
// core must write for it.
RecordLines NewRecord(int serial) {
    // Gives lines such as "003 W" and "003 M": the right lead but no cipher text, so they suit
    // tests that compare bytes and never decipher. The upper-case contents without a tag cannot be
    // mistaken for those of Rec(), which shows whether a record was replaced.
    RecordLines record{serial, {}};
    const char* contents[] = {"W", "M", "L", "P"};
    for (std::size_t i = 0; i < 4; ++i) record.lines[i] = ToStd(SerialText(serial)) + ' ' + contents[i];
    return record;
}

// The line end is CR LF whatever the fixture around it uses. Rows with lone CR or LF line ends
// therefore expect a file of mixed line ends after a store or an amendment.
QByteArray NewBytes(int serial) {
    QByteArray bytes;
    for (const std::string& line : NewRecord(serial).lines) bytes += QByteArray::fromStdString(line) + "\r\n";
    return bytes;
}

// Turns the outcome into words so that a failed QCOMPARE prints something readable; QCOMPARE
// compares C strings by their contents, not by address. The switch has no default, which lets a
// compiler warn when an outcome is added and not named here. The "?" is reached only by a value
// outside the three cases.
const char* OutcomeName(RewriteResult::Outcome outcome) {
    switch (outcome) {
        case RewriteResult::Outcome::Done: return "done";
        case RewriteResult::Outcome::DoneWithWarning: return "done with a warning";
        case RewriteResult::Outcome::Failed: return "failed";
    }
    return "?";
}

// Empty when there is no problem, so it can be used as the text of a QVERIFY2 whether or not the
// result carries one.
std::string Problem(const RewriteResult& result) { return result.problem ? result.problem->Describe() : std::string(); }

// Decodes the message as UTF-8 before searching, so paths with non-ASCII letters match. An empty
// part is found in every text, so a row with an empty expectation proves nothing through this
// function alone.
bool Contains(const std::string& text, const QString& part) { return QString::fromStdString(text).contains(part); }

// The path as the user must read it in a message: the system's own
// separators throughout ('\\' on Windows, where Qt hands out '/').
QString NativeText(const fs::path& path) { return QDir::toNativeSeparators(QString::fromStdU16String(path.u16string())); }

// Another program holds QRDB.bak, so nothing can take its name (Windows
// refuses the replace while a program holds the file without sharing).
class BackupHeld : public FileOps {
public:
    // Refuses only a rename onto the backup's name, in whatever folder, and lets every other step
    // reach the disk. An amendment therefore gets as far as its new file and meets the trouble
    // only when the kept file should take the backup's place.
    std::error_code Rename(const fs::path& from, const fs::path& to) const override {
        if (to.filename() == kBackupFileName) return std::make_error_code(std::errc::device_or_resource_busy);
        return FileOps::Rename(from, to);
    }
};

// The amendment as the store has always written it, a plain copy by serial
// text: every non-empty line whose first three characters sort before
// the amended serial text, the four new lines, then, unless the amended record
// is the last one, every line whose first three characters sort after it; CR
// LF after each. Only meant for files with CR LF line ends.
std::string CopyByPrefix(const std::string& before, const RecordLines& amended) {
    // Splits at CR LF and drops empty lines. With "ab\r\ncd" the first pass finds the end at 2,
    // stores "ab" and moves to 4; the second finds no end, takes the size 6 as its stop and stores
    // "cd". The start then becomes 8, past the size, which ends the loop.
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < before.size();) {
        const std::size_t end = before.find("\r\n", start);
        const std::size_t stop = end == std::string::npos ? before.size() : end;
        if (stop > start) lines.push_back(before.substr(start, stop - start));
        start = stop + 2;
    }
    // Text order equals number order here because the serials are padded to three digits: "009"
    // sorts before "010", where "9" would sort after "10".
    const std::string serialText = ToStd(SerialText(amended.serial));
    std::string after;
    for (const std::string& line : lines)
        if (line.substr(0, 3) < serialText) after += line + "\r\n";
    for (const std::string& line : amended.lines) after += line + "\r\n";
    // With 12 lines there are 3 records: amending 2 copies the lines after it, as 2 < 3, while
    // amending 3 copies none. This takes the serials to run from 1 without a gap; in a file with
    // records 1, 3 and 4, amending 3 would lose record 4. Callers must pass only files numbered in
    // that way.
    const std::size_t recordCount = lines.size() / 4;
    if (std::size_t(amended.serial) < recordCount)
        for (const std::string& line : lines)
            if (line.substr(0, 3) > serialText) after += line + "\r\n";
    return after;
}

// How the records were read before stray lines were told apart: every four
// lines one record. A well-formed file must still read exactly so.
std::vector<StoredRecord> EveryFourLines(const std::vector<std::string>& table) {
    // Takes the website from the first line of each four, the login from the third and the
    // password from the fourth; the second, the mix line, has no place in a StoredRecord. Nothing
    // checks that the four serials agree, and up to three lines left at the end are dropped, so
    // the result means something only for a well-formed table.
    std::vector<StoredRecord> records;
    const auto content = [](const std::string& line) { return line.size() > 4 ? line.substr(4) : std::string(); };
    for (std::size_t first = 0; first + 4 <= table.size(); first += 4)
        records.push_back({LeadingInteger(table[first].substr(0, 3)), content(table[first]), content(table[first + 2]),
                           content(table[first + 3])});
    return records;
}

// The form of std::equal with both end iterators also compares the lengths, so a list that is only
// the beginning of the other counts as different and neither is read past its end.
bool SameRecords(const std::vector<StoredRecord>& a, const std::vector<StoredRecord>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const StoredRecord& x, const StoredRecord& y) {
        return x.serial == y.serial && x.website == y.website && x.loginText == y.loginText &&
               x.passwordText == y.passwordText;
    });
}

// Enciphers login and password under the serial and numkey, then lays out the four lines; the
// website goes in as plain text. Whoever deciphers must use the same serial and numkey, since both
// take part in the cipher. The family flag of each text is worked out from the text itself, so
// callers need not care whether a password is digits only.
RecordLines MakeRecord(int serial, std::string_view website, std::string_view login, std::string_view password,
                       int numkey, RandomSource& random) {
    const StoredFields stored =
        EncipherRecordFields(serial, numkey, login, FamilyFlagOf(login), password, FamilyFlagOf(password), random);
    return BuildRecordLines(serial, website, stored.loginText, stored.passwordText, random);
}

}  // namespace

// Qt Test runs each private slot as a test in the order of declaration, except that a slot ending
// in _data only supplies the rows for the slot of the same name, which then runs once per row.
// init() runs before each of these runs and initTestCase() once before them all. The helpers under
// plain private are not slots, so they are not run as tests. A new test needs its declaration
// here, or it never runs.
class TestRecordFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void formatSerial_data();
    void formatSerial();
    void recordLinesHaveTheirFormat();
    void splitRecordLines_data();
    void splitRecordLines();
    void groupingReadsSerialAndContents();
    void grouping_data();
    void grouping();
    void nextSerial_data();
    void nextSerial();

    void dataFolderIsCreatedOwnerOnly_data();
    void dataFolderIsCreatedOwnerOnly();
    void firstLineTellsWhetherRecordsExist();
    void appendedRecordsRoundTripAcrossAllSerials();
    void appendRefusesSerialsOutsideTheFile();
    void failedAppendLeavesTheFileAsItWas_data();
    void failedAppendLeavesTheFileAsItWas();
    void appendToFileWithoutLastLineEnd();
    void appendToMissingFileFails();

    void rewriteReplacesOnlyTheAmendedRecord_data();
    void rewriteReplacesOnlyTheAmendedRecord();
    void rewriteAlwaysCopiesTheLinesAfter();
    void rewriteReplacesStaleTemporaryFile();
    void failedRewriteLeavesTheFileAsItWas_data();
    void failedRewriteLeavesTheFileAsItWas();
    void rewriteRefusesUnknownSerialAndMissingFile();
    void rewriteMatchesTheCopyByPrefix_data();
    void rewriteMatchesTheCopyByPrefix();

    void damagedFiles_data();
    void damagedFiles();

    void previousFileIsKept_data();
    void previousFileIsKept();
    void backupThatCannotBeKeptStopsTheRewrite();
    void linkedRecordFileStaysALink_data();
    void linkedRecordFileStaysALink();
    void recordFileSharingAWorkingFileIsRefused_data();
    void recordFileSharingAWorkingFileIsRefused();
    void onlyTheProgramsOwnFilesGoBesideALinkedRecordFile();
    void onlyAFileOfYoursIsTakenForAWorkingFile_data();
    void onlyAFileOfYoursIsTakenForAWorkingFile();
    void recordFilePastTheLimitIsRefused_data();
    void recordFilePastTheLimitIsRefused();
    void fileThatReadsOnPastItsSizeIsReadOnlyToTheLimit();
    void fullFileOfTheLongestFieldsIsFarBelowTheLimit();
    void readOnlyRecordFileIsRefused_data();
    void readOnlyRecordFileIsRefused();
    void folderFlushFailureAfterRenameIsAWarning();
    void amendmentSurvivesAFaultAtEveryStep_data();
    void amendmentSurvivesAFaultAtEveryStep();
    void appendSurvivesAFaultAtEveryStep_data();
    void appendSurvivesAFaultAtEveryStep();
    void failedCutBackSaysTheRecordMayBeInTheFile();
    void heldBackupIsKeptUntilItCanTakeItsPlace();
    void startFinishesAStoppedAmendment_data();
    void startFinishesAStoppedAmendment();
    void messagesShowNativePaths_data();
    void messagesShowNativePaths();
    void recordFileThatIsNoFileIsNamed_data();
    void recordFileThatIsNoFileIsNamed();
    void fileHeldByAnotherProgramLosesNothing_data();
    void fileHeldByAnotherProgramLosesNothing();
    void folderWithNonAsciiLettersWorks();
    void folderLock_data();
    void folderLock();
    void lockFileThisUserCannotOpenNamesItsOwner();
    void lockOnAReadOnlyMountSaysSo();

    void fixtureFileStillDeciphers();

private:
    // Only builds the path and creates nothing; the tests decide whether to make the folder with
    // EnsureDataFolder(), CreateDataFolder() or MakeFile(). Going through UTF-16 keeps non-ASCII
    // letters in the temporary path whole on each system.
    fs::path folder() const { return fs::path(dir_->path().toStdU16String()) / "KVX"; }
    // Returns an empty string when a step fails, which tests check with before.empty() where a
    // fault would otherwise pass unnoticed. The default numkey 9 is also the one the rewrite tests
    // use to decipher what they read back.
    std::string MakeFile(int records, int numkey = 9);
    // Runs the work with the ops, in this process when they fail a step and
    // in a child when they stop it; true when the work came to that step.
    bool RunToStep(int step, StepOps::Then then, const std::function<void(const FileOps&)>& work);
    // Needs a folder whose file holds a record 1, serials without a gap and CR LF line ends,
    // because it amends record 1 and compares with CopyByPrefix(). A failed check returns only
    // from this helper: the calling test is marked as failed but goes on running.
    void CheckLaterRunsAreSound();

    // Owns the directory on disk. Putting a new one in its place in init() destroys the one
    // before, and QTemporaryDir removes its tree as it goes, so a row cannot see the files of an
    // earlier row.
    std::unique_ptr<QTemporaryDir> dir_;
    // Shared by all tests and not reset between them, so the records a test gets depend on what
    // ran before. Expected values must be taken from the record a test built, not written down as
    // constants.
    RandomSource random_;
};

void TestRecordFile::initTestCase() {
    // Warns instead of skipping, since the tests still check contents and outcomes on such a
    // system and only the comparisons of rights mean nothing there.
    if (!kvx::testing::SystemKeepsRights())
        qWarning("This system keeps no access lists (Wine): the owner-only rights are not checked in this run.");
}

// When the check fails here Qt Test does not run the test function, so no test works on a path
// that was never made.
void TestRecordFile::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// A data folder with the given number of records; returns the file's bytes.
std::string TestRecordFile::MakeFile(int records, int numkey) {
    // A FileStatus that tests true is a problem, so this leaves with an empty string when the
    // folder could not be made. The same reading holds throughout: QVERIFY(!call) expects success
    // and QVERIFY(call) expects a refusal.
    if (EnsureDataFolder(folder())) return {};
    // Record n gets the website "site<n>.example", the login "user<n>" and the password
    // "pwuser<n>", and goes in through AppendRecord(), so the fixture has the very form the
    // program writes, with serials from 1 to the given count.
    for (int serial = 1; serial <= records; ++serial) {
        const std::string login = "user" + std::to_string(serial);
        if (AppendRecord(folder(), MakeRecord(serial, "site" + std::to_string(serial) + ".example", login, "pw" + login,
                                              numkey, random_)))
            return {};
    }
    return ReadBytes(RecordFilePath(folder()));
}

// The rows cover two, one and no padding zeros, with the first and the last serial a file may hold
// at the ends.
void TestRecordFile::formatSerial_data() {
    QTest::addColumn<int>("serial");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1 << "001";
    QTest::newRow("7") << 7 << "007";
    QTest::newRow("10") << 10 << "010";
    QTest::newRow("42") << 42 << "042";
    QTest::newRow("100") << 100 << "100";
    QTest::newRow("999") << 999 << "999";
}

void TestRecordFile::formatSerial() {
    QFETCH(int, serial);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(FormatSerial(serial)), text);
}

void TestRecordFile::recordLinesHaveTheirFormat() {
    // Together with the empty website this gives a short and a long first line; the other three
    // lines must keep their format whatever the website is.
    const std::string website90(90, 'w');
    for (int serial : {1, 10, 100, 999}) {
        // The flags are given outright here: 'A' for a login with letters and 'N' for the
        // digits-only password. The 'N' is what makes the password line consist of digits, which
        // the last check of the loop relies on.
        const StoredFields stored = EncipherRecordFields(serial, 50, "login-name", 'A', "1234", 'N', random_);
        for (const std::string& website : {std::string(), website90}) {
            const RecordLines record = BuildRecordLines(serial, website, stored.loginText, stored.passwordText, random_);
            for (const std::string& line : record.lines) QCOMPARE(line.substr(0, 4), FormatSerial(serial) + " ");
            QCOMPARE(record.lines[0].size(), website.size() + 4);
            // After the four characters of serial and blank come 244 more: the first 4 of the
            // login text, then 240 that are a shuffle of two slices of 120.
            QCOMPARE(record.lines[1].size(), std::size_t(4 + 244));
            QCOMPARE(record.lines[1].substr(4, 4), stored.loginText.substr(0, 4));
            // The rest of the mix line is a shuffle of the two slices it is made from.
            std::string mixed = record.lines[1].substr(8);
            // The order within the shuffle is random, so both sides are sorted and compared as
            // collections of characters. Equal sorted strings mean that no character was lost,
            // added or changed, and also that each slice had its full 120 characters or the
            // lengths would differ.
            std::string source = stored.loginText.substr(30, 120) + stored.passwordText.substr(50, 120);
            std::sort(mixed.begin(), mixed.end());
            std::sort(source.begin(), source.end());
            QCOMPARE(mixed, source);
            QCOMPARE(record.lines[2].substr(4), stored.loginText);
            QCOMPARE(record.lines[3].substr(4), stored.passwordText);
            QVERIFY(record.lines[3].size() >= 4 + 243);
            // A digits-only password gives a line of digits behind its serial.
            QVERIFY(std::all_of(record.lines[3].begin() + 4, record.lines[3].end(), [](char c) { return c >= '0' && c <= '9'; }));
        }
    }
}

// The line numbers count every line, empty ones included, while the list of lines leaves the empty
// ones out. That difference lets a message name the line a user finds in an editor.
void TestRecordFile::splitRecordLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("lineNumbers");  // as an editor numbers them
    QTest::newRow("empty") << QByteArray() << QStringList{} << QList<int>{};
    QTest::newRow("CRLF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"} << QList<int>{1, 2};
    QTest::newRow("lone LF") << QByteArray("a\nb\n") << QStringList{"a", "b"} << QList<int>{1, 2};
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringList{"a", "b"} << QList<int>{1, 2};
    QTest::newRow("no last line end") << QByteArray("a\r\nb") << QStringList{"a", "b"} << QList<int>{1, 2};
    QTest::newRow("empty lines skipped") << QByteArray("\r\n\r\na\r\n\n\r\rb\r\n\r\n") << QStringList{"a", "b"}
                                         << QList<int>{3, 7};
    QTest::newRow("LF CR is two line ends") << QByteArray("a\n\rb") << QStringList{"a", "b"} << QList<int>{1, 3};
    // A line holding a single blank is not empty, so it stays in the table and can later count as
    // a stray line.
    QTest::newRow("blank line kept") << QByteArray("a\r\n \r\nb") << QStringList{"a", " ", "b"} << QList<int>{1, 2, 3};
}

void TestRecordFile::splitRecordLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, lineNumbers);
    const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
    QStringList found;
    for (const std::string& line : SplitRecordLines(view)) found << QString::fromStdString(line);
    QCOMPARE(found, lines);
    // The vector starts with a value that belongs to no row, so the call has to replace the
    // contents; one that only appended would leave 99 in front and fail the comparison.
    std::vector<std::size_t> numbers = {99};
    QStringList numbered;
    for (const std::string& line : SplitRecordLines(view, numbers)) numbered << QString::fromStdString(line);
    QCOMPARE(numbered, lines);
    QCOMPARE(QList<int>(numbers.begin(), numbers.end()), lineNumbers);
    // A NUL byte is part of its line, not its end.
    const std::string withNul("x\0y\r\nz", 6);
    // The string was built with its length, 6 bytes, since a plain literal would end at the NUL.
    // The split must give the three bytes x, NUL, y and then the "z" that has no line end.
    const auto nulLines = SplitRecordLines(withNul);
    QCOMPARE(nulLines.size(), std::size_t(2));
    QCOMPARE(nulLines[0], std::string("x\0y", 3));
}

void TestRecordFile::groupingReadsSerialAndContents() {
    // The second line of the record must be there for the four to count, but its contents go
    // nowhere in the StoredRecord. Were the lines taken one place off, "mix" would show up as the
    // website or the login.
    const std::vector<std::string> table = {"012 my site", "012 mix", "012 LOGIN", "012 PASS", "abc", "x"};
    const std::vector<StoredRecord> records = GroupRecords(table);
    QCOMPARE(records.size(), std::size_t(1));  // the last two lines are no record
    QCOMPARE(records[0].serial, 12);
    QCOMPARE(records[0].website, std::string("my site"));
    QCOMPARE(records[0].loginText, std::string("LOGIN"));
    QCOMPARE(records[0].passwordText, std::string("PASS"));

    // Each line is just the serial and a blank, four characters in all. That is the shortest line
    // a record may have, and its contents read as empty rather than making the record invalid.
    const std::vector<std::string> emptyContents = {"007 ", "007 ", "007 ", "007 "};
    const std::vector<StoredRecord> emptyRecord = GroupRecords(emptyContents);
    QCOMPARE(emptyRecord.size(), std::size_t(1));
    QCOMPARE(emptyRecord[0].serial, 7);
    QVERIFY(emptyRecord[0].website.empty() && emptyRecord[0].loginText.empty() && emptyRecord[0].passwordText.empty());
}

// Which lines the reader takes as records, and which it passes over.
void TestRecordFile::grouping_data() {
    // The rows pin down what a record is: four lines in a row that open with the same three
    // digits, from 001 to 999, and a blank after them. Starts and stray positions are indexes into
    // the table, counted from 0.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("recordStarts");
    QTest::addColumn<int>("strayLines");
    QTest::addColumn<int>("firstStray");  // table index; -1 for none

    const QStringList one = {"001 a", "001 b", "001 c", "001 d"};
    const QStringList two = {"002 a", "002 b", "002 c", "002 d"};
    QTest::newRow("well-formed") << one + two << QList<int>{0, 4} << 0 << -1;
    QTest::newRow("a line between records") << one + QStringList{"junk"} + two << QList<int>{0, 5} << 1 << 4;
    QTest::newRow("a short record before a whole one")
        << QStringList{"004 a", "004 b"} + two << QList<int>{2} << 2 << 0;
    // Three lines of one serial are not enough, so all three are stray and the first of them is at
    // index 4. The row before it shows the other side: after a short record the search goes on at
    // the next line, not four lines further, or record 002 at index 2 would be missed.
    QTest::newRow("a short record after a whole one") << one + QStringList{"002 a", "002 b", "002 c"} << QList<int>{0}
                                                      << 3 << 4;
    // One line that does not match spoils the whole group: the three lines that do agree are stray
    // too, which makes 4 stray lines from index 0.
    QTest::newRow("one line of another serial") << QStringList{"001 a", "001 b", "001 c", "002 d"} << QList<int>{} << 4
                                                << 0;
    QTest::newRow("serial 000") << QStringList{"000 a", "000 b", "000 c", "000 d"} << QList<int>{} << 4 << 0;
    QTest::newRow("negative serial") << QStringList{"-99 a", "-99 b", "-99 c", "-99 d"} << QList<int>{} << 4 << 0;
    QTest::newRow("serial with a letter") << QStringList{"01a a", "01a b", "01a c", "01a d"} << QList<int>{} << 4 << 0;
    QTest::newRow("serial after a blank") << QStringList{" 12 a", " 12 b", " 12 c", " 12 d"} << QList<int>{} << 4 << 0;
    QTest::newRow("no blank after the serial") << QStringList{"0010", "0010", "0010", "0010"} << QList<int>{} << 4 << 0;
    QTest::newRow("serial text alone") << QStringList{"005", "005 b", "005 c", "005 d"} << QList<int>{} << 4 << 0;
    QTest::newRow("empty contents") << QStringList{"005 ", "005 ", "005 ", "005 "} << QList<int>{0} << 0 << -1;
    // The first four lines make the record and the fifth is left over, so index 4 is stray
    // although its serial is the right one.
    QTest::newRow("five lines of one serial") << one + QStringList{"001 e"} << QList<int>{0} << 1 << 4;
    QTest::newRow("serial 999") << QStringList{"999 a", "999 b", "999 c", "999 d"} << QList<int>{0} << 0 << -1;
}

void TestRecordFile::grouping() {
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, recordStarts);
    QFETCH(int, strayLines);
    QFETCH(int, firstStray);
    std::vector<std::string> table;
    for (const QString& line : lines) table.push_back(line.toStdString());
    const LineGrouping grouping = GroupLines(table);
    QCOMPARE(QList<int>(grouping.recordStarts.begin(), grouping.recordStarts.end()), recordStarts);
    QCOMPARE(int(grouping.strayLines), strayLines);
    // The value is compared only when the row has a stray line; without one, the count of 0 is
    // what tells that there is none.
    if (firstStray >= 0) QCOMPARE(int(grouping.firstStray), firstStray);
    // With no line numbers given, the function counts positions in the table from 1 and gives 0
    // when nothing is stray. Adding 1 to the row's index fits both: index 4 becomes 5, and the -1
    // for none becomes 0.
    QCOMPARE(int(FirstStrayLine(table, {})), firstStray + 1);
    const std::vector<StoredRecord> records = GroupRecords(table);
    QCOMPARE(int(records.size()), int(recordStarts.size()));
    // Looks the serial up at the start the grouping reported, so the two functions must agree on
    // where each record begins, also when stray lines push a record off a multiple of four.
    for (std::size_t i = 0; i < records.size(); ++i)
        QCOMPARE(records[i].serial, LeadingInteger(table[grouping.recordStarts[i]].substr(0, 3)));
}

void TestRecordFile::nextSerial_data() {
    // The next serial is that of the last whole record plus one. It is not a count of records, as
    // a file holding only 007 gives 8, and stray lines after the last record do not change it.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("next");
    const QStringList one = {"001 a", "001 b", "001 c", "001 d"};
    QTest::newRow("empty file") << QStringList{} << 1;
    QTest::newRow("after 007") << QStringList{"007 a", "007 b", "007 c", "007 d"} << 8;
    // The result runs past the largest serial instead of stopping at it. It is then for the append
    // to refuse 1000, so a caller must not take the number as one that can be stored.
    QTest::newRow("after 999") << QStringList{"999 a", "999 b", "999 c", "999 d"} << 1000;
    // A last line that is no record gives neither 1 nor a negative serial.
    QTest::newRow("last line not a serial") << one + QStringList{"xyz"} << 2;
    QTest::newRow("negative last line") << one + QStringList{"-99 x"} << 2;
    QTest::newRow("last line 000") << one + QStringList{"000 x"} << 2;
    QTest::newRow("short last record") << one + QStringList{"002 a", "002 b"} << 2;
    QTest::newRow("no record at all") << QStringList{"-99 x", "abc"} << 1;
}

void TestRecordFile::nextSerial() {
    QFETCH(QStringList, lines);
    QFETCH(int, next);
    std::vector<std::string> table;
    for (const QString& line : lines) table.push_back(line.toStdString());
    QCOMPARE(NextSerial(table), next);
}

void TestRecordFile::dataFolderIsCreatedOwnerOnly_data() {
    QTest::addColumn<int>("mask");
    QTest::newRow("umask 022") << 022;
    QTest::newRow("umask 000") << 0;
    // With this mask a folder asked for with mode 0700 comes out as 0500, since 0700 & ~0277 is
    // 0500. An ordinary user could then not create the next folder inside it, so the rights must
    // be put right at each level before going deeper.
    QTest::newRow("umask 277, which even takes the owner's bits") << 0277;
}

void TestRecordFile::dataFolderIsCreatedOwnerOnly() {
    QFETCH(int, mask);
    const fs::path top(dir_->path().toStdU16String());
    const unsigned topMode = ModeOf(top);
    const fs::path nested = top / "share" / "deeper" / "KVX";
    FileStatus created;
    // Three levels are missing below the temporary directory, so the call has to create folders on
    // the way as well as the last one, all under the mask of the row.
    kvx::testing::WithUmask(unsigned(mask), [&] { created = EnsureDataFolder(nested); });
    QVERIFY2(!created, created ? created->Describe().c_str() : "");
    QVERIFY(fs::is_directory(nested));
    // Every folder made on the way is owner-only; the one that was there is left alone.
    for (const fs::path& made : {top / "share", top / "share" / "deeper", nested}) KVX_COMPARE_MODE(made, 0700U);
    QCOMPARE(ModeOf(top), topMode);
    KVX_COMPARE_MODE(RecordFilePath(nested), 0600U);
    // A new data folder comes with an empty record file in it, so that a later read finds a file
    // without records instead of a missing file.
    QCOMPARE(fs::file_size(RecordFilePath(nested)), std::uintmax_t(0));

    // A second start keeps what is there.
    WriteBytes(RecordFilePath(nested), "001 kept\r\n");
    // Running the same call on a folder that is already complete must succeed without emptying or
    // replacing the record file; each start of the program may find the folder there.
    QVERIFY(!EnsureDataFolder(nested));
    QCOMPARE(ReadBytes(RecordFilePath(nested)), std::string("001 kept\r\n"));

    // A folder that cannot be made: its parent is a plain file.
    WriteBytes(fs::path(dir_->path().toStdU16String()) / "plain", "x");
    // A plain file stands where a folder is needed on the way, which no rights can get round, so
    // this refusal also works when the tests run as the superuser.
    const FileStatus failed = EnsureDataFolder(fs::path(dir_->path().toStdU16String()) / "plain" / "KVX");
    QVERIFY(failed);
    QVERIFY(!failed->reason.empty());
}

void TestRecordFile::firstLineTellsWhetherRecordsExist() {
    QVERIFY(!EnsureDataFolder(folder()));
    // Filled beforehand so that the next check proves the call clears the string for an empty file
    // instead of leaving it alone.
    std::string firstLine = "stale";
    QVERIFY(!ReadFirstLine(folder(), firstLine));
    QVERIFY(firstLine.empty());
    WriteBytes(RecordFilePath(folder()), "\r\n001 site\r\n001 mix\r\n");
    QVERIFY(!ReadFirstLine(folder(), firstLine));
    // The file has further lines here, yet the result is empty: the function gives the line that
    // is physically first and does not look for the first one with text. A caller that takes an
    // empty result as "no records" gets that answer for this file too.
    QVERIFY(firstLine.empty());
    WriteBytes(RecordFilePath(folder()), "001 site\r\n");
    QVERIFY(!ReadFirstLine(folder(), firstLine));
    QCOMPARE(firstLine, std::string("001 site"));
    fs::remove(RecordFilePath(folder()));
    // A missing file is a problem and not an empty first line, so callers can tell a lost file
    // from one without records.
    QVERIFY(ReadFirstLine(folder(), firstLine));
}

void TestRecordFile::appendedRecordsRoundTripAcrossAllSerials() {
    PPData1 data;
    QVERIFY(!EnsureDataFolder(folder()));
    QVERIFY(!ReadRecordLines(folder(), data.RecordLineTable));
    QCOMPARE(NextSerial(data.RecordLineTable), 1);

    struct Plain {
        std::string website, login, password;
    };
    std::vector<Plain> typed;
    for (int serial = 1; serial <= kMaxSerial; ++serial) {
        // Runs through the values 1 to 200: serial 199 gives 200 and serial 200 starts again at 1.
        // The check at the end works the numkey out anew with the same formula, so the two places
        // must change together.
        const int numkey = 1 + serial % 200;
        // Every third login and every fourth password consists of digits only, so all four
        // pairings of digit texts and mixed texts come up; serial 12 is the first with both in
        // digits. The website has blanks in it, which must not be taken for the one after the
        // serial.
        Plain plain{"https://site" + std::to_string(serial) + ".example/ with blanks",
                    serial % 3 == 0 ? std::to_string(serial * 7919) : "login_" + std::to_string(serial),
                    serial % 4 == 0 ? std::to_string(serial) : "P@ss" + std::to_string(serial)};
        const RecordLines record = MakeRecord(serial, plain.website, plain.login, plain.password, numkey, data.random);
        QVERIFY(!AppendRecord(folder(), record));
        typed.push_back(plain);
        // One look at the raw bytes while the file still holds a single record is enough to fix
        // the format: four lines, each ended by CR LF. The later checks work on split lines, where
        // the kind of line end no longer shows.
        if (serial == 1) {
            const std::string bytes = ReadBytes(RecordFilePath(folder()));
            QCOMPARE(std::count(bytes.begin(), bytes.end(), '\n'), 4L);
            QCOMPARE(std::count(bytes.begin(), bytes.end(), '\r'), 4L);
            QVERIFY(bytes.ends_with("\r\n"));
            QCOMPARE(bytes.substr(0, 4), std::string("001 "));
        }
    }
    QVERIFY(!ReadRecordLines(folder(), data.RecordLineTable));
    QCOMPARE(data.RecordLineTable.size(), std::size_t(4 * kMaxSerial));
    // The file is now full, and the next serial is 1000, one more than the largest that may be
    // stored.
    QCOMPARE(NextSerial(data.RecordLineTable), 1000);
    const std::vector<StoredRecord> records = GroupRecords(data.RecordLineTable);
    QCOMPARE(records.size(), std::size_t(kMaxSerial));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const int serial = int(i) + 1;
        QCOMPARE(records[i].serial, serial);
        QCOMPARE(data.RecordLineTable[4 * i].substr(0, 4), FormatSerial(serial) + " ");
        QCOMPARE(records[i].website, typed[i].website);
        const PlainFields back = DecipherRecordFields(serial, 1 + serial % 200, records[i].loginText, records[i].passwordText);
        QCOMPARE(back.login, typed[i].login);
        QCOMPARE(back.password, typed[i].password);
    }
    KVX_COMPARE_MODE(RecordFilePath(folder()), 0600U);
}

// Each of the four records breaks one rule or more about serials and lines. They all go to the
// same file, so the one comparison of bytes at the end covers every refusal.
void TestRecordFile::appendRefusesSerialsOutsideTheFile() {
    const std::string before = MakeFile(1);
    QVERIFY(!before.empty());
    RecordLines serial1000 = MakeRecord(999, "x", "a", "b", 5, random_);
    // Serial and lines are changed together, so the lines do agree with the serial and only its
    // size is left as a reason to refuse. Replacing the three characters "999" with "1000" gives
    // the lead "1000 ".
    serial1000.serial = 1000;
    for (std::string& line : serial1000.lines) line.replace(0, 3, "1000");
    QVERIFY(AppendRecord(folder(), serial1000));

    RecordLines serial0 = MakeRecord(1, "x", "a", "b", 5, random_);
    serial0.serial = 0;
    QVERIFY(AppendRecord(folder(), serial0));

    RecordLines wrongLead = MakeRecord(2, "x", "a", "b", 5, random_);
    // Only the third of the four lines disagrees with the serial, so a check of the first line
    // alone would let this record through and leave the file with lines that no longer form one.
    wrongLead.lines[2].replace(0, 3, "003");
    QVERIFY(AppendRecord(folder(), wrongLead));

    // The website carries a line break, which would end its line early and put "003 injected" into
    // the file as a line of its own. A record has to be exactly four lines, so the append must
    // look inside each line and not only at its lead.
    RecordLines lineBreak = MakeRecord(2, "x\r\n003 injected", "a", "b", 5, random_);
    QVERIFY(AppendRecord(folder(), lineBreak));
    QCOMPARE(ReadBytes(RecordFilePath(folder())), before);
}

void TestRecordFile::failedAppendLeavesTheFileAsItWas_data() {
    QTest::addColumn<int>("step");
    QTest::newRow("write fails part-way") << int(FailingOps::Step::Write);
    QTest::newRow("flush fails") << int(FailingOps::Step::Sync);
}

void TestRecordFile::failedAppendLeavesTheFileAsItWas() {
    QFETCH(int, step);
    const auto failingStep = static_cast<FailingOps::Step>(step);
    const std::string before = MakeFile(3);
    QVERIFY(!before.empty());
    const FileStatus status = AppendRecord(folder(), MakeRecord(4, "new.example", "me", "pw", 9, random_), FailingOps(failingStep));
    QVERIFY(status);
    // The reason is the plain system text and nothing more. When the append cannot undo its write
    // it adds a sentence, as failedCutBackSaysTheRecordMayBeInTheFile shows, so the exact
    // comparison also proves that the write was undone.
    QCOMPARE(status->reason, std::string(std::strerror(ErrnoOf(failingStep))));
    QVERIFY(status->step.find(PathText(RecordFilePath(folder()))) != std::string::npos);
    QCOMPARE(ReadBytes(RecordFilePath(folder())), before);
    // The next append goes where the failed one would have.
    QVERIFY(!AppendRecord(folder(), MakeRecord(4, "new.example", "me", "pw", 9, random_)));
    std::vector<std::string> table;
    QVERIFY(!ReadRecordLines(folder(), table));
    // Four whole records prove that nothing of the failed attempt was left in between; a remainder
    // would have made stray lines or joined with the new record's first line.
    QCOMPARE(GroupRecords(table).size(), std::size_t(4));
}

void TestRecordFile::appendToFileWithoutLastLineEnd() {
    QVERIFY(!EnsureDataFolder(folder()));
    const RecordLines first = MakeRecord(1, "a.example", "me", "pw", 9, random_);
    // Written with lone LF and without a line end after the password line. The append has to add
    // the missing line end first, or the new record's "002 b.example" would run on from the
    // password text of record 1 and both records would be lost.
    WriteBytes(RecordFilePath(folder()), first.lines[0] + "\n" + first.lines[1] + "\n" + first.lines[2] + "\n" + first.lines[3]);
    QVERIFY(!AppendRecord(folder(), MakeRecord(2, "b.example", "you", "pw2", 9, random_)));
    std::vector<std::string> table;
    QVERIFY(!ReadRecordLines(folder(), table));
    const std::vector<StoredRecord> records = GroupRecords(table);
    QCOMPARE(records.size(), std::size_t(2));
    // The password text must be just what was written, with neither a character of the next record
    // nor a part of the added line end in it.
    QCOMPARE(records[0].passwordText, first.lines[3].substr(4));
    QCOMPARE(records[1].website, std::string("b.example"));
    QCOMPARE(DecipherRecordFields(2, 9, records[1].loginText, records[1].passwordText).password, std::string("pw2"));
}

void TestRecordFile::appendToMissingFileFails() {
    QVERIFY(!EnsureDataFolder(folder()));
    // Takes away the file that EnsureDataFolder() has just made. The append must report this and
    // must not create a new file, since a fresh one would hide from the user that the old records
    // are gone.
    fs::remove(RecordFilePath(folder()));
    const FileStatus status = AppendRecord(folder(), MakeRecord(1, "a", "b", "c", 9, random_));
    QVERIFY(status);
    QCOMPARE(status->reason, std::string(std::strerror(ENOENT)));
    QVERIFY(!fs::exists(RecordFilePath(folder())));
}

// The first and the last record have no neighbours on one side, where copying the lines before or
// after has nothing to do.
void TestRecordFile::rewriteReplacesOnlyTheAmendedRecord_data() {
    QTest::addColumn<int>("amended");
    QTest::newRow("first") << 1;
    QTest::newRow("middle") << 3;
    QTest::newRow("last") << 5;
}

void TestRecordFile::rewriteReplacesOnlyTheAmendedRecord() {
    QFETCH(int, amended);
    const std::string before = MakeFile(5);
    const std::vector<std::string> oldLines = SplitRecordLines(before);
    const RecordLines replacement = MakeRecord(amended, "changed.example", "new-login", "new-pass", 9, random_);
    const RewriteResult result = RewriteRecordFile(folder(), replacement);
    QCOMPARE(OutcomeName(result.outcome), "done");
    QVERIFY(!result.problem);

    const std::string after = ReadBytes(RecordFilePath(folder()));
    const std::vector<std::string> newLines = SplitRecordLines(after);
    QCOMPARE(newLines.size(), oldLines.size());
    for (std::size_t i = 0; i < newLines.size(); ++i) {
        if (int(i / 4) + 1 == amended)
            QCOMPARE(newLines[i], replacement.lines[i % 4]);
        else
            QCOMPARE(newLines[i], oldLines[i]);
    }
    QVERIFY(after.ends_with("\r\n"));
    // Splitting drops empty lines, so an extra line end would not show in the lists. Counting LF
    // bytes against the number of lines rules that out.
    QCOMPARE(std::count(after.begin(), after.end(), '\n'), long(newLines.size()));
    QVERIFY(!fs::exists(TempFilePath(folder())));
    KVX_COMPARE_MODE(RecordFilePath(folder()), 0600U);
    const StoredRecord record = GroupRecords(newLines)[std::size_t(amended - 1)];
    QCOMPARE(record.website, std::string("changed.example"));
    const PlainFields back = DecipherRecordFields(amended, 9, record.loginText, record.passwordText);
    QCOMPARE(back.login, std::string("new-login"));
    QCOMPARE(back.password, std::string("new-pass"));
}

void TestRecordFile::rewriteAlwaysCopiesTheLinesAfter() {
    // Outside the usual numbering: a gap, an empty line, a stray line. Amending
    // record 2 of three must keep everything after it.
    QVERIFY(!EnsureDataFolder(folder()));
    // The serials run 1, 2, 7, so neither the position of a record nor the number of lines gives
    // its serial. Each record is kept as built, since the expected table is put together from the
    // same objects.
    const RecordLines one = MakeRecord(1, "one", "a", "b", 9, random_);
    const RecordLines two = MakeRecord(2, "two", "a", "b", 9, random_);
    const RecordLines seven = MakeRecord(7, "seven", "a", "b", 9, random_);
    std::string bytes;
    for (const RecordLines* record : {&one, &two, &seven})
        for (const std::string& line : record->lines) bytes += line + "\r\n";
    // Adds an empty line and then a lone line that opens like record 999. One line is no record,
    // so it is stray, and the amendment has to carry it over unchanged.
    bytes += "\r\n999 stray line\r\n";
    WriteBytes(RecordFilePath(folder()), bytes);

    const RecordLines newTwo = MakeRecord(2, "two-new", "c", "d", 9, random_);
    QCOMPARE(OutcomeName(RewriteRecordFile(folder(), newTwo).outcome), "done");
    std::vector<std::string> expected;
    for (const RecordLines* record : {&one, &newTwo, &seven}) expected.insert(expected.end(), record->lines.begin(), record->lines.end());
    // The empty line is missing from the expected table because ReadRecordLines() leaves empty
    // lines out; the stray line is the last entry.
    expected.push_back("999 stray line");
    std::vector<std::string> table;
    QVERIFY(!ReadRecordLines(folder(), table));
    QCOMPARE(table, expected);
}

void TestRecordFile::rewriteReplacesStaleTemporaryFile() {
    const std::string before = MakeFile(2);
    // The left-over text opens with valid serials, so if the new contents were appended to this
    // file, or written over it without cutting it, some of it could end up in the record file and
    // look like records.
    WriteBytes(TempFilePath(folder()), "001 leftover of a failed amendment\r\n002 more\r\n");
    QCOMPARE(OutcomeName(RewriteRecordFile(folder(), MakeRecord(2, "fresh", "x", "y", 9, random_)).outcome), "done");
    const std::string after = ReadBytes(RecordFilePath(folder()));
    QVERIFY(after.find("leftover") == std::string::npos);
    QCOMPARE(SplitRecordLines(after).size(), std::size_t(8));
    QCOMPARE(after.substr(0, before.size() / 2), before.substr(0, before.size() / 2));
    QVERIFY(!fs::exists(TempFilePath(folder())));
}

void TestRecordFile::failedRewriteLeavesTheFileAsItWas_data() {
    QTest::addColumn<int>("step");
    QTest::newRow("write fails part-way") << int(FailingOps::Step::Write);
    QTest::newRow("flush fails") << int(FailingOps::Step::Sync);
    QTest::newRow("rename fails") << int(FailingOps::Step::Rename);
    // All of these faults come before the new file has taken the record file's name, and so they
    // count as failures. A folder flush that fails after the rename is only a warning and has its
    // own test.
    QTest::newRow("flushing the folder before the rename fails") << int(FailingOps::Step::SyncFolder);
}

void TestRecordFile::failedRewriteLeavesTheFileAsItWas() {
    QFETCH(int, step);
    const auto failingStep = static_cast<FailingOps::Step>(step);
    const std::string before = MakeFile(4);
    const RewriteResult result =
        RewriteRecordFile(folder(), MakeRecord(2, "z", "x", "y", 9, random_), FailingOps(failingStep));
    QCOMPARE(OutcomeName(result.outcome), "failed");
    QVERIFY(result.problem);
    QCOMPARE(result.problem->reason, std::string(std::strerror(ErrnoOf(failingStep))));
    QCOMPARE(ReadBytes(RecordFilePath(folder())), before);
    // A failed amendment must also clean up after itself; the temporary file holds a copy of the
    // records and would otherwise stay in the folder.
    QVERIFY(!fs::exists(TempFilePath(folder())));
}

// Another program holds QRDB.bak while an amendment finishes: the record is
// amended, the file before it is kept as QRDtemp.bak (the warning says where),
// and while QRDB.bak stays held neither a start nor the next amendment
// deletes or replaces anything. Once it is let go, the next start gives the
// kept file its place.
void TestRecordFile::heldBackupIsKeptUntilItCanTakeItsPlace() {
    // Three files are followed here: the live file, QRDB.bak with the state before the first
    // amendment, and QRDtemp.bak with the state before the second. No contents may be lost while
    // the backup's name cannot be taken.
    const fs::path file = RecordFilePath(folder());
    const fs::path pending = PendingBackupFilePath(folder());
    MakeFile(3);
    // A first amendment without trouble gives the folder a real backup. Its bytes are remembered
    // as "older", so the later checks can tell whether the backup was left alone.
    QVERIFY(!RewriteRecordFile(folder(), MakeRecord(1, "earlier", "l", "p", 9, random_)).problem);
    const std::string older = ReadBytes(BackupFilePath(folder()));
    const std::string before = ReadBytes(file);
    const BackupHeld held;
    const RecordLines record = MakeRecord(2, "amended", "l", "p", 9, random_);
    const RewriteResult result = RewriteRecordFile(folder(), record, held);
    QCOMPARE(OutcomeName(result.outcome), "done with a warning");
    const std::string amended = ReadBytes(file);
    QCOMPARE(amended, CopyByPrefix(before, record));
    QCOMPARE(ReadBytes(BackupFilePath(folder())), older);
    QCOMPARE(ReadBytes(pending), before);
    QVERIFY2(Contains(Problem(result), NativeText(pending)), Problem(result).c_str());
    QVERIFY2(Contains(Problem(result), "next start"), Problem(result).c_str());

    // A start while the backup is still held must report the kept file and leave it. The amendment
    // after it must fail, because it would need the name QRDtemp.bak for itself and would destroy
    // the only copy of the file before.
    const FileStatus atStart = FinishInterruptedAmendment(folder(), held);
    QVERIFY(atStart);
    QVERIFY2(Contains(atStart->Describe(), NativeText(pending)), atStart->Describe().c_str());
    const RewriteResult next = RewriteRecordFile(folder(), MakeRecord(3, "next", "l", "p", 9, random_), held);
    QCOMPARE(OutcomeName(next.outcome), "failed");
    QVERIFY2(Contains(Problem(next), NativeText(pending)), Problem(next).c_str());
    QCOMPARE(ReadBytes(file), amended);
    QCOMPARE(ReadBytes(pending), before);
    QCOMPARE(ReadBytes(BackupFilePath(folder())), older);

    // Without the held backup the same call succeeds: the kept file moves onto QRDB.bak, the older
    // backup goes, and the working name is free again.
    QVERIFY(!FinishInterruptedAmendment(folder()));
    QCOMPARE(ReadBytes(BackupFilePath(folder())), before);
    QVERIFY(!fs::exists(pending));
    CheckLaterRunsAreSound();
}

// The program is stopped (a kill, a power cut) right after any step of an
// amendment, and the next start is stopped too right after any step of its
// own clean-up; the start after that leaves QRDB.bak as the file before the
// last amendment that took effect, on a file of its own, and no temporary
// name. Step 0 of the clean-up: it was not stopped.
void TestRecordFile::startFinishesAStoppedAmendment_data() {
    // With 0600 the live file and its backup can be the same file under two names for part of the
    // amendment, and with 0644 they never are, so the two modes take different steps and leave
    // different remains when stopped.
    QTest::addColumn<int>("mode");  // of the record file: owner-only is kept by a link, else by a copy
    QTest::addColumn<bool>("linked");  // QRDB.txt is a link to records.txt in another folder
    QTest::newRow("backup by link") << 0600 << false;
    QTest::newRow("backup by copy") << 0644 << false;
    QTest::newRow("record file linked into another folder") << 0600 << true;
}

// The outer loop stops the amendment one step later each time and ends with the first run that
// finishes. For each stop the inner loop tries the clean-up unstopped, as step 0, and then stopped
// after its step 1, 2 and so on until it too runs to its end. Both loops find their own length, so
// an extra step in the code under test is covered without a change here.
void TestRecordFile::startFinishesAStoppedAmendment() {
    if (!kvx::testing::CanRunInChild()) QSKIP("no child process to stop on this system");
    QFETCH(int, mode);
    QFETCH(bool, linked);
    if (linked && !kvx::testing::HasSymbolicLinks()) QSKIP("no symbolic links here");
    const fs::path file = RecordFilePath(folder());
    const fs::path backup = BackupFilePath(folder());
    const fs::path synced = fs::path(dir_->path().toStdU16String()) / "synced";
    const fs::path newFileThere = synced / (std::string("records.txt") + kForeignTempSuffix);
    int step = 1;
    for (bool stopped = true; stopped; ++step) {
        for (int cleanUpStep = 0;; ++cleanUpStep) {
            // Starts from nothing on every pass, because a run that was stopped leaves its working
            // files behind, and these would change what the next pass does.
            fs::remove_all(folder());
            fs::remove_all(synced);
            MakeFile(4);
            // Moves the finished file into the other folder and puts a link in its place. Reads,
            // permissions and amendments made through the old path then reach the moved file.
            if (linked) {
                fs::create_directories(synced);
                fs::rename(file, synced / "records.txt");
                fs::create_symlink(synced / "records.txt", file);
            }
            // Two states are recorded: "older" before the first amendment, which is what QRDB.bak
            // holds from then on, and "old" just before the amendment that will be stopped. The
            // backup must end up as one of the two, depending on whether the second amendment took
            // effect.
            const std::string older = ReadBytes(file);
            QVERIFY(!RewriteRecordFile(folder(), MakeRecord(3, "earlier", "l", "p", 9, random_)).problem);
            fs::permissions(file, fs::perms(mode));
            const std::string old = ReadBytes(file);
            const RecordLines record = MakeRecord(2, "amended", "l", "p", 9, random_);

            // The result is thrown away because the work runs in a child process, and what it
            // stores in memory ends with the child. Only the state of the disk can be judged.
            stopped = RunToStep(step, StepOps::Then::Stop,
                                [&](const FileOps& ops) { (void)RewriteRecordFile(folder(), record, ops); });
            // Step 0 does not run a child at all, thanks to the short circuit, so the clean-up on
            // the next line is then the first one. Otherwise that clean-up finds what a stopped
            // clean-up left.
            const bool cleanUpStopped =
                cleanUpStep > 0 && RunToStep(cleanUpStep, StepOps::Then::Stop, [&](const FileOps& ops) {
                    (void)FinishInterruptedAmendment(folder(), ops);
                });
            const FileStatus finished = FinishInterruptedAmendment(folder());

            const QByteArray where =
                "stopped after step " + QByteArray::number(step) + ", clean-up after step " + QByteArray::number(cleanUpStep);
            QVERIFY2(!finished, where + ": " + QByteArray::fromStdString(finished ? finished->Describe() : ""));
            const std::string now = ReadBytes(file);
            QVERIFY2(now == old || now == CopyByPrefix(old, record), where);
            // The backup has to match the live file: if the amendment did not take effect the
            // earlier backup must still be there, and if it did, the backup is the file it
            // replaced. A mixture would offer the user the wrong state to go back to.
            QVERIFY2(ReadBytes(backup) == (now == old ? older : old), where);
            QVERIFY2(!fs::exists(TempFilePath(folder())), where);
            QVERIFY2(!fs::exists(newFileThere), where);
            QVERIFY2(!fs::exists(PendingBackupFilePath(folder())), where);
            // Contents alone would not show that both names lead to one file. If they did, the
            // next append, which writes in place, would change the backup as well.
            QVERIFY2(!fs::equivalent(file, backup), where);
            QVERIFY2(fs::is_symlink(file) == linked, where);
            // A finished amendment needs no passes over the clean-up, and for a stopped one the
            // passes end when the clean-up finishes by itself.
            if (!stopped || (cleanUpStep > 0 && !cleanUpStopped)) break;
        }
    }
    // With an amendment of N steps, the run for step N + 1 is the first to finish, and the loop
    // still adds one before it ends, so step is N + 2 here. The check guards against a fault that
    // never comes into play, which would let the loops end at once and pass.
    QVERIFY2(step > 8, "the amendment took fewer steps than it has");
}

// Every path a message names is written with the system's own separators,
// whatever separators the folder was given with (Qt hands out '/' on Windows).
void TestRecordFile::messagesShowNativePaths_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("reading a missing record file") << "read";
    QTest::newRow("storing into a missing record file") << "store";
    QTest::newRow("amending a missing record file") << "amend";
    QTest::newRow("a file where the data folder belongs") << "folder";
    QTest::newRow("a folder where the lock file belongs") << "lock";
}

void TestRecordFile::messagesShowNativePaths() {
    QFETCH(QString, what);
    // Built as text with a '/', so on Windows the folder reaches the code under test with the
    // separators it must not show.
    const fs::path given = fs::path(dir_->path().toStdU16String() + u"/KVX");  // '/' throughout
    fs::path named = RecordFilePath(given);
    std::string message;
    // This case needs a file in the folder's place, so the folder is not created. In the others
    // CreateDataFolder() makes the folder without a record file, which gives the reading, storing
    // and amending cases their missing file.
    if (what == "folder") {
        WriteBytes(given, "in the way");
        named = given;
        message = EnsureDataFolder(given)->Describe();
    } else {
        QVERIFY(!CreateDataFolder(given));
        std::vector<std::string> table;
        if (what == "read") message = ReadRecordLines(given, table)->Describe();
        if (what == "store") message = AppendRecord(given, NewRecord(1))->Describe();
        if (what == "amend") message = RewriteRecordFile(given, NewRecord(1)).problem->Describe();
        if (what == "lock") {
            // The path expected in the message changes to the lock file, and a folder made there
            // is what the lock cannot use.
            named = given / "KVX.lock";
            fs::create_directory(named);
            FolderLock lock;
            FileStatus problem;
            QCOMPARE(int(lock.Take(named, problem)), int(FolderLock::Outcome::Failed));
            message = problem->Describe();
        }
    }
    QVERIFY2(Contains(message, NativeText(named)), message.c_str());
    // The check for a remaining '/' makes sense only where the system's separator is the
    // backslash; elsewhere the right path is full of them.
    if (QDir::separator() == '\\') QVERIFY2(!Contains(message, "/"), message.c_str());
}

// A record file that is no file is named as what it is, and a FIFO never
// holds the program waiting for a writer.
void TestRecordFile::recordFileThatIsNoFileIsNamed_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("words");
    QTest::newRow("a folder") << "folder" << "it is a folder, not a file";
    QTest::newRow("a FIFO") << "fifo" << "it is a FIFO (a named pipe), not a file";
    QTest::newRow("a link that leads nowhere") << "dangling link" << "which does not exist";
    QTest::newRow("a link to a folder") << "link to a folder" << "it is a link to a folder, not a file";
}

void TestRecordFile::recordFileThatIsNoFileIsNamed() {
    QFETCH(QString, shape);
    QFETCH(QString, words);
    QVERIFY(!CreateDataFolder(folder()));
    const fs::path file = RecordFilePath(folder());
    if (shape.contains("link") && !kvx::testing::HasSymbolicLinks()) QSKIP("no symbolic links here");
    if (shape == "folder") fs::create_directory(file);
    if (shape == "fifo" && !kvx::testing::MakeFifo(file)) QSKIP("no FIFOs on this system");
    if (shape == "dangling link") fs::create_symlink(folder() / "gone.txt", file);
    // The link leads to the directory above the data folder, which surely exists, so the message
    // must come from the kind of the target and not from a missing one.
    if (shape == "link to a folder") fs::create_symlink(folder().parent_path(), file);
    // Returns without a problem although the thing there is of no use: EnsureDataFolder() asks
    // only whether the name is taken. Naming the trouble is left to the read, the store and the
    // amendment that follow.
    QVERIFY(!EnsureDataFolder(folder()));  // something is there already: nothing is made
    std::vector<std::string> table;
    const FileStatus read = ReadRecordLines(folder(), table);
    QVERIFY(read);
    QVERIFY2(Contains(read->Describe(), words), read->Describe().c_str());
    const FileStatus stored = AppendRecord(folder(), NewRecord(1));
    QVERIFY(stored);
    QVERIFY2(Contains(stored->Describe(), words), stored->Describe().c_str());
    const RewriteResult amended = RewriteRecordFile(folder(), NewRecord(1));
    QCOMPARE(OutcomeName(amended.outcome), "failed");
    // Opening the dangling link with leave to create would have made its target, so this shows
    // that neither the store nor the amendment did that.
    QVERIFY(!fs::exists(folder() / "gone.txt"));
}

// An editor or a virus scanner may hold a file open without sharing it
// (Windows). Whatever file of the folder it holds, storing and amending
// either fail, naming the file and the system's reason, or amend the record
// and keep the earlier backup; nothing is lost, and once the other program
// lets go the next try succeeds.
void TestRecordFile::fileHeldByAnotherProgramLosesNothing_data() {
    // A held record file stops both kinds of work. A held backup does not matter to a store, which
    // never touches it, and costs an amendment only a warning, as the new file is in place by
    // then. A left-over working file that is held stops the amendment before it changes anything.
    QTest::addColumn<QString>("held");
    QTest::addColumn<bool>("amending");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("QRDB.txt, storing") << QString(kRecordFileName) << false << "failed";
    QTest::newRow("QRDB.txt, amending") << QString(kRecordFileName) << true << "failed";
    QTest::newRow("QRDB.bak, amending") << QString(kBackupFileName) << true << "done with a warning";
    QTest::newRow("QRDB.bak, storing") << QString(kBackupFileName) << false << "done";
    QTest::newRow("QRDtemp.txt left over, amending") << QString(kTempFileName) << true << "failed";
    QTest::newRow("QRDtemp.bak left over, amending") << QString(kPendingBackupFileName) << true << "failed";
}

void TestRecordFile::fileHeldByAnotherProgramLosesNothing() {
    if (!kvx::testing::FilesCanBeHeldOpen()) QSKIP("no program can hold a file against others on this system");
    QFETCH(QString, held);
    QFETCH(bool, amending);
    QFETCH(QString, outcome);
    MakeFile(3);
    QCOMPARE(OutcomeName(RewriteRecordFile(folder(), MakeRecord(1, "earlier", "l", "p", 9, random_)).outcome), "done");
    const std::string before = ReadBytes(RecordFilePath(folder()));
    const std::string backupBefore = ReadBytes(BackupFilePath(folder()));
    const fs::path heldFile = folder() / held.toStdU16String();
    // The record file and the backup exist by now. The two working names do not, so a plain file
    // is put there to be held.
    if (!fs::exists(heldFile)) WriteBytes(heldFile, "left over by a run that was stopped\r\n");
    const RecordLines stored = MakeRecord(4, "new.example", "me", "pw", 9, random_);
    const RecordLines amended = MakeRecord(2, "changed.example", "me", "pw", 9, random_);

    std::string result;
    FileStatus problem;
    {
        // Held until the end of this block. Outcome and problem are copied to variables outside
        // it, because the checks read the files and could not open the held one before it is let
        // go.
        const kvx::testing::FileHeldOpen other(heldFile);
        QVERIFY(other.Held());
        if (amending) {
            const RewriteResult rewrite = RewriteRecordFile(folder(), amended);
            result = OutcomeName(rewrite.outcome);
            problem = rewrite.problem;
        } else {
            problem = AppendRecord(folder(), stored);
            result = problem ? "failed" : "done";
        }
    }
    QCOMPARE(QString::fromStdString(result), outcome);
    // Covers the failures and the warning alike: in both the text must be the system's own reason,
    // and the step must name the very file that is held.
    if (outcome != "done") {
        QVERIFY(problem);
        QVERIFY2(problem->reason == kvx::testing::HeldFileText(), problem->reason.c_str());
        QVERIFY2(Contains(problem->step, held), problem->step.c_str());
    }
    const std::string after = ReadBytes(RecordFilePath(folder()));
    if (outcome == "failed")
        QCOMPARE(after, before);
    else if (amending)
        QCOMPARE(after, CopyByPrefix(before, amended));
    else
        QCOMPARE(after, before + stored.lines[0] + "\r\n" + stored.lines[1] + "\r\n" + stored.lines[2] + "\r\n" +
                            stored.lines[3] + "\r\n");
    // The earlier backup is whole.
    QCOMPARE(ReadBytes(BackupFilePath(folder())), backupBefore);
    // The file before this amendment is kept under the name the box gives,
    // and takes its place at the next start.
    if (amending && held == kBackupFileName) {
        QCOMPARE(ReadBytes(PendingBackupFilePath(folder())), before);
        QVERIFY2(Contains(problem->Describe(), NativeText(PendingBackupFilePath(folder()))), problem->Describe().c_str());
        // The other program has let go by now, so the start moves the kept file onto QRDB.bak, and
        // the retry below begins from a folder without left-overs.
        QVERIFY(!FinishInterruptedAmendment(folder()));
        QCOMPARE(ReadBytes(BackupFilePath(folder())), before);
    }

    // Once the other program lets go, the same step goes through.
    const std::string beforeRetry = ReadBytes(RecordFilePath(folder()));
    if (amending) {
        QCOMPARE(OutcomeName(RewriteRecordFile(folder(), amended).outcome), "done");
        QCOMPARE(ReadBytes(BackupFilePath(folder())), beforeRetry);
    } else {
        // Serial 5 when the first store went through and so took 4; otherwise 4 is still free. A
        // repeated serial would be refused.
        QVERIFY(!AppendRecord(folder(), MakeRecord(outcome == "done" ? 5 : 4, "new.example", "me", "pw", 9, random_)));
    }
    // Whatever was left over or kept on the way, a finished retry leaves neither working name
    // behind.
    QVERIFY(!fs::exists(TempFilePath(folder())));
    QVERIFY(!fs::exists(PendingBackupFilePath(folder())));
}

void TestRecordFile::rewriteRefusesUnknownSerialAndMissingFile() {
    const std::string before = MakeFile(3);
    const RewriteResult unknown = RewriteRecordFile(folder(), MakeRecord(4, "z", "x", "y", 9, random_));
    QCOMPARE(OutcomeName(unknown.outcome), "failed");
    // The message names the serial that was asked for, in the three-digit form the user sees in
    // the file.
    QVERIFY(Contains(Problem(unknown), "004"));
    QCOMPARE(ReadBytes(RecordFilePath(folder())), before);
    fs::remove(RecordFilePath(folder()));
    const RewriteResult missing = RewriteRecordFile(folder(), MakeRecord(2, "z", "x", "y", 9, random_));
    QCOMPARE(OutcomeName(missing.outcome), "failed");
    QCOMPARE(missing.problem->reason, std::string(std::strerror(ENOENT)));
    // As with a store, amending a missing file must not create one, neither under the final name
    // nor under the temporary one.
    QVERIFY(!fs::exists(RecordFilePath(folder())));
    QVERIFY(!fs::exists(TempFilePath(folder())));
}

// On a well-formed file the in-place rewrite writes exactly what the copy by
// serial text writes, and the reader reads exactly what it always read.
void TestRecordFile::rewriteMatchesTheCopyByPrefix_data() {
    QTest::addColumn<int>("records");
    QTest::addColumn<QList<int>>("amended");
    QTest::newRow("1 record") << 1 << QList<int>{1};
    // The chosen serials include the ends of the file and the step from 99 to 100, where the
    // number of padding zeros changes and a mistake in comparing serials as text would show.
    QTest::newRow("500 records") << 500 << QList<int>{1, 99, 100, 250, 500};
    QTest::newRow("999 records") << 999 << QList<int>{1, 500, 998, 999};
}

void TestRecordFile::rewriteMatchesTheCopyByPrefix() {
    QFETCH(int, records);
    QFETCH(QList<int>, amended);
    QVERIFY(!EnsureDataFolder(folder()));
    // The file is written in one go instead of through AppendRecord(), since hundreds of appends
    // would each flush to the disk, and only the format of the result matters here.
    std::string bytes;
    for (int serial = 1; serial <= records; ++serial)
        for (const std::string& line :
             MakeRecord(serial, "site" + std::to_string(serial), "me" + std::to_string(serial), "pw", 7, random_).lines)
            bytes += line + "\r\n";
    WriteBytes(RecordFilePath(folder()), bytes);
    const std::vector<std::string> table = SplitRecordLines(bytes);
    // Compares the reader with the plain every-four-lines reading. Both must give the same serials
    // and contents as long as the file has no stray lines.
    QVERIFY(SameRecords(GroupRecords(table), EveryFourLines(table)));
    QCOMPARE(GroupRecords(table).size(), std::size_t(records));

    // The amendments build on each other: each one starts from the file the one before left, so
    // "before" is read anew every time.
    for (const int serial : amended) {
        const std::string before = ReadBytes(RecordFilePath(folder()));
        const RecordLines record = MakeRecord(serial, "amended.example", "new", "secret", 7, random_);
        const RewriteResult result = RewriteRecordFile(folder(), record);
        QVERIFY2(result.outcome == RewriteResult::Outcome::Done, Problem(result).c_str());
        const std::string after = ReadBytes(RecordFilePath(folder()));
        QVERIFY2(after == CopyByPrefix(before, record), qPrintable(QString("amending %1").arg(serial)));
    }
}

// Hand-edited and damaged files through what the windows call: listing,
// storing (the window's check and the append itself) and amending.
void TestRecordFile::damagedFiles_data() {
    // Each row lists, in this order: the file, the first stray line, the serials shown, the next
    // serial, the file after a store or a part of the refusal, the serial to amend, and the file
    // after that or a part of the refusal. Where a refusal is given, the expected bytes stay empty
    // and are not looked at; the test then expects the file to be unchanged.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("strayLine");      // file line the lists name; 0 for none
    QTest::addColumn<QList<int>>("listed");  // serials of the records the lists show
    QTest::addColumn<int>("next");           // NextSerial, the serial then stored
    QTest::addColumn<QByteArray>("appended");
    QTest::addColumn<QString>("appendRefusal");  // part of the refusal; empty when stored
    QTest::addColumn<int>("amend");
    QTest::addColumn<QByteArray>("amended");
    QTest::addColumn<QString>("amendRefusal");  // part of the refusal; empty when amended

    const QByteArray one = Rec(1, "a"), two = Rec(2, "b"), three = Rec(3, "c");
    // Two lines of four, as after a record that was cut off. Its lines have a valid lead, so only
    // the count tells that this is no record.
    const QByteArray shortThree = "003 w-c\r\n003 m-c\r\n";
    const QByteArray longSite = "001 " + QByteArray(120, 'w') + "\r\n001 m\r\n001 l\r\n001 p\r\n";
    const QByteArray noLastEnd = "002 w-b\r\n002 m-b\r\n002 l-b\r\n002 p-b";
    // Record 1 with an empty line after its first and after its third line, and a lone LF as the
    // end of the third. The record must be found across the gaps, although its lines are not next
    // to each other in the file.
    const QByteArray spreadOne = "001 w-a\r\n\r\n001 m-a\r\n001 l-a\n\n001 p-a\r\n";

    QTest::newRow("well-formed") << one + two << 0 << QList<int>{1, 2} << 3 << one + two + NewBytes(3) << ""
                                 << 1 << NewBytes(1) + two << "";
    QTest::newRow("empty file") << QByteArray() << 0 << QList<int>{} << 1 << NewBytes(1) << "" << 1 << QByteArray()
                                << "no record with that serial";
    QTest::newRow("only empty lines") << QByteArray("\r\n\n") << 0 << QList<int>{} << 1
                                      << QByteArray("\r\n\n") + NewBytes(1) << "" << 1 << QByteArray()
                                      << "no record with that serial";
    QTest::newRow("short last record") << one + two + shortThree << 9 << QList<int>{1, 2} << 3 << QByteArray()
                                       << "at line 9" << 2 << one + NewBytes(2) + shortThree << "";
    // The same two lines with a whole record after them do not stop a store, because the new
    // record then follows a complete one. Only stray lines at the end of the file are a reason to
    // refuse.
    QTest::newRow("short record in the middle") << one + shortThree + Rec(4, "d") << 5 << QList<int>{1, 4} << 5
                                                << one + shortThree + Rec(4, "d") + NewBytes(5) << "" << 4
                                                << one + shortThree + NewBytes(4) << "";
    QTest::newRow("last line not a serial") << one + two + "note\r\n" << 9 << QList<int>{1, 2} << 3 << QByteArray()
                                            << "at line 9" << 1 << NewBytes(1) + two + "note\r\n" << "";
    // Read as a number the last line would be -99 and the next serial -98. It is passed over as
    // stray, so the next serial follows from record 1, and the store is refused because of the
    // line.
    QTest::newRow("negative last line") << one + "-99 x\r\n" << 5 << QList<int>{1} << 2 << QByteArray() << "at line 5"
                                        << 1 << NewBytes(1) + "-99 x\r\n" << "";
    QTest::newRow("record 000") << one + Rec(0, "z") << 5 << QList<int>{1} << 2 << QByteArray() << "at line 5" << 1
                                << NewBytes(1) + Rec(0, "z") << "";
    // With no record to follow, the next serial is 1, but the stray lines at the end still refuse
    // the store. Nothing can be amended either, which is a different refusal.
    QTest::newRow("no record at all") << QByteArray("note\r\n-99 x\r\n") << 1 << QList<int>{} << 1 << QByteArray()
                                      << "at line 1" << 1 << QByteArray() << "no record with that serial";
    QTest::newRow("a serial twice") << one + two + Rec(2, "c") << 0 << QList<int>{1, 2, 2} << 3
                                    << one + two + Rec(2, "c") + NewBytes(3) << "" << 2 << QByteArray()
                                    << "at lines 5 and 9";
    QTest::newRow("the last serial twice") << one + two + Rec(1, "c") << 0 << QList<int>{1, 2, 1} << 2 << QByteArray()
                                           << "already, at line 5" << 1 << QByteArray() << "at lines 1 and 9";
    QTest::newRow("stray lines between records")
        << one + "junk\r\n" + two + "\r\nmore junk\r\n" + three << 5 << QList<int>{1, 2, 3} << 4
        << one + "junk\r\n" + two + "\r\nmore junk\r\n" + three + NewBytes(4) << "" << 2
        << one + "junk\r\n" + NewBytes(2) + "\r\nmore junk\r\n" + three << "";
    QTest::newRow("120-character website") << longSite + two << 0 << QList<int>{1, 2} << 3
                                           << longSite + two + NewBytes(3) << "" << 2 << longSite + NewBytes(2) << "";
    // The four new lines get CR LF while the untouched record keeps its lone CR. Line ends
    // elsewhere in the file are not brought into line with the new ones.
    QTest::newRow("lone CR line ends") << Rec(1, "a", "\r") + Rec(2, "b", "\r") << 0 << QList<int>{1, 2} << 3
                                       << Rec(1, "a", "\r") + Rec(2, "b", "\r") + NewBytes(3) << "" << 1
                                       << NewBytes(1) + Rec(2, "b", "\r") << "";
    QTest::newRow("lone LF line ends and empty lines")
        << Rec(1, "a", "\n") + "\n\n" + Rec(2, "b", "\n") << 0 << QList<int>{1, 2} << 3
        << Rec(1, "a", "\n") + "\n\n" + Rec(2, "b", "\n") + NewBytes(3) << "" << 2
        << Rec(1, "a", "\n") + "\n\n" + NewBytes(2) << "";
    // The empty lines stay where they were between the new lines. The third line's own end changes
    // from LF to CR LF, and the lone LF after it is the empty line, which explains the "\r\n\n" in
    // the expected bytes.
    QTest::newRow("empty lines inside a record") << spreadOne + two << 0 << QList<int>{1, 2} << 3
                                                 << spreadOne + two + NewBytes(3) << "" << 1
                                                 << "001 W\r\n\r\n001 M\r\n001 L\r\n\n001 P\r\n" + two << "";
    // A store first completes the last line with CR LF, and amending the last record gives it the
    // line end it lacked.
    QTest::newRow("no last line end") << one + noLastEnd << 0 << QList<int>{1, 2} << 3
                                      << one + noLastEnd + "\r\n" + NewBytes(3) << "" << 2 << one + NewBytes(2) << "";
    // Amending record 1 leaves the bytes after it alone, so the stray line still has no line end
    // afterwards; the amendment adds one only to its own four lines.
    QTest::newRow("stray line without line end") << one + "note" << 5 << QList<int>{1} << 2 << QByteArray()
                                                 << "at line 5" << 1 << NewBytes(1) + "note" << "";
    // A single record with the serial 999 is enough to make the file full, as the next serial
    // counts on from the last record. Amending it still works, since that needs no new serial.
    QTest::newRow("full") << Rec(999, "z") << 0 << QList<int>{999} << 1000 << QByteArray() << "from 1 to 999" << 999
                          << NewBytes(999) << "";
}

void TestRecordFile::damagedFiles() {
    QFETCH(QByteArray, before);
    QFETCH(int, strayLine);
    QFETCH(QList<int>, listed);
    QFETCH(int, next);
    QFETCH(QByteArray, appended);
    QFETCH(QString, appendRefusal);
    QFETCH(int, amend);
    QFETCH(QByteArray, amended);
    QFETCH(QString, amendRefusal);
    const std::string bytes = ToStd(before);
    const fs::path file = RecordFilePath(folder());
    QVERIFY(!EnsureDataFolder(folder()));
    WriteBytes(file, bytes);

    // Listing, as the windows read the file.
    std::vector<std::string> table;
    std::vector<std::size_t> lineNumbers;
    QVERIFY(!ReadRecordLines(folder(), table, lineNumbers));
    QList<int> serials;
    for (const StoredRecord& record : GroupRecords(table)) serials << record.serial;
    QCOMPARE(serials, listed);
    // With the numbers from the file this gives the line an editor would show, empty lines
    // counted, and not the position in the table.
    QCOMPARE(int(FirstStrayLine(table, lineNumbers)), strayLine);

    // Storing: the window's early check and the append tell the same.
    QCOMPARE(NextSerial(table), next);
    // The check works on the table read above, before anything is written, and the append makes
    // its own decision from the file. Both are called before either is judged, so the two can be
    // compared.
    const FileStatus check = CheckAppendable(table, lineNumbers, next);
    const FileStatus stored = AppendRecord(folder(), NewRecord(next));
    if (appendRefusal.isEmpty()) {
        QVERIFY2(!check, check ? check->Describe().c_str() : "");
        QVERIFY2(!stored, stored ? stored->Describe().c_str() : "");
        QCOMPARE(ReadBytes(file), ToStd(appended));
        std::vector<std::string> grown;
        QVERIFY(!ReadRecordLines(folder(), grown));
        // The stored record must be the last one the reader finds; had it joined with an
        // unfinished line before it, the bytes could be there and the record still be missing from
        // the lists.
        QCOMPARE(GroupRecords(grown).back().serial, next);  // a list finds what was stored
    } else {
        QVERIFY(check && stored);
        // Both texts have to give the same cause and name the serial, so the user reads the same
        // whether the early check or the append itself refuses.
        for (const std::string& refusal : {check->Describe(), stored->Describe()}) {
            QVERIFY2(Contains(refusal, appendRefusal), refusal.c_str());
            QVERIFY2(Contains(refusal, QString::fromStdString(FormatSerial(next))), refusal.c_str());
        }
        QCOMPARE(ReadBytes(file), bytes);
    }

    // Amending.
    WriteBytes(file, bytes);
    // The file was put back to its first state just before, because the store above may have added
    // a record to it.
    const RewriteResult result = RewriteRecordFile(folder(), NewRecord(amend));
    if (amendRefusal.isEmpty()) {
        QCOMPARE(OutcomeName(result.outcome), "done");
        QCOMPARE(ReadBytes(file), ToStd(amended));
        // The backup holds the damaged file byte for byte, junk and odd line ends included, not a
        // tidied form of it.
        QCOMPARE(ReadBytes(BackupFilePath(folder())), bytes);
    } else {
        QCOMPARE(OutcomeName(result.outcome), "failed");
        QVERIFY2(Contains(Problem(result), amendRefusal), Problem(result).c_str());
        QVERIFY2(Contains(Problem(result), QString::fromStdString(FormatSerial(amend))), Problem(result).c_str());
        QCOMPARE(ReadBytes(file), bytes);
    }
    // Holds for amended and refused rows alike: no temporary file stays behind.
    QVERIFY(!fs::exists(TempFilePath(folder())));
}

// Before the rename the old file is kept as the backup, replacing the one
// before; the new record file and the backup are owner-only: as a hard link where it is owner-only already and a
// link can be made, else as a copy.
void TestRecordFile::previousFileIsKept_data() {
    // The columns are the rights of the file before the amendment, whether making a link is made
    // to fail, and whether the backup is then expected to be the old file itself or a copy of it.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("linkFails");
    QTest::addColumn<bool>("hardLink");
    QTest::newRow("owner-only file: a hard link") << 0600 << false << true;
    QTest::newRow("no link possible: a copy") << 0600 << true << false;
    QTest::newRow("file others may read: a copy") << 0644 << false << false;
    QTest::newRow("file anyone may write: a copy") << 0666 << false << false;
}

void TestRecordFile::previousFileIsKept() {
    QFETCH(int, mode);
    QFETCH(bool, linkFails);
    QFETCH(bool, hardLink);
    const fs::path file = RecordFilePath(folder());
    const fs::path backup = BackupFilePath(folder());
    const std::string first = MakeFile(3);
    // 077 picks out the bits for the group and for others: 0644 & 077 is 044, so other users could
    // read the file, while 0600 & 077 is 0. Where such bits do not exist the rows that expect a
    // copy for this reason cannot be set up.
    if ((mode & 077) != 0 && !kvx::testing::HasModeBits()) QSKIP("the record file's access list makes it owner-only here");
    WriteBytes(backup, "an older backup\r\n");
    const FailingOps linkFailing(FailingOps::Step::Link);
    // The cast gives both branches the same type, a reference to the base, so the chosen object is
    // used as it is. The failing object is a variable of its own because the reference must stay
    // valid through the loop.
    const FileOps& ops = linkFails ? static_cast<const FileOps&>(linkFailing) : RealFileOps();

    std::string kept = first;
    // A second name for the file as it was before the amendment. Once the record file's name leads
    // to the new file, this is the only way left to reach the old one and ask whether the backup
    // is that same file or a copy.
    const fs::path old = folder() / "the file before";
    // The first round replaces a backup written by hand. The second replaces the one the program
    // made, which may be a hard link, and expects in it the file the first round produced.
    for (const int serial : {2, 3}) {
        // Set again for each round, because an amendment leaves a file with 0600 whatever the mode
        // was. The old second name must go before the next link, as create_hard_link() fails when
        // the name is taken.
        fs::permissions(file, fs::perms(mode));
        fs::remove(old);
        fs::create_hard_link(file, old);
        const RewriteResult result = RewriteRecordFile(folder(), MakeRecord(serial, "s", "l", "p", 9, random_), ops);
        QVERIFY2(result.outcome == RewriteResult::Outcome::Done, Problem(result).c_str());
        QCOMPARE(ReadBytes(backup), kept);
        KVX_COMPARE_MODE(backup, 0600U);
        // Where the system keeps no access lists (Wine) no file counts as
        // owner-only, so the backup is always a copy there.
        QCOMPARE(fs::equivalent(backup, old), hardLink && kvx::testing::SystemKeepsRights());
        KVX_COMPARE_MODE(file, 0600U);  // the new file is owner-only, whatever the old one allowed
        kept = ReadBytes(file);
    }
}

void TestRecordFile::backupThatCannotBeKeptStopsTheRewrite() {
    const std::string before = MakeFile(2);
    // A folder with something in it stands at the backup's name. No file can be renamed over it
    // and a simple remove fails too, so keeping the backup is impossible whatever the rights of
    // the user.
    fs::create_directories(BackupFilePath(folder()) / "in the way");
    const RewriteResult result = RewriteRecordFile(folder(), MakeRecord(1, "s", "l", "p", 9, random_));
    QCOMPARE(OutcomeName(result.outcome), "failed");
    QVERIFY2(Contains(Problem(result), kBackupFileName), Problem(result).c_str());
    QVERIFY(!result.problem->reason.empty());
    // Without a backup there must be no amendment: the live file is as before, and the new file
    // already written, if any, is gone.
    QCOMPARE(ReadBytes(RecordFilePath(folder())), before);
    QVERIFY(!fs::exists(TempFilePath(folder())));
}

// A record file that is a symbolic link (into a synced folder, say): the file
// it points to is rewritten in its own folder and the link stays a link.
void TestRecordFile::linkedRecordFileStaysALink_data() {
    QTest::addColumn<bool>("linkFails");
    // The second row lets the making of hard links fail, as it would between two file systems, so
    // the backup in the data folder has to be made by copying.
    QTest::newRow("same file system") << false;
    QTest::newRow("another file system") << true;
}

void TestRecordFile::linkedRecordFileStaysALink() {
    QFETCH(bool, linkFails);
    if (!kvx::testing::HasSymbolicLinks()) QSKIP("no symbolic links here");
    const fs::path synced = fs::path(dir_->path().toStdU16String()) / "synced";
    const fs::path target = synced / "records.txt";
    QVERIFY(!EnsureDataFolder(folder()));
    fs::create_directories(synced);
    const std::string one = ToStd(Rec(1, "a"));
    WriteBytes(target, one);
    const fs::path link = RecordFilePath(folder());
    // EnsureDataFolder() has made an empty record file by now, which has to go before a link can
    // take its name.
    fs::remove(link);
    // A relative target is read from the folder the link is in, so this leads from KVX up and into
    // synced. Code that took it from the current directory would look in the wrong place.
    fs::create_symlink("../synced/records.txt", link);

    QVERIFY(!AppendRecord(folder(), NewRecord(2)));  // appending writes through the link
    const std::string before = one + ToStd(NewBytes(2));
    QCOMPARE(ReadBytes(target), before);

    const FailingOps linkFailing(FailingOps::Step::Link);
    const FileOps& ops = linkFails ? static_cast<const FileOps&>(linkFailing) : RealFileOps();
    const RewriteResult result = RewriteRecordFile(folder(), NewRecord(1), ops);
    QVERIFY2(result.outcome == RewriteResult::Outcome::Done, Problem(result).c_str());
    QVERIFY(fs::is_symlink(link));
    // The text of the link itself is compared, so it must be neither replaced by a file nor
    // rewritten with an absolute path.
    QCOMPARE(fs::read_symlink(link), fs::path("../synced/records.txt"));
    QCOMPARE(ReadBytes(target), ToStd(NewBytes(1) + NewBytes(2)));
    // The backup belongs in the data folder even when the records live elsewhere, and it must be a
    // file with the old contents. A second link to the target would show the new contents instead.
    QCOMPARE(ReadBytes(BackupFilePath(folder())), before);
    QVERIFY(!fs::is_symlink(BackupFilePath(folder())));
    QVERIFY(!fs::exists(synced / kTempFileName));
    QVERIFY(!fs::exists(TempFilePath(folder())));
}

// A record file that is, or leads through, a name the program keeps for its
// own files (in any folder, in either case), or that is one of the data
// folder's own files under a second name: a start, a store and an amendment
// touch nothing and say which link and why. Reading it harms nothing.
void TestRecordFile::recordFileSharingAWorkingFileIsRefused_data() {
    // "link", "hard link", "chain": a link to a link to synced/records.txt, or
    // "folder": a link to <named>/records.txt, <named> a link to synced/
    QTest::addColumn<QString>("how");
    // The path is the shared name itself. In the "chain" and "folder" rows it becomes a link on
    // the way to the records; in the others it is the file that holds the records.
    QTest::addColumn<QString>("named");  // the name shared, under the temporary folder; KVX is the data folder
    QTest::newRow("link to QRDtemp.txt in the data folder") << "link" << "KVX/QRDtemp.txt";
    QTest::newRow("link to QRDtemp.txt in another folder") << "link" << "synced/QRDtemp.txt";
    QTest::newRow("link to QRDtemp.bak") << "link" << "KVX/QRDtemp.bak";
    QTest::newRow("link to QRDB.bak, as a restore by link") << "link" << "KVX/QRDB.bak";
    QTest::newRow("link to KVX.lock") << "link" << "KVX/KVX.lock";
    QTest::newRow("link to a QRDB.bak in another folder") << "link" << "synced/QRDB.bak";
    // The name differs from the program's own only in the case of its letters. On a file system
    // that ignores case the two are the same file, so the comparison of names has to ignore case
    // as well.
    QTest::newRow("link to qrdtemp.txt, the name in other letters") << "link" << "synced/qrdtemp.txt";
    QTest::newRow("link through a link named QRDtemp.txt") << "chain" << "KVX/QRDtemp.txt";
    QTest::newRow("link through a link named as an amendment's new file there")
        << "chain" << "synced/records.txt.QRDtemp";
    QTest::newRow("link through a folder link named QRDtemp.bak") << "folder" << "KVX/QRDtemp.bak";
    QTest::newRow("link through a folder link named QRDB.bak") << "folder" << "KVX/QRDB.bak";
    QTest::newRow("second name of QRDB.bak") << "hard link" << "KVX/QRDB.bak";
    QTest::newRow("second name of KVX.lock") << "hard link" << "KVX/KVX.lock";
}

void TestRecordFile::recordFileSharingAWorkingFileIsRefused() {
    QFETCH(QString, how);
    QFETCH(QString, named);
    if (how != "hard link" && !kvx::testing::HasSymbolicLinks()) QSKIP("no symbolic links here");
    const fs::path root = fs::path(dir_->path().toStdU16String());
    QVERIFY(!CreateDataFolder(folder()));
    fs::create_directories(root / "synced");
    const fs::path shared = root / named.toStdU16String();
    const bool throughLink = how == "chain" || how == "folder";
    // The place where the record bytes really are: behind the shared name when that is a link,
    // otherwise the shared file itself. The check that nothing was touched reads this path.
    const fs::path records = throughLink ? root / "synced" / "records.txt" : shared;
    const std::string bytes = ToStd(Rec(1, "a") + Rec(2, "b"));
    WriteBytes(records, bytes);
    const fs::path link = RecordFilePath(folder());
    // In the "folder" case the link gets a relative path such as QRDtemp.bak/records.txt, whose
    // first part becomes a link to synced a little further down. The last name in it is harmless,
    // so the shared name is found only by following each part of the path.
    if (how == "hard link")
        fs::create_hard_link(shared, link);
    else if (how == "folder")
        fs::create_symlink(shared.filename() / "records.txt", link);
    else
        fs::create_symlink(shared, link);
    if (how == "chain") fs::create_symlink(records, shared);
    if (how == "folder") fs::create_directory_symlink(root / "synced", shared);

    const auto refusal = [&](const std::string& text) {
        return Contains(text, NativeText(link) + " cannot be written") && Contains(text, NativeText(shared));
    };
    // A start normally clears working names away. Here that would delete the records themselves,
    // or a link on the way to them, so it has to stop before it removes anything.
    const FileStatus atStart = FinishInterruptedAmendment(folder());
    QVERIFY(atStart);
    QVERIFY2(refusal(atStart->Describe()), atStart->Describe().c_str());
    const FileStatus stored = AppendRecord(folder(), NewRecord(3));
    QVERIFY(stored);
    QVERIFY2(refusal(stored->Describe()), stored->Describe().c_str());
    const RewriteResult amended = RewriteRecordFile(folder(), NewRecord(1));
    QCOMPARE(OutcomeName(amended.outcome), "failed");
    QVERIFY2(refusal(Problem(amended)), Problem(amended).c_str());

    // After three refusals the records are unchanged, and the shared name and the record file are
    // still links, or still plain files, as they were set up.
    QCOMPARE(ReadBytes(records), bytes);
    QCOMPARE(fs::is_symlink(shared), throughLink);
    QCOMPARE(fs::is_symlink(link), how != "hard link");
    std::vector<std::string> table;
    // Reading is not refused: both records come back as 8 lines, so the user can still see the
    // data while the message tells which link to change.
    QVERIFY(!ReadRecordLines(folder(), table));
    QCOMPARE(table.size(), std::size_t(8));
}

// The README invites a link into a synced folder: a start, a store and an
// amendment there remove only what the program made, under a name of its
// own, and leave anyone else's QRDtemp.txt there as it is.
void TestRecordFile::onlyTheProgramsOwnFilesGoBesideALinkedRecordFile() {
    if (!kvx::testing::HasSymbolicLinks()) QSKIP("no symbolic links here");
    const fs::path synced = fs::path(dir_->path().toStdU16String()) / "synced";
    const fs::path target = synced / "records.txt";
    // The same name as the program's own temporary file, but in the folder the link leads to,
    // where the program uses a different name made from the target's: "records.txt" plus a suffix.
    const fs::path othersFile = synced / kTempFileName;
    const fs::path newFileThere = synced / (std::string("records.txt") + kForeignTempSuffix);
    QVERIFY(!CreateDataFolder(folder()));
    fs::create_directories(synced);
    WriteBytes(target, ToStd(Rec(1, "a")));
    fs::create_symlink(target, RecordFilePath(folder()));
    const std::string others = "another program's file\r\n";
    WriteBytes(othersFile, others);
    WriteBytes(newFileThere, "left by an amendment that was stopped\r\n");

    // The start removes the file under the suffixed name, which a stopped amendment would have
    // left, and passes over QRDtemp.txt next to it. Deciding by the plain temporary name in the
    // target's folder would delete a stranger's file.
    QVERIFY(!FinishInterruptedAmendment(folder()));
    QCOMPARE(ReadBytes(othersFile), others);
    QVERIFY(!fs::exists(newFileThere));
    QVERIFY(!AppendRecord(folder(), NewRecord(2)));
    const RewriteResult result = RewriteRecordFile(folder(), NewRecord(1));
    QVERIFY2(result.outcome == RewriteResult::Outcome::Done, Problem(result).c_str());
    QCOMPARE(ReadBytes(target), ToStd(NewBytes(1) + NewBytes(2)));
    QCOMPARE(ReadBytes(othersFile), others);
    // The amendment has used this name again in the meantime and must have renamed its file away,
    // so nothing of the program's is left in the other folder.
    QVERIFY(!fs::exists(newFileThere));
    QVERIFY(!fs::exists(TempFilePath(folder())));
}

// Only a plain file of this user's at a working name is taken for one the
// program made: anything else there is named, and neither removed nor taken
// as the file before an amendment, at the start or at an amendment. Once it
// is moved away, amending works as ever.
void TestRecordFile::onlyAFileOfYoursIsTakenForAWorkingFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("words");
    // Each of the two working names meets each of the four shapes, which makes 8 rows. Both names
    // need the check: one is removed at a start and the other would be taken as a backup.
    for (const char* name : {kPendingBackupFileName, kTempFileName}) {
        QTest::addRow("a folder named %s", name) << name << "folder" << "it is a folder, not a file Korvane Riruz made";
        QTest::addRow("a link named %s to a file elsewhere", name)
            << name << "link" << "it is a link to a file, not a file";
        QTest::addRow("a FIFO named %s", name) << name << "fifo" << "it is a FIFO (a named pipe), not a file";
        QTest::addRow("another user's file named %s", name)
            << name << "foreign" << "it belongs to another user (nobody)";
    }
}

void TestRecordFile::onlyAFileOfYoursIsTakenForAWorkingFile() {
    QFETCH(QString, name);
    QFETCH(QString, shape);
    QFETCH(QString, words);
    MakeFile(3);
    QVERIFY(!RewriteRecordFile(folder(), MakeRecord(1, "earlier", "l", "p", 9, random_)).problem);
    const std::string before = ReadBytes(RecordFilePath(folder()));
    const std::string older = ReadBytes(BackupFilePath(folder()));
    const fs::path inTheWay = folder() / name.toStdU16String();
    const fs::path elsewhere = fs::path(dir_->path().toStdU16String()) / "elsewhere.txt";
    const std::string elsewhereBytes = "a file of the user's elsewhere\r\n";
    if (shape == "folder") fs::create_directory(inTheWay);
    if (shape == "link") {
        if (!kvx::testing::HasSymbolicLinks()) QSKIP("no symbolic links here");
        WriteBytes(elsewhere, elsewhereBytes);
        fs::create_symlink(elsewhere, inTheWay);
    }
    if (shape == "fifo" && !kvx::testing::MakeFifo(inTheWay)) QSKIP("no FIFOs on this system");
    if (shape == "foreign") {
        // The file is empty and ordinary in every way but its owner, so the owner alone must be
        // the reason to leave it.
        WriteBytes(inTheWay, "");
        if (!kvx::testing::GiveToAnotherUser(inTheWay)) QSKIP("no file of another user can be made here");
    }
    // symlink_status() looks at the link itself and not at what it leads to, so a link that was
    // replaced by a copy of its target would show as a change of type afterwards.
    const fs::file_type type = fs::symlink_status(inTheWay).type();
    const auto named = [&](const std::string& text) {
        return Contains(text, NativeText(inTheWay)) && Contains(text, words);
    };

    const FileStatus atStart = FinishInterruptedAmendment(folder());
    QVERIFY(atStart);
    QVERIFY2(named(atStart->Describe()), atStart->Describe().c_str());
    // The amendment needs the name for its own work but may not clear it, so it has to fail and
    // give the same words as the start did.
    const RewriteResult amended = RewriteRecordFile(folder(), MakeRecord(2, "s", "l", "p", 9, random_));
    QCOMPARE(OutcomeName(amended.outcome), "failed");
    QVERIFY2(named(Problem(amended)), Problem(amended).c_str());
    QCOMPARE(fs::symlink_status(inTheWay).type(), type);
    QCOMPARE(ReadBytes(RecordFilePath(folder())), before);
    QCOMPARE(ReadBytes(BackupFilePath(folder())), older);
    // Writing or truncating through the link would have changed the user's file elsewhere without
    // changing the link, which the type check alone cannot see.
    if (shape == "link") QCOMPARE(ReadBytes(elsewhere), elsewhereBytes);

    // Removes only what stands at the name: the empty folder, the FIFO, the file, or the link
    // without its target.
    fs::remove(inTheWay);
    CheckLaterRunsAreSound();
}

// A record file larger than the format allows is refused by every reader and
// writer, saying so, and is never read past the limit; one at the limit is
// read and amended, and no store makes it larger.
void TestRecordFile::recordFilePastTheLimitIsRefused_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("readable");
    QTest::newRow("at the limit") << qint64(kMaxRecordFileBytes) << true;
    QTest::newRow("one byte past the limit") << qint64(kMaxRecordFileBytes) + 1 << false;
    // 200 << 20 is 209,715,200 bytes. The file is sparse, so it takes little room on the disk, but
    // reading it whole would be slow and heavy on memory.
    QTest::newRow("200 MB") << (qint64(200) << 20) << false;
}

void TestRecordFile::recordFilePastTheLimitIsRefused() {
    QFETCH(qint64, size);
    QFETCH(bool, readable);
    QVERIFY(!CreateDataFolder(folder()));
    const fs::path file = RecordFilePath(folder());
    // Record 001's website is a run of NUL bytes (a sparse stretch of the
    // file) that takes the file to its size; record 002 follows.
    const QByteArray first = Rec(1, "a");
    // The first four bytes, "001 ", are written on their own, and "rest" is all that follows the
    // website's NUL bytes. The file is stretched to the size minus rest and rest is added behind,
    // so it comes out at exactly the size of the row.
    const QByteArray rest = first.mid(4) + Rec(2, "b");
    WriteBytes(file, "001 ");
    fs::resize_file(file, std::uintmax_t(size) - std::uintmax_t(rest.size()));
    {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out.write(rest.constData(), rest.size());
    }
    QCOMPARE(fs::file_size(file), std::uintmax_t(size));
    const auto saysTooLarge = [&](const std::string& text) {
        return Contains(text, NativeText(file)) && Contains(text, "larger than 16 MB");
    };

    std::vector<std::string> table;
    const FileStatus read = ReadRecordLines(folder(), table);
    std::string firstLine;
    const FileStatus firstRead = ReadFirstLine(folder(), firstLine);
    QCOMPARE(!read, readable);
    QCOMPARE(!firstRead, readable);
    if (readable) {
        // At the limit both records are found, so neither the NUL bytes nor a first line of many
        // megabytes breaks the splitting.
        QCOMPARE(GroupRecords(table).size(), std::size_t(2));
    } else {
        QVERIFY2(saysTooLarge(read->Describe()), read->Describe().c_str());
        QVERIFY2(saysTooLarge(firstRead->Describe()), firstRead->Describe().c_str());
        // A refused read hands back no lines at all, not those up to the limit, which could be
        // mistaken for the whole file.
        QVERIFY(table.empty());
    }
    // Refused in every row: past the limit the file is not read, and at the limit any added record
    // would take it over. Only "16 MB" is looked for, since the two cases need not use the same
    // words.
    const FileStatus stored = AppendRecord(folder(), NewRecord(3));
    QVERIFY(stored);
    QVERIFY2(Contains(stored->Describe(), "16 MB"), stored->Describe().c_str());
    QCOMPARE(fs::file_size(file), std::uintmax_t(size));
    // At the limit this succeeds because the file does not grow. The new lines, such as "002 W",
    // are two characters shorter than the old "002 w-b", so the file ends up 8 bytes smaller.
    const RewriteResult amended = RewriteRecordFile(folder(), NewRecord(2));
    QCOMPARE(amended.Amended(), readable);
    if (!readable) {
        QVERIFY2(saysTooLarge(Problem(amended)), Problem(amended).c_str());
        QCOMPARE(fs::file_size(file), std::uintmax_t(size));
        QVERIFY(!fs::exists(TempFilePath(folder())));
    }
}

// A file whose size says nothing of what it yields stands for one that
// grows while it is read: here the test's own page map, which claims no
// size at all and reads on over the whole address space. The read stops at
// the limit and says so.
void TestRecordFile::fileThatReadsOnPastItsSizeIsReadOnlyToTheLimit() {
    // Reached through a link at the record file's name. A check of the size beforehand passes, as
    // the file claims to have none, so only a count kept during the read can end it.
    const fs::path endless = "/proc/self/pagemap";
    if (!kvx::testing::HasSymbolicLinks() || !fs::exists(endless)) QSKIP("no file that reads on past its size here");
    QVERIFY(!CreateDataFolder(folder()));
    fs::create_symlink(endless, RecordFilePath(folder()));
    std::vector<std::string> table;
    const FileStatus read = ReadRecordLines(folder(), table);
    QVERIFY(read);
    QVERIFY2(Contains(read->Describe(), "larger than 16 MB"), read->Describe().c_str());
    QVERIFY(table.empty());
}

// The largest file the windows can write, 999 records with the longest
// fields, takes less than a megabyte, as the refusal above says: the limit
// leaves room to spare, and such a file is read and amended as any other.
void TestRecordFile::fullFileOfTheLongestFieldsIsFarBelowTheLimit() {
    QVERIFY(!CreateDataFolder(folder()));
    const std::string website(kMaxWebsiteLength, 'w');
    const std::string login(kMaxLoginLength, 'l');
    const std::string password(kMaxPasswordLength, 'p');
    std::string bytes;
    for (int serial = 1; serial <= kMaxSerial; ++serial)
        for (const std::string& line : MakeRecord(serial, website, login, password, 200, random_).lines)
            bytes += line + "\r\n";
    WriteBytes(RecordFilePath(folder()), bytes);
    qInfo("999 records of the longest fields take %zu bytes", bytes.size());
    // 1 << 20 is 1,048,576 bytes, which leaves about 1,049 bytes for each of the 999 records with
    // its four lines.
    QVERIFY2(bytes.size() < std::size_t(1) << 20, std::to_string(bytes.size()).c_str());
    std::vector<std::string> table;
    QVERIFY(!ReadRecordLines(folder(), table));
    QCOMPARE(table.size(), std::size_t(4 * kMaxSerial));
    // Amends the last record under another numkey with fields of the same length, so the whole
    // file is read and written once at its largest.
    const RewriteResult amended =
        RewriteRecordFile(folder(), MakeRecord(kMaxSerial, website, login, password, 1, random_));
    QVERIFY2(amended.outcome == RewriteResult::Outcome::Done, Problem(amended).c_str());
}

// A record file the user may not write is refused as it is, by appending and
// amending alike. The superuser may write any file, so the mode bits count
// too: a file nobody may write stays unwritten.
void TestRecordFile::readOnlyRecordFileIsRefused_data() {
    QTest::addColumn<bool>("ownedByAnother");
    QTest::newRow("mode 0444") << false;
    QTest::newRow("another user's file") << true;
}

void TestRecordFile::readOnlyRecordFileIsRefused() {
    QFETCH(bool, ownedByAnother);
    const std::string before = MakeFile(2);
    fs::path file = RecordFilePath(folder());
    if (ownedByAnother) {
        // A file of the system's, which no ordinary user may write.
        const fs::path foreign = "/usr/share/common-licenses/GPL-3";
        if (!kvx::testing::HasSymbolicLinks()) QSKIP("no symbolic links to a file of the system's here");
        if (kvx::testing::RunsAsSuperuser()) QSKIP("the superuser may write every file, so no file of another user is read-only");
        // CheckMayWrite() gives no problem when this user may write the file. In that case the
        // file is no use for this test, which must never try its luck on a system file that could
        // really be changed.
        if (!fs::exists(foreign) || !CheckMayWrite(foreign)) QSKIP("no file of another user at hand");
        fs::remove(file);
        fs::create_symlink(foreign, file);
        file = foreign;
    } else {
        // Takes away all three write bits and not only the owner's, so the row also counts for a
        // superuser, whom the mode bits alone would not hold back.
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    const std::string bytes = ReadBytes(file);
    const unsigned mode = ModeOf(file);

    const FileStatus stored = AppendRecord(folder(), MakeRecord(3, "s", "l", "p", 9, random_));
    QVERIFY(stored);
    QCOMPARE(stored->reason, kvx::testing::AccessDeniedText());
    const RewriteResult amended = RewriteRecordFile(folder(), MakeRecord(1, "s", "l", "p", 9, random_));
    QCOMPARE(OutcomeName(amended.outcome), "failed");
    QCOMPARE(amended.problem->reason, kvx::testing::AccessDeniedText());
    QCOMPARE(ReadBytes(file), bytes);
    QCOMPARE(ModeOf(file), mode);
    // No temporary file and no backup: the refusal comes before the first change to the folder. An
    // amendment replaces the file by a rename, which asks for rights on the folder and not on the
    // file, so without an early check it would succeed.
    QVERIFY(!fs::exists(TempFilePath(folder())));
    QVERIFY(!fs::exists(BackupFilePath(folder())));
}

// Once the rename is done the file holds the amended record: a folder that
// cannot be flushed then is a warning, never a failure.
void TestRecordFile::folderFlushFailureAfterRenameIsAWarning() {
    const std::string before = MakeFile(3);
    const RecordLines record = MakeRecord(2, "s", "l", "p", 9, random_);
    const RewriteResult result = RewriteRecordFile(folder(), record, FolderFlushFailsAfterRename());
    QCOMPARE(OutcomeName(result.outcome), "done with a warning");
    // Amended() must be true along with the warning, so that a caller does not tell the user to
    // enter the change again.
    QVERIFY(result.Amended());
    QVERIFY(result.problem);
    QCOMPARE(result.problem->reason, std::string(std::strerror(EIO)));
    // The text has to say both things: that the amendment took place and that a power cut could
    // still undo it.
    QVERIFY2(Contains(result.problem->step, "was amended") && Contains(result.problem->step, "power cut"),
             result.problem->step.c_str());
    QCOMPARE(ReadBytes(RecordFilePath(folder())), CopyByPrefix(before, record));
    QVERIFY(!fs::exists(TempFilePath(folder())));
}

bool TestRecordFile::RunToStep(int step, StepOps::Then then, const std::function<void(const FileOps&)>& work) {
    const StepOps ops(step, then);
    // In this process the work fails at the step and returns as usual, so results written to
    // captured variables can be read afterwards.
    if (then == StepOps::Then::Fail) {
        work(ops);
        return ops.Reached();
    }
    // The work runs in a child that ends on the spot when the step is reached, as a kill would end
    // it. The exit code then tells a stop from an ordinary end, which is 0. What the work stores
    // in variables is lost with the child, so callers look at such results only in the Fail mode.
    const int exitCode = RunInChild([&] { work(ops); });
    // Any other code means that the child crashed or failed in a way the tests did not ask for.
    // This ends the whole run, as its outcome would otherwise be taken for a step that was not
    // reached.
    if (exitCode != 0 && exitCode != StepOps::kStoppedExitCode) qFatal("the child ended with %d", exitCode);
    return exitCode == StepOps::kStoppedExitCode;
}

// Whatever a fault left behind, the next amendment and store work as usual:
// QRDB.bak then holds the file as it was before that amendment, on a file
// of its own, and a store after it leaves QRDB.bak alone.
void TestRecordFile::CheckLaterRunsAreSound() {
    const fs::path file = RecordFilePath(folder());
    const fs::path backup = BackupFilePath(folder());
    const std::string before = ReadBytes(file);
    // Record 1 exists in every file the callers leave behind, so it can be amended without knowing
    // which of the possible states the fault produced.
    const RecordLines record = MakeRecord(1, "later", "l", "p", 9, random_);
    const RewriteResult later = RewriteRecordFile(folder(), record);
    QVERIFY2(later.outcome == RewriteResult::Outcome::Done, Problem(later).c_str());
    const std::string amended = ReadBytes(file);
    QCOMPARE(amended, CopyByPrefix(before, record));
    QCOMPARE(ReadBytes(backup), before);
    std::vector<std::string> table;
    QVERIFY(!ReadRecordLines(folder(), table));
    // The serial comes from the file itself, because a fault during a store may or may not have
    // added a record.
    QVERIFY(!AppendRecord(folder(), MakeRecord(NextSerial(table), "more", "l", "p", 9, random_)));
    QCOMPARE(ReadBytes(backup), before);
    // The store may only add behind the amended contents. Together with the backup check before it
    // and the one on equivalence after it, this shows that writing in place does not reach the
    // backup.
    QVERIFY(ReadBytes(file).starts_with(amended));
    QVERIFY(!fs::equivalent(file, backup));
    QVERIFY(!fs::exists(TempFilePath(folder())));
    QVERIFY(!fs::exists(PendingBackupFilePath(folder())));
}

// A fault at each step of an amendment in turn, failed or stopped there as
// by a kill: QRDB.txt holds the old or the new contents whole, QRDB.bak the
// backup before or the file just replaced, whole, and never the live file.
void TestRecordFile::amendmentSurvivesAFaultAtEveryStep_data() {
    QTest::addColumn<int>("then");
    // The two modes make the amendment take different steps for the backup, so each kind of fault
    // has to run through both.
    QTest::addColumn<int>("mode");  // of the record file: owner-only is kept by a link, else by a copy
    QTest::newRow("failed step, backup by link") << int(StepOps::Then::Fail) << 0600;
    QTest::newRow("failed step, backup by copy") << int(StepOps::Then::Fail) << 0644;
    QTest::newRow("stopped after the step, backup by link") << int(StepOps::Then::Stop) << 0600;
    QTest::newRow("stopped after the step, backup by copy") << int(StepOps::Then::Stop) << 0644;
}

void TestRecordFile::amendmentSurvivesAFaultAtEveryStep() {
    QFETCH(int, then);
    if (StepOps::Then(then) == StepOps::Then::Stop && !kvx::testing::CanRunInChild())
        QSKIP("no child process to stop on this system");
    QFETCH(int, mode);
    const fs::path file = RecordFilePath(folder());
    const fs::path backup = BackupFilePath(folder());
    int step = 1;
    for (;; ++step) {
        // Every step gets a new folder with the same history: four records and one earlier
        // amendment, so that both the live file and the backup have known contents before the
        // fault.
        fs::remove_all(folder());
        MakeFile(4);
        const std::string older = ReadBytes(file);
        QVERIFY(!RewriteRecordFile(folder(), MakeRecord(3, "earlier", "l", "p", 9, random_)).problem);
        fs::permissions(file, fs::perms(mode));
        const std::string old = ReadBytes(file);
        QCOMPARE(ReadBytes(backup), older);
        const RecordLines record = MakeRecord(2, "amended", "l", "p", 9, random_);
        const std::string amended = CopyByPrefix(old, record);

        RewriteResult result;
        const bool reached = RunToStep(step, StepOps::Then(then), [&](const FileOps& ops) {
            result = RewriteRecordFile(folder(), record, ops);
        });
        const std::string now = ReadBytes(file);
        const std::string kept = ReadBytes(backup);
        const QByteArray where = "at step " + QByteArray::number(step);
        // Only the two whole states are allowed. A file cut short, or a mixture of both, fails
        // here whichever step was hit.
        QVERIFY2(now == old || now == amended, where);
        QVERIFY2(kept == older || kept == old, where);
        // If the live file was not replaced, the backup must not have been either; otherwise the
        // backup would be no more than a copy of the live file and the older state would be lost.
        if (now == old) QVERIFY2(kept == older, where);  // the backup before stays until the new file is in place
        QVERIFY2(!fs::equivalent(file, backup), where);
        // What the caller is told must agree with the disk. After a stop there is no result to
        // compare, since it stayed in the child.
        if (StepOps::Then(then) == StepOps::Then::Fail)
            QVERIFY2(result.Amended() == (now == amended), where + ": " + QByteArray::fromStdString(Problem(result)));
        CheckLaterRunsAreSound();
        // A failed check in CheckLaterRunsAreSound() returns only from that helper and does not
        // say which step was being tried, so the step is printed here.
        if (QTest::currentTestFailed()) qWarning("%s", where.constData());
        // Leaves only after the checks have also been made for the first run that met no fault, so
        // the undisturbed amendment is covered too.
        if (!reached) break;
    }
    // The loop leaves without adding one, so an amendment of N steps ends with step at N + 1; more
    // than 8 means at least 8 steps, and step - 1 is the number printed below.
    QVERIFY2(step > 8, "the amendment took fewer steps than it has");
    qInfo("an amendment takes %d steps that change the disk", step - 1);
}

// A fault at each step of a store: the file holds what it held or the new
// record whole, the backup is never touched, and the next store works.
void TestRecordFile::appendSurvivesAFaultAtEveryStep_data() {
    QTest::addColumn<int>("then");
    QTest::newRow("failed step") << int(StepOps::Then::Fail);
    QTest::newRow("stopped after the step") << int(StepOps::Then::Stop);
}

void TestRecordFile::appendSurvivesAFaultAtEveryStep() {
    QFETCH(int, then);
    if (StepOps::Then(then) == StepOps::Then::Stop && !kvx::testing::CanRunInChild())
        QSKIP("no child process to stop on this system");
    const fs::path file = RecordFilePath(folder());
    const fs::path backup = BackupFilePath(folder());
    int step = 1;
    for (;; ++step) {
        fs::remove_all(folder());
        MakeFile(3);
        // Gives the folder a backup, so the checks below can show that a store leaves it alone;
        // without one there would be nothing to damage.
        QVERIFY(!RewriteRecordFile(folder(), MakeRecord(1, "earlier", "l", "p", 9, random_)).problem);
        const std::string old = ReadBytes(file);
        const std::string kept = ReadBytes(backup);
        const RecordLines record = MakeRecord(4, "stored", "l", "p", 9, random_);
        std::string stored = old;
        // A store adds just the four lines with CR LF, so the expected file is the old bytes
        // followed by these.
        for (const std::string& line : record.lines) stored += line + "\r\n";

        FileStatus status;
        const bool reached =
            RunToStep(step, StepOps::Then(then), [&](const FileOps& ops) { status = AppendRecord(folder(), record, ops); });
        const std::string now = ReadBytes(file);
        const QByteArray where = "at step " + QByteArray::number(step);
        QVERIFY2(now == old || now == stored, where);
        QCOMPARE(ReadBytes(backup), kept);
        QVERIFY2(!fs::equivalent(file, backup), where);
        if (StepOps::Then(then) == StepOps::Then::Fail) {
            // Success must be reported exactly when the whole record is in the file. With a single
            // fault the cut-back itself works, so a reported failure goes with the old contents,
            // and the flag for a possible write has to be false.
            QVERIFY2(!status == (now == stored), where);
            if (status) QCOMPARE(status->mayHaveWritten, now == stored);
        }
        CheckLaterRunsAreSound();
        if (!reached) break;
    }
    // The last step tried is one more than the number of steps, so this asks for at least two: the
    // write and the flush.
    QVERIFY2(step > 2, "a store writes and flushes");
}

// A flush fails while storing and the cut-back fails too: the error says the
// record may be in the file, and so it is, whole.
void TestRecordFile::failedCutBackSaysTheRecordMayBeInTheFile() {
    // Two faults at once: the base class fails the flush, and the override fails the attempt to
    // cut the file back to its old length. The record's bytes were written before the flush, so
    // they stay in the file.
    class CutBackFails : public FailingOps {
    public:
        CutBackFails() : FailingOps(Step::Sync) {}
        std::error_code Truncate(FileHandle, std::uint64_t) const override {
            return std::make_error_code(std::errc::io_error);
        }
    };
    const std::string before = MakeFile(2);
    const RecordLines record = MakeRecord(3, "stored", "l", "p", 9, random_);
    const FileStatus status = AppendRecord(folder(), record, CutBackFails());
    QVERIFY(status);
    // Tells the caller that trying again may not be right, since the record could then be stored
    // twice or be refused for its serial.
    QVERIFY(status->mayHaveWritten);
    // The text opens with the reason of the first fault, the flush, and the sentence about the
    // record comes at the end, so the cause is not hidden by the failed repair.
    QVERIFY2(status->reason.starts_with(std::strerror(EIO)), status->reason.c_str());
    QVERIFY2(status->reason.ends_with(" The record may be in the file."), status->reason.c_str());
    std::vector<std::string> table;
    QVERIFY(!ReadRecordLines(folder(), table));
    // The file really has record 3, whole and readable, as the message warns. The next store
    // therefore uses serial 4.
    QCOMPARE(GroupRecords(table).back().serial, 3);

    // A failure that was cut back says nothing of the kind.
    const FileStatus cut = AppendRecord(folder(), MakeRecord(4, "s", "l", "p", 9, random_), FailingOps(FailingOps::Step::Sync));
    QVERIFY(cut);
    QVERIFY(!cut->mayHaveWritten);
    QVERIFY(!Contains(cut->reason, "may be in the file"));
}

// A user or folder name in any letters: the path reaches the system whole,
// and messages show it as UTF-8.
void TestRecordFile::folderWithNonAsciiLettersWorks() {
    // Three folder levels in three scripts, all still to be created. The u8 literal gives the path
    // as UTF-8 on every system, whatever the local code page is.
    const fs::path named = fs::path(dir_->path().toStdU16String()) / fs::path(u8"J\u00fcrgen/\u0414\u0430\u043d\u043d\u044b\u0435/\u6570\u636e");
    QVERIFY(!EnsureDataFolder(named));
    KVX_COMPARE_MODE(named, 0700U);
    for (int serial = 1; serial <= 3; ++serial)
        QVERIFY(!AppendRecord(named, MakeRecord(serial, "site", "login" + std::to_string(serial), "pw", 9, random_)));
    const RecordLines amended = MakeRecord(2, "amended", "new", "secret", 9, random_);
    const RewriteResult result = RewriteRecordFile(named, amended);
    QVERIFY2(result.outcome == RewriteResult::Outcome::Done, Problem(result).c_str());
    std::vector<std::string> table;
    QVERIFY(!ReadRecordLines(named, table));
    const std::vector<StoredRecord> records = GroupRecords(table);
    QCOMPARE(records.size(), std::size_t(3));
    QCOMPARE(records[1].website, std::string("amended"));
    QCOMPARE(DecipherRecordFields(2, 9, records[1].loginText, records[1].passwordText).password, std::string("secret"));
    QVERIFY(fs::exists(BackupFilePath(named)));
    KVX_COMPARE_MODE(RecordFilePath(named), 0600U);

    // Takes the file away only to get an error whose text names the path.
    fs::remove(RecordFilePath(named));
    const FileStatus missing = AppendRecord(named, MakeRecord(4, "s", "l", "p", 9, random_));
    QVERIFY(missing);
    // The same folder names written out as UTF-8 bytes, which is the form a message must have. The
    // separators in the message are turned to '/' first, so that one expected text serves Windows
    // too.
    const std::string utf8 = "J\xc3\xbcrgen/\xd0\x94\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5/\xe6\x95\xb0\xe6\x8d\xae";
    std::string shown = missing->step;
    std::replace(shown.begin(), shown.end(), '\\', '/');
    QVERIFY2(shown.find(utf8) != std::string::npos, missing->step.c_str());
}

// Only a running copy holding the lock is "already running"; whatever a
// crash left never delays a start; any other problem is named. Under umask
// 0 too, the lock file is owner-only.
void TestRecordFile::folderLock_data() {
    QTest::addColumn<QString>("before");  // what is at KVX.lock, or who holds it
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("reason");  // part of the reason when Failed
    // The outcomes go through the table as int, because an enum class would need to be registered
    // with Qt before it could be a column type.
    const int held = int(FolderLock::Outcome::Held);
    QTest::newRow("nothing") << "nothing" << held << "";
    QTest::newRow("empty file left by a crash") << "empty file" << held << "";
    // The file has contents and looser rights from before. Taking the lock must work all the same
    // and leave the file owner-only.
    QTest::newRow("file of an older build, others may read it") << "old file" << held << "";
    QTest::newRow("copy that crashed holding it") << "crashed copy" << held << "";
    QTest::newRow("running copy") << "running copy" << int(FolderLock::Outcome::HeldElsewhere) << "";
    const int failed = int(FolderLock::Outcome::Failed);
    QTest::newRow("folder named KVX.lock") << "folder" << failed << "it is a folder, not a file";
    QTest::newRow("FIFO named KVX.lock") << "fifo" << failed << "it is a FIFO (a named pipe), not a file";
    QTest::newRow("symbolic link to a file elsewhere") << "link to a file" << failed << "it is a symbolic link";
    QTest::newRow("symbolic link that leads nowhere") << "dangling link" << failed << "it is a symbolic link";
    QTest::newRow("another user's file") << "foreign file" << failed << "it belongs to another user (nobody)";
    // Unlike a symbolic link, a second name of a plain file is accepted. Its rights are left
    // alone, since tightening them would change the file under its other name too.
    QTest::newRow("second name of a file elsewhere") << "hard link" << held << "";
}

void TestRecordFile::folderLock() {
    QFETCH(QString, before);
    QFETCH(int, outcome);
    QFETCH(QString, reason);
    QVERIFY(!EnsureDataFolder(folder()));
    const fs::path lockFile = folder() / "KVX.lock";
    const fs::path outside = fs::path(dir_->path().toStdU16String()) / "elsewhere.txt";  // outside the data folder
    const auto takeAndKeep = [&] {
        // Static, so the lock outlives the call and stays taken for as long as the child lives.
        // The parent never runs this lambda itself, or its own lock would be in the way of the one
        // under test.
        static FolderLock kept;  // in the child only
        FileStatus problem;
        if (kept.Take(lockFile, problem) != FolderLock::Outcome::Held) std::_Exit(1);
    };
    std::unique_ptr<kvx::testing::ChildThatStays> holder;
    if (before == "empty file" || before == "old file") {
        WriteBytes(lockFile, before == "old file" ? "12345\nkorvane-riruz\nhost\n" : "");
        // Starts with rights for others to read, so the later check for 0600 proves that taking
        // the lock tightened them.
        fs::permissions(lockFile, fs::perms(0644));
    } else if (before == "folder") {
        fs::create_directory(lockFile);
    } else if (before == "fifo") {
        if (!kvx::testing::MakeFifo(lockFile)) QSKIP("no FIFOs on this system");
    } else if (before.contains("link") && before != "hard link") {
        if (!kvx::testing::HasSymbolicLinks()) QSKIP("no symbolic links here");
        if (before == "link to a file") {
            WriteBytes(outside, "not the program's");
            fs::permissions(outside, fs::perms(0644));
        }
        // For the dangling row nothing was written at the target, so the link leads nowhere, and
        // following it with leave to create would make a file outside the data folder.
        fs::create_symlink(outside, lockFile);
    } else if (before == "hard link") {
        if (!kvx::testing::HasModeBits()) QSKIP("no rights to watch on this system");
        WriteBytes(outside, "not the program's");
        fs::permissions(outside, fs::perms(0644));
        fs::create_hard_link(outside, lockFile);
    } else if (before == "foreign file") {
        WriteBytes(lockFile, "");
        if (!kvx::testing::GiveToAnotherUser(lockFile)) QSKIP("no file of another user can be made here");
    } else if (before == "crashed copy" || before == "running copy") {
        if (!kvx::testing::CanRunInChild()) QSKIP("no second running copy to be made on this system");
        if (before == "crashed copy") {
            // _Exit() skips the destructors, so the lock is never given back by the program. The
            // system drops it when the process ends, and only the file is left behind.
            QCOMPARE(RunInChild([&] { takeAndKeep(); std::_Exit(0); }), 0);  // ends without letting go
        } else {
            // Kept in a variable of the whole function, so the other copy stays alive and holds
            // the lock until the checks below are done.
            holder = std::make_unique<kvx::testing::ChildThatStays>(takeAndKeep);
            QVERIFY(holder->Running());
        }
    }

    FolderLock lock;
    FileStatus problem;
    FolderLock::Outcome got{};
    // With umask 0 nothing is taken from the rights asked for, so an owner-only lock file can only
    // come from the code itself.
    kvx::testing::WithUmask(0, [&] { got = lock.Take(lockFile, problem); });
    QCOMPARE(int(got), outcome);
    QCOMPARE(lock.Held(), got == FolderLock::Outcome::Held);
    // The hard link is left out because the file elsewhere must keep its 0644, which the check
    // further down confirms.
    if (got == FolderLock::Outcome::Held && before != "hard link") KVX_COMPARE_MODE(lockFile, 0600U);
    // A lock held by another copy is an ordinary outcome and comes without a problem text; only
    // Failed has something to explain.
    QCOMPARE(bool(problem), got == FolderLock::Outcome::Failed);
    if (problem) {
        QVERIFY2(Contains(problem->Describe(), reason), problem->Describe().c_str());
        QVERIFY2(Contains(problem->Describe(), "KVX.lock"), problem->Describe().c_str());
    }
    // Nothing outside the folder is made or has its rights changed.
    if (before.contains("link")) {
        // The target exists afterwards in every link row but the dangling one, where it must not
        // have been created. Its rights are still the 0644 it was given.
        QCOMPARE(fs::exists(outside), before != "dangling link");
        if (fs::exists(outside)) QCOMPARE(ModeOf(outside), 0644U);
    }
    // A second taker in this very program is turned away while it is held.
    if (got == FolderLock::Outcome::Held) {
        // A separate object in the same process has to be refused just as another process would
        // be, so the lock must not be one that the same process can simply take again.
        FolderLock second;
        QCOMPARE(int(second.Take(lockFile, problem)), int(FolderLock::Outcome::HeldElsewhere));
    }
}

// A lock file of another user's that this user may not even open: the box
// says whose it is, not only that access was denied.
void TestRecordFile::lockFileThisUserCannotOpenNamesItsOwner() {
    QVERIFY(!EnsureDataFolder(folder()));
    const fs::path lockFile = folder() / kLockFileName;
    WriteBytes(lockFile, "");
    // Others have no rights on the lock file itself, while the folders above get 0711, enough to
    // pass through. Opening is then refused, yet the owner can still be asked for, which is what
    // the message needs.
    fs::permissions(lockFile, fs::perms(0600));
    // The other user may pass through the folders to the lock file.
    for (const fs::path& way : {fs::path(dir_->path().toStdU16String()), folder()})
        fs::permissions(way, fs::perms(0711));
    // The work reports through its exit code: 1 when taking the lock did not fail, 2 when the
    // words were wrong, 0 when all was right, and -1 when it could not be run as another user at
    // all. The text goes to stderr, since the number alone would not show what was said.
    const int code = kvx::testing::RunAsAnotherUser([&] {
        FolderLock lock;
        FileStatus problem;
        if (lock.Take(lockFile, problem) != FolderLock::Outcome::Failed) return 1;
        std::fprintf(stderr, "%s\n", problem->Describe().c_str());
        // The owner is root because the test can run only as the superuser, who has just created
        // the file.
        return Contains(problem->Describe(), "KVX.lock cannot be used: it belongs to another user (root)") ? 0 : 2;
    });
    if (code == -1) QSKIP("no run as another user here (it needs the superuser)");
    QCOMPARE(code, 0);
}

void TestRecordFile::lockOnAReadOnlyMountSaysSo() {
    QVERIFY(!EnsureDataFolder(folder()));
    const fs::path mounted = folder() / "mounted";
    fs::create_directory(mounted);
    // The expected text is worked out from the error code and not written down, since its wording
    // differs between systems and languages.
    const std::string readOnly = SystemReason(std::make_error_code(std::errc::read_only_file_system));
    const int code = kvx::testing::RunInReadOnlyMount(mounted, [&] {
        FolderLock lock;
        FileStatus problem;
        // As in the test before, 1 means the lock did not fail and 2 that the reason was a
        // different one, such as a general refusal of access.
        if (lock.Take(mounted / "KVX.lock", problem) != FolderLock::Outcome::Failed) return 1;
        return problem->reason == readOnly ? 0 : 2;
    });
    if (code == -1) QSKIP("no read-only mount can be made here (it needs the superuser and mount namespaces)");
    QCOMPARE(code, 0);
}

// Records written by an earlier build, with the texts they were made from. If
// this fails, the cipher tables or the key schedule changed, and every user's
// record file would stop deciphering.
void TestRecordFile::fixtureFileStillDeciphers() {
    // One entry for each record of the fixture file, in the file's order: entry i belongs to
    // serial i + 1. The numkey is not stored in the file, so it has to be given here.
    struct Expected {
        int numkey;
        const char* website;
        const char* login;
        const char* password;
    };
    // The texts cover a website that is empty, one of 90 characters and one with leading blanks, a
    // login of a single character and one of 50, fields of digits only and fields full of
    // punctuation. The entries must stay in step with the fixture file; neither can change alone.
    const Expected expected[] = {
        {1, "https://bank.example/login", "q", "w"},
        {5, "", "alice.smith@example.org", "Tr0ub4dor&3"},
        {200, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx", "0123456789abcdef"},
        {17, "mail server at home, port 993", "4711", "12345678"},
        {3, "caf\xe9" ".example", "!#$%&'()*+,-./:;<=>?@[\\]^_`", "\"quoted\"\\z"},
        {191, "shop.example/account", "bob", "zz"},
        {100, "Library card", "10020030040050060070080090010011012013014015016017", "a1!"},
        {6, "https://a.example/?q=1&r=2", "carol_99", "Pw"},
        {2, "wifi", "guest", "9"},
        {150, "   leading blanks", "Dave", "s3cr3t!s3cr3t!AB"},
        {199, "tax office", "123456789", "P"},
        {42, "last one", "erin", "4242"},
    };
    // The folder comes in as a macro from the build. ReadRecordLines() takes a data folder, so the
    // fixture must lie there under the record file's usual name.
    const fs::path fixtures(KVX_FIXTURES_DIR);
    std::vector<std::string> table;
    QVERIFY(!ReadRecordLines(fixtures, table));
    const std::vector<StoredRecord> records = GroupRecords(table);
    // Checked before the loop, since the loop goes by the number of records and would read past
    // the end of the expected entries if the file had more.
    QCOMPARE(records.size(), std::size(expected));
    for (std::size_t i = 0; i < records.size(); ++i) {
        QCOMPARE(records[i].serial, int(i) + 1);
        QCOMPARE(records[i].website, std::string(expected[i].website));
        const PlainFields back = DecipherRecordFields(records[i].serial, expected[i].numkey, records[i].loginText, records[i].passwordText);
        QCOMPARE(back.login, std::string(expected[i].login));
        QCOMPARE(back.password, std::string(expected[i].password));
    }
}

// Gives the program a main() without creating an application object, as these tests need no event
// loop. The .moc file has to be included here because the class with Q_OBJECT is declared in this
// source file and not in a header.
QTEST_APPLESS_MAIN(TestRecordFile)
#include "tst_RecordFile.moc"
