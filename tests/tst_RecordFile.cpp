#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "NumkeyCipher.h"
#include "PPData1.h"
#include "RecordFile.h"
#include "FailingOps.h"

using namespace kvx;
using kvx::testing::FailingOps;
using kvx::testing::ErrnoOf;
namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777U;
}

RecordLines MakeRecord(int serial, std::string_view website, std::string_view login, std::string_view password,
                       int numkey, RandomSource& random) {
    const StoredFields stored =
        EncipherRecordFields(serial, numkey, login, FamilyFlagOf(login), password, FamilyFlagOf(password), random);
    return BuildRecordLines(serial, website, stored.loginText, stored.passwordText, random);
}

}  // namespace

class TestRecordFile : public QObject {
    Q_OBJECT

private slots:
    void init();

    void formatSerial_data();
    void formatSerial();
    void recordLinesHaveTheirFormat();
    void splitRecordLines_data();
    void splitRecordLines();
    void groupingReadsSerialAndContents();
    void nextSerial_data();
    void nextSerial();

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

    void fixtureFileStillDeciphers();

private:
    fs::path folder() const { return fs::path(dir_->path().toStdString()) / "KVX"; }
    std::string MakeFile(int records, int numkey = 9);

    std::unique_ptr<QTemporaryDir> dir_;
    RandomSource random_;
};

