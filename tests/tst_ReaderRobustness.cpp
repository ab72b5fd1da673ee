// The reader gets whatever lies in the record file: a hand edit, a truncated
// copy, a file from another program. These tests throw large amounts of such
// bytes at the reading chain (split, group, decipher) and check what must hold
// for any input, plus what must hold for damaged copies of a real file.
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "FileOps.h"
#include "NumkeyCipher.h"
#include "RandomSource.h"
#include "RecordFile.h"
#include "getSCALE.h"

namespace {

using Bytes = std::string;

// Invalid ones included: the reader has to cope with whatever the user typed.
constexpr int kNumkeys[] = {-1, 0, 1, 2, 5, 6, 73, 199, 200, 201};

// What was enciphered for each record of the real file.
struct Original {
    int serial;
    int numkey;
    std::string login;
    std::string password;
};

// The non-empty lines are exactly the maximal runs of bytes other than CR and
// LF, whichever of CR LF, CR or LF ends them; computed here independently of
// the reader, with the number an editor shows for each: one more for every
// CR LF, lone CR and lone LF before it.
std::vector<std::string> ReferenceLines(std::string_view bytes, std::vector<std::size_t>& numbers) {
    std::vector<std::string> lines;
    numbers.clear();
    std::string current;
    std::size_t number = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            current.push_back(c);
            continue;
        }
        if (!current.empty()) {
            lines.push_back(std::move(current));
            numbers.push_back(number);
        }
        current.clear();
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        ++number;
    }
    if (!current.empty()) {
        lines.push_back(std::move(current));
        numbers.push_back(number);
    }
    return lines;
}

// Whether four lines from `first` on may be one record: the same three
// decimal digits from 001 to 999 and a blank at the start of each.
bool FourOfOneSerial(const std::vector<std::string>& lines, std::size_t first) {
    if (first + 4 > lines.size()) return false;
    const std::string& lead = lines[first];
    if (lead.size() < 4 || lead[3] != ' ' || lead.compare(0, 3, "000") == 0) return false;
    for (std::size_t i = 0; i < 3; ++i)
        if (lead[i] < '0' || lead[i] > '9') return false;
    for (std::size_t k = 1; k < 4; ++k)
        if (lines[first + k].compare(0, 4, lead, 0, 4) != 0) return false;
    return true;
}

// What must hold for the grouping of any lines: every record is four lines of
// one serial, records do not overlap, every line is in one record or is a
// stray line, and no stray line could have begun a record (so no record is
// passed over). Returns the first broken property, empty when all hold.
std::string CheckGrouping(const std::vector<std::string>& lines, const kvx::LineGrouping& grouping) {
    std::vector<bool> inRecord(lines.size(), false);
    for (std::size_t r = 0; r < grouping.recordStarts.size(); ++r) {
        const std::size_t start = grouping.recordStarts[r];
        if (!FourOfOneSerial(lines, start))
            return "the record at line " + std::to_string(start) + " is not four lines of one serial";
        if (r > 0 && start < grouping.recordStarts[r - 1] + 4)
            return "records overlap at line " + std::to_string(start);
        for (std::size_t k = 0; k < 4; ++k) inRecord[start + k] = true;
    }
    std::size_t strays = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (inRecord[i]) continue;
        if (strays++ == 0 && grouping.firstStray != i)
            return "the first stray line is " + std::to_string(i) + ", not " + std::to_string(grouping.firstStray);
        if (FourOfOneSerial(lines, i)) return "a record beginning at line " + std::to_string(i) + " was passed over";
    }
    if (strays != grouping.strayLines)
        return std::to_string(strays) + " stray lines counted as " + std::to_string(grouping.strayLines);
    return {};
}

std::string Printable(std::string_view text, std::size_t limit = 60) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            out.push_back(static_cast<char>(byte));
        } else {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0xF]);
        }
    }
    if (text.size() > limit) out += "...";
    return out;
}

// Every property the reading chain must keep for any bytes at all. Returns the
// first broken one, empty when all hold.
std::string CheckReadingChain(std::string_view bytes) {
    const std::vector<std::string> lines = kvx::SplitRecordLines(bytes);
    std::vector<std::size_t> expectedNumbers;
    const std::vector<std::string> expectedLines = ReferenceLines(bytes, expectedNumbers);
    if (lines.size() != expectedLines.size())
        return "split gave " + std::to_string(lines.size()) + " lines instead of " +
               std::to_string(expectedLines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] != expectedLines[i])
            return "line " + std::to_string(i) + " is \"" + Printable(lines[i]) + "\" instead of \"" +
                   Printable(expectedLines[i]) + "\"";

    std::vector<std::size_t> numbers;
    if (kvx::SplitRecordLines(bytes, numbers) != lines || numbers != expectedNumbers)
        return "the numbered split differs from the reference";

    const kvx::LineGrouping grouping = kvx::GroupLines(lines);
    if (std::string broken = CheckGrouping(lines, grouping); !broken.empty()) return broken;
    const std::vector<kvx::StoredRecord> records = kvx::GroupRecords(lines);
    if (records.size() != grouping.recordStarts.size())
        return "grouping found " + std::to_string(grouping.recordStarts.size()) + " records, GroupRecords " +
               std::to_string(records.size());
    const std::size_t firstStray = kvx::FirstStrayLine(lines, numbers);
    if (firstStray != (grouping.strayLines > 0 ? numbers[grouping.firstStray] : 0))
        return "the first stray line is reported as line " + std::to_string(firstStray);

    // A record the check lets the input window store is one the lists find.
    const int next = kvx::NextSerial(lines);
    if (next < 1 || next > kvx::kMaxSerial + 1) return "NextSerial gave " + std::to_string(next);
    if (!kvx::CheckAppendable(lines, numbers, next)) {
        std::vector<std::string> grown = lines;
        for (const char* content : {"w", "m", "l", "p"}) grown.push_back(kvx::FormatSerial(next) + " " + content);
        const std::vector<kvx::StoredRecord> after = kvx::GroupRecords(grown);
        const auto sameSerial = [next](const kvx::StoredRecord& record) { return record.serial == next; };
        if (after.size() != records.size() + 1 || after.back().serial != next ||
            std::count_if(after.begin(), after.end(), sameSerial) != 1)
            return "record " + std::to_string(next) + " was allowed but would not be found once";
    }

    for (std::size_t i = 0; i < records.size(); ++i) {
        const kvx::StoredRecord& record = records[i];
        const std::size_t first = grouping.recordStarts[i];
        const std::string& websiteLine = lines[first];
        const auto contentOf = [](const std::string& line) { return line.size() > 4 ? line.substr(4) : std::string(); };
        if (record.serial != kvx::LeadingInteger(std::string_view(websiteLine).substr(0, 3)))
            return "record " + std::to_string(i) + " has serial " + std::to_string(record.serial) +
                   " for the line \"" + Printable(websiteLine) + "\"";
        if (record.website != contentOf(websiteLine) || record.loginText != contentOf(lines[first + 2]) ||
            record.passwordText != contentOf(lines[first + 3]))
            return "record " + std::to_string(i) + " does not hold the contents of its own lines";

        for (const int numkey : kNumkeys) {
            const kvx::PlainFields plain =
                kvx::DecipherRecordFields(record.serial, numkey, record.loginText, record.passwordText);
            const std::string where = "record " + std::to_string(i) + " (serial " + std::to_string(record.serial) +
                                      ", Numkey " + std::to_string(numkey) + ")";
            // Fifty positions is all a field has, whatever its length digits claim.
            if (plain.login.size() > static_cast<std::size_t>(kvx::kMaxLoginLength))
                return where + " deciphered a login of " + std::to_string(plain.login.size()) + " characters";
            if (plain.password.size() > 50)
                return where + " deciphered a password of " + std::to_string(plain.password.size()) + " characters";
            const bool keyless = record.serial < 1 || record.serial > kvx::kMaxSerial || numkey < 1 || numkey > 200;
            if (keyless && (!plain.login.empty() || !plain.password.empty()))
                return where + " has no key but deciphered \"" + Printable(plain.login) + "\" / \"" +
                       Printable(plain.password) + "\"";
        }
    }
    return {};
}

std::string RandomStorable(std::mt19937& gen, int minLength, int maxLength, bool digitsOnly) {
    std::uniform_int_distribution<int> length(minLength, maxLength);
    std::uniform_int_distribution<int> any(0x21, 0x7A);
    std::uniform_int_distribution<int> digit('0', '9');
    std::string text(static_cast<std::size_t>(length(gen)), '\0');
    for (char& c : text) c = static_cast<char>(digitsOnly ? digit(gen) : any(gen));
    return text;
}