void TestRecordFile::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// A data folder with the given number of records; returns the file's bytes.
std::string TestRecordFile::MakeFile(int records, int numkey) {
    if (EnsureDataFolder(folder())) return {};
    for (int serial = 1; serial <= records; ++serial) {
        const std::string login = "user" + std::to_string(serial);
        if (AppendRecord(folder(), MakeRecord(serial, "site" + std::to_string(serial) + ".example", login, "pw" + login,
                                              numkey, random_)))
            return {};
    }
    return ReadBytes(RecordFilePath(folder()));
}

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
    const std::string website90(90, 'w');
    for (int serial : {1, 10, 100, 999}) {
        const StoredFields stored = EncipherRecordFields(serial, 50, "login-name", 'A', "1234", 'N', random_);
        for (const std::string& website : {std::string(), website90}) {
            const RecordLines record = BuildRecordLines(serial, website, stored.loginText, stored.passwordText, random_);
            for (const std::string& line : record.lines) QCOMPARE(line.substr(0, 4), FormatSerial(serial) + " ");
            QCOMPARE(record.lines[0].size(), website.size() + 4);
            QCOMPARE(record.lines[1].size(), std::size_t(4 + 244));
            QCOMPARE(record.lines[1].substr(4, 4), stored.loginText.substr(0, 4));
            // The rest of the mix line is a shuffle of the two slices it is made from.
            std::string mixed = record.lines[1].substr(8);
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

void TestRecordFile::splitRecordLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("CRLF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("lone LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("no last line end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("empty lines skipped") << QByteArray("\r\n\r\na\r\n\n\r\rb\r\n\r\n") << QStringList{"a", "b"};
    QTest::newRow("LF CR is two line ends") << QByteArray("a\n\rb") << QStringList{"a", "b"};
    QTest::newRow("blank line kept") << QByteArray("a\r\n \r\nb") << QStringList{"a", " ", "b"};
}

void TestRecordFile::splitRecordLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QStringList found;
    for (const std::string& line : SplitRecordLines(std::string_view(bytes.constData(), std::size_t(bytes.size()))))
        found << QString::fromStdString(line);
    QCOMPARE(found, lines);
    // A NUL byte is part of its line, not its end.
    const std::string withNul("x\0y\r\nz", 6);
    const auto nulLines = SplitRecordLines(withNul);
    QCOMPARE(nulLines.size(), std::size_t(2));
    QCOMPARE(nulLines[0], std::string("x\0y", 3));
}

void TestRecordFile::groupingReadsSerialAndContents() {
    const std::vector<std::string> table = {"012 my site", "012 mix", "012 LOGIN", "012 PASS", "abc", "x"};
    const std::vector<StoredRecord> records = GroupRecords(table);
    QCOMPARE(records.size(), std::size_t(1));  // the last two lines are no record
    QCOMPARE(records[0].serial, 12);
    QCOMPARE(records[0].website, std::string("my site"));
    QCOMPARE(records[0].loginText, std::string("LOGIN"));
    QCOMPARE(records[0].passwordText, std::string("PASS"));

    const std::vector<std::string> shortLines = {"7", "", "001 ", "00"};
    const std::vector<StoredRecord> shortRecord = GroupRecords(shortLines);
    QCOMPARE(shortRecord.size(), std::size_t(1));
    QCOMPARE(shortRecord[0].serial, 7);
    QVERIFY(shortRecord[0].website.empty() && shortRecord[0].loginText.empty() && shortRecord[0].passwordText.empty());
}

void TestRecordFile::nextSerial_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("next");
    QTest::newRow("empty file") << QStringList{} << 1;
    QTest::newRow("after 007") << QStringList{"007 a", "007 b"} << 8;
    QTest::newRow("after 999") << QStringList{"999 a"} << 1000;
    QTest::newRow("last serial not a number") << QStringList{"001 a", "xyz"} << 1;
}

void TestRecordFile::nextSerial() {
    QFETCH(QStringList, lines);
    QFETCH(int, next);
    std::vector<std::string> table;
    for (const QString& line : lines) table.push_back(line.toStdString());
    QCOMPARE(NextSerial(table), next);
}

void TestRecordFile::dataFolderIsCreatedOwnerOnly() {
    const fs::path nested = fs::path(dir_->path().toStdString()) / "share" / "deeper" / "KVX";
    QVERIFY(!EnsureDataFolder(nested));
    QVERIFY(fs::is_directory(nested));
    QCOMPARE(ModeOf(nested), 0700U);
    QCOMPARE(ModeOf(RecordFilePath(nested)), 0600U);
    QCOMPARE(fs::file_size(RecordFilePath(nested)), std::uintmax_t(0));

    // A second start keeps what is there.
    WriteBytes(RecordFilePath(nested), "001 kept\r\n");
    QVERIFY(!EnsureDataFolder(nested));
    QCOMPARE(ReadBytes(RecordFilePath(nested)), std::string("001 kept\r\n"));

    // A folder that cannot be made: its parent is a plain file.
    WriteBytes(fs::path(dir_->path().toStdString()) / "plain", "x");
    const FileStatus failed = EnsureDataFolder(fs::path(dir_->path().toStdString()) / "plain" / "KVX");
    QVERIFY(failed);
    QVERIFY(!failed->reason.empty());
}

void TestRecordFile::firstLineTellsWhetherRecordsExist() {
    QVERIFY(!EnsureDataFolder(folder()));
    std::string firstLine = "stale";
    QVERIFY(!ReadFirstLine(folder(), firstLine));
    QVERIFY(firstLine.empty());
    WriteBytes(RecordFilePath(folder()), "\r\n001 site\r\n001 mix\r\n");
    QVERIFY(!ReadFirstLine(folder(), firstLine));
    QVERIFY(firstLine.empty());
    WriteBytes(RecordFilePath(folder()), "001 site\r\n");
    QVERIFY(!ReadFirstLine(folder(), firstLine));
    QCOMPARE(firstLine, std::string("001 site"));
    fs::remove(RecordFilePath(folder()));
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
        const int numkey = 1 + serial % 200;
        Plain plain{"https://site" + std::to_string(serial) + ".example/ with blanks",
                    serial % 3 == 0 ? std::to_string(serial * 7919) : "login_" + std::to_string(serial),
                    serial % 4 == 0 ? std::to_string(serial) : "P@ss" + std::to_string(serial)};
        const RecordLines record = MakeRecord(serial, plain.website, plain.login, plain.password, numkey, data.random);
        QVERIFY(!AppendRecord(folder(), record));
        typed.push_back(plain);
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
    QCOMPARE(ModeOf(RecordFilePath(folder())), 0600U);
}

void TestRecordFile::appendRefusesSerialsOutsideTheFile() {
    const std::string before = MakeFile(1);
    QVERIFY(!before.empty());
    RecordLines serial1000 = MakeRecord(999, "x", "a", "b", 5, random_);
    serial1000.serial = 1000;
    for (std::string& line : serial1000.lines) line.replace(0, 3, "1000");
    QVERIFY(AppendRecord(folder(), serial1000));

    RecordLines serial0 = MakeRecord(1, "x", "a", "b", 5, random_);
    serial0.serial = 0;
    QVERIFY(AppendRecord(folder(), serial0));

    RecordLines wrongLead = MakeRecord(2, "x", "a", "b", 5, random_);
    wrongLead.lines[2].replace(0, 3, "003");
    QVERIFY(AppendRecord(folder(), wrongLead));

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
    QCOMPARE(status->reason, std::string(std::strerror(ErrnoOf(failingStep))));
    QVERIFY(status->step.find(RecordFilePath(folder()).string()) != std::string::npos);
    QCOMPARE(ReadBytes(RecordFilePath(folder())), before);
    // The next append goes where the failed one would have.
    QVERIFY(!AppendRecord(folder(), MakeRecord(4, "new.example", "me", "pw", 9, random_)));
    std::vector<std::string> table;
    QVERIFY(!ReadRecordLines(folder(), table));
    QCOMPARE(GroupRecords(table).size(), std::size_t(4));
}

void TestRecordFile::appendToFileWithoutLastLineEnd() {
    QVERIFY(!EnsureDataFolder(folder()));
    const RecordLines first = MakeRecord(1, "a.example", "me", "pw", 9, random_);
    WriteBytes(RecordFilePath(folder()), first.lines[0] + "\n" + first.lines[1] + "\n" + first.lines[2] + "\n" + first.lines[3]);
    QVERIFY(!AppendRecord(folder(), MakeRecord(2, "b.example", "you", "pw2", 9, random_)));
    std::vector<std::string> table;
    QVERIFY(!ReadRecordLines(folder(), table));
    const std::vector<StoredRecord> records = GroupRecords(table);
    QCOMPARE(records.size(), std::size_t(2));
    QCOMPARE(records[0].passwordText, first.lines[3].substr(4));
    QCOMPARE(records[1].website, std::string("b.example"));
    QCOMPARE(DecipherRecordFields(2, 9, records[1].loginText, records[1].passwordText).password, std::string("pw2"));
}

void TestRecordFile::appendToMissingFileFails() {
    QVERIFY(!EnsureDataFolder(folder()));
    fs::remove(RecordFilePath(folder()));
    const FileStatus status = AppendRecord(folder(), MakeRecord(1, "a", "b", "c", 9, random_));
    QVERIFY(status);
    QCOMPARE(status->reason, std::string(std::strerror(ENOENT)));
    QVERIFY(!fs::exists(RecordFilePath(folder())));
}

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
    QVERIFY(!RewriteRecordFile(folder(), replacement));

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
    QCOMPARE(std::count(after.begin(), after.end(), '\n'), long(newLines.size()));
    QVERIFY(!fs::exists(TempFilePath(folder())));
    QCOMPARE(ModeOf(RecordFilePath(folder())), 0600U);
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
    const RecordLines one = MakeRecord(1, "one", "a", "b", 9, random_);
    const RecordLines two = MakeRecord(2, "two", "a", "b", 9, random_);
    const RecordLines seven = MakeRecord(7, "seven", "a", "b", 9, random_);
    std::string bytes;
    for (const RecordLines* record : {&one, &two, &seven})
        for (const std::string& line : record->lines) bytes += line + "\r\n";
    bytes += "\r\n999 stray line\r\n";
    WriteBytes(RecordFilePath(folder()), bytes);

    const RecordLines newTwo = MakeRecord(2, "two-new", "c", "d", 9, random_);
    QVERIFY(!RewriteRecordFile(folder(), newTwo));
    std::vector<std::string> expected;
    for (const RecordLines* record : {&one, &newTwo, &seven}) expected.insert(expected.end(), record->lines.begin(), record->lines.end());
    expected.push_back("999 stray line");
    std::vector<std::string> table;
    QVERIFY(!ReadRecordLines(folder(), table));
    QCOMPARE(table, expected);
}

void TestRecordFile::rewriteReplacesStaleTemporaryFile() {
    const std::string before = MakeFile(2);
    WriteBytes(TempFilePath(folder()), "001 leftover of a failed amendment\r\n002 more\r\n");
    QVERIFY(!RewriteRecordFile(folder(), MakeRecord(2, "fresh", "x", "y", 9, random_)));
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
}

void TestRecordFile::failedRewriteLeavesTheFileAsItWas() {
    QFETCH(int, step);
    const auto failingStep = static_cast<FailingOps::Step>(step);
    const std::string before = MakeFile(4);
    const FileStatus status = RewriteRecordFile(folder(), MakeRecord(2, "z", "x", "y", 9, random_), FailingOps(failingStep));
    QVERIFY(status);
    QCOMPARE(status->reason, std::string(std::strerror(ErrnoOf(failingStep))));
    QCOMPARE(ReadBytes(RecordFilePath(folder())), before);
    QVERIFY(!fs::exists(TempFilePath(folder())));
}

void TestRecordFile::rewriteRefusesUnknownSerialAndMissingFile() {
    const std::string before = MakeFile(3);
    QVERIFY(RewriteRecordFile(folder(), MakeRecord(4, "z", "x", "y", 9, random_)));
    QCOMPARE(ReadBytes(RecordFilePath(folder())), before);
    fs::remove(RecordFilePath(folder()));
    const FileStatus missing = RewriteRecordFile(folder(), MakeRecord(2, "z", "x", "y", 9, random_));
    QVERIFY(missing);
    QCOMPARE(missing->reason, std::string(std::strerror(ENOENT)));
    QVERIFY(!fs::exists(RecordFilePath(folder())));
    QVERIFY(!fs::exists(TempFilePath(folder())));
}

// Records written by an earlier build, with the texts they were made from. If
// this fails, the cipher tables or the key schedule changed, and every user's
// record file would stop deciphering.
void TestRecordFile::fixtureFileStillDeciphers() {
    struct Expected {
        int numkey;
        const char* website;
        const char* login;
        const char* password;
    };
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
    const fs::path fixtures(KVX_FIXTURES_DIR);
    std::vector<std::string> table;
    QVERIFY(!ReadRecordLines(fixtures, table));
    const std::vector<StoredRecord> records = GroupRecords(table);
    QCOMPARE(records.size(), std::size(expected));
    for (std::size_t i = 0; i < records.size(); ++i) {
        QCOMPARE(records[i].serial, int(i) + 1);
        QCOMPARE(records[i].website, std::string(expected[i].website));
        const PlainFields back = DecipherRecordFields(records[i].serial, expected[i].numkey, records[i].loginText, records[i].passwordText);
        QCOMPARE(back.login, std::string(expected[i].login));
        QCOMPARE(back.password, std::string(expected[i].password));
    }
}

QTEST_APPLESS_MAIN(TestRecordFile)
#include "tst_RecordFile.moc"