Bytes RandomBytes(std::mt19937& gen, std::size_t length) {
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>(byte(gen));
    return bytes;
}

// Bytes that never end a line, NUL included.
Bytes RandomLineBytes(std::mt19937& gen, std::size_t length) {
    Bytes bytes = RandomBytes(gen, length);
    for (char& c : bytes)
        if (c == '\r' || c == '\n') c = '\0';
    return bytes;
}

std::string_view RandomLineEnd(std::mt19937& gen) {
    static constexpr std::string_view ends[] = {"\r\n", "\r", "\n", "\n\r", "\r\n\r\n", "\r\r"};
    return ends[std::uniform_int_distribution<std::size_t>(0, std::size(ends) - 1)(gen)];
}

Bytes JoinLines(const std::vector<std::string>& lines) {
    Bytes bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace

class TestReaderRobustness : public QObject {
    Q_OBJECT

public:
    enum class Family { RandomBytes, LineEndHeavy, DigitStrings, OddSerials, MutatedFile, ManyLines, LongLines };
    Q_ENUM(Family)

private slots:
    void initTestCase();
    void realFileReadsBack();
    void anyBytes_data();
    void anyBytes();
    void oneLineDamage_data();
    void oneLineDamage();
    void damagedSerialCostsOneRecord_data();
    void damagedSerialCostsOneRecord();
    void strayLinesShiftNothing();
    void rewriteTouchesOnlyItsRecord();

private:
    Bytes MakeInput(Family family, std::mt19937& gen) const;

    QTemporaryDir dir_;
    Bytes realFile_;
    std::vector<std::string> realLines_;
    std::vector<Original> originals_;
};

// A file written the way the program writes one: serials 1 to 120 pass every
// reduced serial and wrap past 100; the Numkeys reach every branch of the
// password positions, 1 with serial 1 and 101 included.
void TestReaderRobustness::initTestCase() {
    QVERIFY(dir_.isValid());
    const std::filesystem::path folder = std::filesystem::path(dir_.path().toStdU16String()) / "data";
    const kvx::FileStatus created = kvx::EnsureDataFolder(folder);
    QVERIFY2(!created, created ? created->Describe().c_str() : "");

    std::mt19937 gen(20240611);
    kvx::RandomSource random;
    constexpr int numkeysUsed[] = {1, 2, 3, 5, 6, 7, 42, 100, 199, 200};
    for (int serial = 1; serial <= 120; ++serial) {
        const int numkey = numkeysUsed[static_cast<std::size_t>(serial) % std::size(numkeysUsed)];
        const std::string login = RandomStorable(gen, 1, kvx::kMaxLoginLength, serial % 7 == 0);
        const std::string password = RandomStorable(gen, 1, kvx::kMaxPasswordLength, serial % 5 == 0);
        const kvx::StoredFields stored = kvx::EncipherRecordFields(
            serial, numkey, login, kvx::FamilyFlagOf(login), password, kvx::FamilyFlagOf(password), random);
        const std::string website = "www.site" + std::to_string(serial) + ".example";
        const kvx::RecordLines lines =
            kvx::BuildRecordLines(serial, website, stored.loginText, stored.passwordText, random);
        const kvx::FileStatus appended = kvx::AppendRecord(folder, lines);
        QVERIFY2(!appended, appended ? appended->Describe().c_str() : "");
        originals_.push_back({serial, numkey, login, password});
    }
    const kvx::FileStatus read = kvx::ReadRecordBytes(kvx::RecordFilePath(folder), realFile_);
    QVERIFY2(!read, read ? read->Describe().c_str() : "");
    realLines_ = kvx::SplitRecordLines(realFile_);
}

// The baseline the damage tests rest on: undamaged, every record comes back.
void TestReaderRobustness::realFileReadsBack() {
    const std::vector<kvx::StoredRecord> records = kvx::GroupRecords(kvx::SplitRecordLines(realFile_));
    QCOMPARE(records.size(), originals_.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Original& original = originals_[i];
        QCOMPARE(records[i].serial, original.serial);
        const kvx::PlainFields plain =
            kvx::DecipherRecordFields(records[i].serial, original.numkey, records[i].loginText, records[i].passwordText);
        QCOMPARE(plain.login, original.login);
        QCOMPARE(plain.password, original.password);
    }
}

Bytes TestReaderRobustness::MakeInput(Family family, std::mt19937& gen) const {
    const auto pick = [&gen](int low, int high) { return std::uniform_int_distribution<int>(low, high)(gen); };
    Bytes bytes;
    switch (family) {
        case Family::RandomBytes:
            return RandomBytes(gen, static_cast<std::size_t>(pick(0, 700)));

        case Family::LineEndHeavy: {
            // Short lines over an alphabet the serial reader reacts to.
            static constexpr std::string_view alphabet("\r\n\0 0123456789-+$xX", 19);
            const int length = pick(0, 500);
            for (int i = 0; i < length; ++i) bytes.push_back(alphabet[static_cast<std::size_t>(pick(0, 18))]);
            return bytes;
        }

        case Family::DigitStrings: {
            const int lineCount = pick(0, 40);
            for (int i = 0; i < lineCount; ++i) {
                bytes += RandomStorable(gen, 0, 300, true);
                bytes += RandomLineEnd(gen);
            }
            return bytes;
        }

        case Family::OddSerials: {
            // Real stored texts behind serials a reader may meet in a hand-edited
            // file; 0 and the negatives have no key, the rest decipher something.
            static constexpr std::string_view prefixes[] = {
                std::string_view("000", 3), "-01", "-99", "abc", "   ", "x00", "$00", "0x0", "+00",
                std::string_view("\0\0\0", 3), "-0x", "$FF", "x3e", " 12", "+12", "0x9", "-5a", "999", "1e3"};
            const int recordCount = pick(1, 12);
            for (int i = 0; i < recordCount; ++i) {
                const std::size_t source = 4 * static_cast<std::size_t>(pick(0, static_cast<int>(realLines_.size() / 4) - 1));
                const std::string_view prefix = prefixes[static_cast<std::size_t>(pick(0, std::size(prefixes) - 1))];
                for (std::size_t line = 0; line < 4; ++line) {
                    bytes += prefix;
                    bytes += realLines_[source + line].substr(3);
                    bytes += RandomLineEnd(gen);
                }
            }
            return bytes;
        }

        case Family::MutatedFile: {
            bytes = realFile_;
            const int mutations = pick(1, 25);
            for (int m = 0; m < mutations && !bytes.empty(); ++m) {
                const auto at = static_cast<std::size_t>(pick(0, static_cast<int>(bytes.size()) - 1));
                switch (pick(0, 5)) {
                    case 0: bytes[at] = static_cast<char>(pick(0, 255)); break;
                    case 1: bytes.insert(at, RandomLineEnd(gen)); break;
                    case 2: bytes.erase(at, static_cast<std::size_t>(pick(1, 600))); break;
                    case 3: bytes.insert(at, bytes.substr(at, static_cast<std::size_t>(pick(1, 2000)))); break;
                    case 4: bytes.resize(at); break;
                    default: bytes.insert(at, RandomStorable(gen, 1, 6, true)); break;
                }
            }
            return bytes;
        }

        case Family::ManyLines: {
            // Past four digits of lines: serials repeat and wrap, nothing may care.
            const int lineCount = pick(10000, 12500);
            for (int i = 0; i < lineCount; ++i) {
                bytes += kvx::FormatSerial(i / 4 % 1200);
                bytes += ' ';
                bytes += RandomStorable(gen, 0, 40, i % 3 == 0);
                bytes += RandomLineEnd(gen);
            }
            return bytes;
        }

        case Family::LongLines: {
            // A record whose fields are megabytes long, then a lone huge line.
            bytes = "001 " + RandomLineBytes(gen, 300000) + "\r\n";
            bytes += "001 " + RandomLineBytes(gen, 1000) + "\r\n";
            bytes += "001 5" + RandomStorable(gen, 1000000, 1000000, false) + "\r\n";
            bytes += "001 " + RandomLineBytes(gen, 1500000) + "\r\n";
            bytes += RandomLineBytes(gen, 2000000);
            return bytes;
        }
    }
    return bytes;
}

void TestReaderRobustness::anyBytes_data() {
    QTest::addColumn<Family>("family");
    QTest::addColumn<int>("count");
    QTest::addColumn<unsigned>("seed");

    QTest::newRow("random bytes") << Family::RandomBytes << 3000 << 11u;
    QTest::newRow("line ends and serial characters") << Family::LineEndHeavy << 3000 << 12u;
    QTest::newRow("digit strings") << Family::DigitStrings << 1000 << 13u;
    QTest::newRow("serials that are not numbers") << Family::OddSerials << 1000 << 14u;
    QTest::newRow("damaged real file") << Family::MutatedFile << 300 << 15u;
    QTest::newRow("more than 9999 lines") << Family::ManyLines << 3 << 16u;
    QTest::newRow("very long lines") << Family::LongLines << 2 << 17u;
}

void TestReaderRobustness::anyBytes() {
    QFETCH(Family, family);
    QFETCH(int, count);
    QFETCH(unsigned, seed);

    std::mt19937 gen(seed);
    for (int i = 0; i < count; ++i) {
        const Bytes input = MakeInput(family, gen);
        const std::string broken = CheckReadingChain(input);
        if (!broken.empty())
            QFAIL(qPrintable(QStringLiteral("input %1 of %2 bytes starting \"%3\": %4")
                                 .arg(i)
                                 .arg(input.size())
                                 .arg(QString::fromStdString(Printable(input)))
                                 .arg(QString::fromStdString(broken))));
    }
}

// Damage confined to the contents of one line of a record (its serial and
// blank kept) may change at most the field that line stores. The mix line
// stores nothing the reader needs, so damage there changes nothing at all.
void TestReaderRobustness::oneLineDamage_data() {
    QTest::addColumn<int>("damagedLine");
    QTest::addColumn<bool>("loginMayChange");
    QTest::addColumn<bool>("passwordMayChange");

    QTest::newRow("website content") << 0 << false << false;
    QTest::newRow("mix line") << 1 << false << false;
    QTest::newRow("login line") << 2 << true << false;
    QTest::newRow("password line") << 3 << false << true;
}

void TestReaderRobustness::oneLineDamage() {
    QFETCH(int, damagedLine);
    QFETCH(bool, loginMayChange);
    QFETCH(bool, passwordMayChange);

    const std::vector<std::string>& cleanLines = realLines_;
    QCOMPARE(cleanLines.size(), 4 * originals_.size());
    const std::vector<kvx::StoredRecord> cleanRecords = kvx::GroupRecords(cleanLines);

    std::mt19937 gen(static_cast<unsigned>(100 + damagedLine));
    const auto pick = [&gen](int low, int high) { return std::uniform_int_distribution<int>(low, high)(gen); };
    for (int round = 0; round < 250; ++round) {
        const auto target = static_cast<std::size_t>(pick(0, static_cast<int>(originals_.size()) - 1));
        std::vector<std::string> lines = cleanLines;
        std::string& line = lines[4 * target + static_cast<std::size_t>(damagedLine)];
        const std::size_t keep = 4;
        switch (pick(0, 3)) {
            case 0:  // scattered bytes
                for (int n = pick(1, 12); n > 0; --n) {
                    if (line.size() <= keep) break;
                    const auto at = static_cast<std::size_t>(pick(static_cast<int>(keep), static_cast<int>(line.size()) - 1));
                    line[at] = RandomLineBytes(gen, 1)[0];
                }
                break;
            case 1:  // replaced outright, possibly longer than any real line
                line = line.substr(0, keep) + RandomLineBytes(gen, static_cast<std::size_t>(pick(1, 900)));
                break;
            case 2:  // cut short
                line.resize(static_cast<std::size_t>(pick(std::max(1, static_cast<int>(keep)), static_cast<int>(line.size()))));
                break;
            default:  // grown
                line += RandomLineBytes(gen, static_cast<std::size_t>(pick(1, 400)));
                break;
        }

        const std::vector<kvx::StoredRecord> records = kvx::GroupRecords(kvx::SplitRecordLines(JoinLines(lines)));
        QCOMPARE(records.size(), originals_.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            const Original& original = originals_[i];
            QCOMPARE(records[i].serial, original.serial);
            if (!(i == target && damagedLine == 0)) QCOMPARE(records[i].website, cleanRecords[i].website);
            const kvx::PlainFields plain = kvx::DecipherRecordFields(records[i].serial, original.numkey,
                                                                     records[i].loginText, records[i].passwordText);
            if (!(i == target && loginMayChange)) QCOMPARE(plain.login, original.login);
            if (!(i == target && passwordMayChange)) QCOMPARE(plain.password, original.password);
        }
    }
}

// Damage to the serial or blank of one line costs that record and no other:
// the reader reports its lines as stray, from its first line on.
void TestReaderRobustness::damagedSerialCostsOneRecord_data() {
    QTest::addColumn<int>("damagedLine");
    QTest::newRow("website line") << 0;
    QTest::newRow("mix line") << 1;
    QTest::newRow("login line") << 2;
    QTest::newRow("password line") << 3;
}

void TestReaderRobustness::damagedSerialCostsOneRecord() {
    QFETCH(int, damagedLine);
    std::mt19937 gen(static_cast<unsigned>(200 + damagedLine));
    const auto pick = [&gen](int low, int high) { return std::uniform_int_distribution<int>(low, high)(gen); };
    for (int round = 0; round < 100; ++round) {
        const auto target = static_cast<std::size_t>(pick(0, static_cast<int>(originals_.size()) - 1));
        std::vector<std::string> lines = realLines_;
        std::string& line = lines[4 * target + static_cast<std::size_t>(damagedLine)];
        const auto at = static_cast<std::size_t>(pick(0, 3));
        // Neither a digit nor a blank, so the line begins with no serial at
        // all. (A line that took the next record's serial would join that
        // record's first three lines, as four lines of one serial.)
        char replacement = RandomLineBytes(gen, 1)[0];
        if (replacement == ' ' || (replacement >= '0' && replacement <= '9')) replacement = 'x';
        line[at] = replacement;

        std::vector<std::size_t> numbers;
        const std::vector<std::string> table = kvx::SplitRecordLines(JoinLines(lines), numbers);
        const std::vector<kvx::StoredRecord> records = kvx::GroupRecords(table);
        QCOMPARE(records.size(), originals_.size() - 1);
        for (std::size_t i = 0, original = 0; i < records.size(); ++i, ++original) {
            if (original == target) ++original;
            QCOMPARE(records[i].serial, originals_[original].serial);
            const kvx::PlainFields plain = kvx::DecipherRecordFields(records[i].serial, originals_[original].numkey,
                                                                     records[i].loginText, records[i].passwordText);
            QCOMPARE(plain.login, originals_[original].login);
            QCOMPARE(plain.password, originals_[original].password);
        }
        QCOMPARE(kvx::GroupLines(table).strayLines, std::size_t(4));
        QCOMPARE(kvx::FirstStrayLine(table, numbers), 4 * target + 1);
    }
}

// Lines that belong to no record, put between records or after the last, no
// longer shift later records onto the wrong lines: every record reads back,
// the first foreign line is the one reported, and storing is refused exactly
// when such lines end the file.
void TestReaderRobustness::strayLinesShiftNothing() {
    std::mt19937 gen(300);
    const auto pick = [&gen](int low, int high) { return std::uniform_int_distribution<int>(low, high)(gen); };
    const int recordCount = static_cast<int>(originals_.size());
    for (int round = 0; round < 200; ++round) {
        // Up to three lines of one kind at each chosen place, so they never
        // make four lines of one serial among themselves.
        std::vector<std::vector<std::string>> inserted(originals_.size() + 1);
        int firstPlace = recordCount + 1;
        for (int n = pick(1, 6); n > 0; --n) {
            const int place = pick(0, recordCount);
            firstPlace = std::min(firstPlace, place);
            std::vector<std::string>& here = inserted[static_cast<std::size_t>(place)];
            if (!here.empty()) continue;
            const int kind = pick(0, 3);
            for (int count = pick(1, 3); count > 0; --count) {
                switch (kind) {
                    case 0: here.push_back("x" + RandomLineBytes(gen, static_cast<std::size_t>(pick(0, 300)))); break;
                    case 1: here.push_back("-99 " + RandomStorable(gen, 0, 40, false)); break;
                    case 2: here.push_back("000 " + RandomStorable(gen, 0, 40, true)); break;
                    default:  // a line of a record that is not there
                        here.push_back("998" + realLines_[static_cast<std::size_t>(pick(0, 3))].substr(3));
                        break;
                }
            }
        }
        std::vector<std::string> lines;
        for (std::size_t r = 0; r <= originals_.size(); ++r) {
            lines.insert(lines.end(), inserted[r].begin(), inserted[r].end());
            if (r == originals_.size()) break;
            const auto first = realLines_.begin() + static_cast<std::ptrdiff_t>(4 * r);
            lines.insert(lines.end(), first, first + 4);
        }

        std::vector<std::size_t> numbers;
        const std::vector<std::string> table = kvx::SplitRecordLines(JoinLines(lines), numbers);
        const std::vector<kvx::StoredRecord> records = kvx::GroupRecords(table);
        QCOMPARE(records.size(), originals_.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            QCOMPARE(records[i].serial, originals_[i].serial);
            const kvx::PlainFields plain = kvx::DecipherRecordFields(records[i].serial, originals_[i].numkey,
                                                                     records[i].loginText, records[i].passwordText);
            QCOMPARE(plain.login, originals_[i].login);
            QCOMPARE(plain.password, originals_[i].password);
        }
        QCOMPARE(kvx::FirstStrayLine(table, numbers), 4 * static_cast<std::size_t>(firstPlace) + 1);
        const int next = kvx::NextSerial(table);
        QCOMPARE(next, recordCount + 1);
        QCOMPARE(bool(kvx::CheckAppendable(table, numbers, next)), !inserted.back().empty());
    }
}

// On damaged copies of the real file, amending a record that one group
// carries changes its four lines and nothing else: every other line keeps its
// text and its line number, and a record carried twice is refused untouched.
void TestReaderRobustness::rewriteTouchesOnlyItsRecord() {
    const std::filesystem::path folder = std::filesystem::path(dir_.path().toStdU16String()) / "amended";
    QVERIFY(!kvx::EnsureDataFolder(folder));
    const std::filesystem::path file = kvx::RecordFilePath(folder);
    std::mt19937 gen(400);
    int amended = 0;
    for (int round = 0; round < 150; ++round) {
        const Bytes before = MakeInput(Family::MutatedFile, gen);
        std::vector<std::size_t> oldNumbers;
        const std::vector<std::string> oldLines = kvx::SplitRecordLines(before, oldNumbers);
        const kvx::LineGrouping grouping = kvx::GroupLines(oldLines);
        if (grouping.recordStarts.empty()) continue;
        const std::size_t start =
            grouping.recordStarts[std::uniform_int_distribution<std::size_t>(0, grouping.recordStarts.size() - 1)(gen)];
        const int serial = kvx::SerialOfLine(oldLines[start]);
        const auto carries = [&](std::size_t first) { return kvx::SerialOfLine(oldLines[first]) == serial; };
        const bool once = std::count_if(grouping.recordStarts.begin(), grouping.recordStarts.end(), carries) == 1;

        kvx::RecordLines record{serial, {}};
        for (std::size_t k = 0; k < 4; ++k) record.lines[k] = kvx::FormatSerial(serial) + " new" + std::to_string(k);
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << before;
        }
        const kvx::RewriteResult result = kvx::RewriteRecordFile(folder, record);
        Bytes after;
        QVERIFY(!kvx::ReadRecordBytes(file, after));
        if (!once) {
            QVERIFY(result.outcome == kvx::RewriteResult::Outcome::Failed);
            QCOMPARE(after, before);
            continue;
        }
        QVERIFY2(result.outcome == kvx::RewriteResult::Outcome::Done,
                 result.problem ? result.problem->Describe().c_str() : "");
        ++amended;
        std::vector<std::size_t> newNumbers;
        const std::vector<std::string> newLines = kvx::SplitRecordLines(after, newNumbers);
        QCOMPARE(newLines.size(), oldLines.size());
        for (std::size_t i = 0; i < oldLines.size(); ++i) {
            const bool replaced = i >= start && i < start + 4;
            QCOMPARE(newLines[i], replaced ? record.lines[i - start] : oldLines[i]);
            QCOMPARE(newNumbers[i], oldNumbers[i]);
        }
    }
    QVERIFY(amended > 50);  // the property was tried on enough files to mean something
}

QTEST_APPLESS_MAIN(TestReaderRobustness)

#include "tst_ReaderRobustness.moc"
