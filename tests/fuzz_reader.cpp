// libFuzzer entry for the reading chain. The first byte picks the Numkey so the
// fuzzer can steer every branch of the password positions; the rest is the
// record file's bytes. Besides the sanitizers, a few cheap invariants abort on
// a wrong answer so the fuzzer reports it like a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "NumkeyCipher.h"
#include "RecordFile.h"

namespace {

// Unlike assert, this still checks in builds that define NDEBUG.
void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz_reader: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no byte to take the Numkey from.
    if (size == 0) return 0;
    // Gives 1..200: byte 0 gives 1, 199 gives 200, and 200 starts again at 1.
    const int numkey = data[0] % 200 + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::vector<std::string> lines = kvx::SplitRecordLines(bytes);
    std::size_t kept = 0;
    for (const std::string& line : lines) {
        Require(!line.empty(), "an empty line was returned");
        Require(line.find_first_of("\r\n") == std::string::npos, "a line holds a line end");
        kept += line.size();
    }
    std::size_t lineEnds = 0;
    for (const char c : bytes) lineEnds += (c == '\r' || c == '\n') ? 1 : 0;
    // Each byte must be in a returned line or be a line end. For "ab\r\n\ncd" that is 4 kept bytes
    // plus 3 line ends, 7 in all.
    Require(kept + lineEnds == bytes.size(), "bytes were lost or invented by the split");

    std::vector<std::size_t> numbers;
    Require(kvx::SplitRecordLines(bytes, numbers) == lines, "the numbered split differs");
    // Numbers must rise but may leave gaps, as empty lines are not returned. Two line ends allow
    // at most three lines, hence lineEnds + 1.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        Require(numbers[i] >= 1 && numbers[i] <= lineEnds + 1 && (i == 0 || numbers[i] > numbers[i - 1]),
                "line numbers out of order or beyond the file");

    const kvx::LineGrouping grouping = kvx::GroupLines(lines);
    // A record takes four lines, so ten lines with two records must leave two strays.
    Require(4 * grouping.recordStarts.size() + grouping.strayLines == lines.size(), "lines lost by the grouping");
    for (std::size_t r = 0; r < grouping.recordStarts.size(); ++r) {
        const std::size_t start = grouping.recordStarts[r];
        // Starts at least four apart keep a line from belonging to two records. The range check
        // also keeps the reads of lines[start + k] below within bounds.
        Require(start + 4 <= lines.size() && (r == 0 || start >= grouping.recordStarts[r - 1] + 4), "records overlap");
        const int serial = kvx::SerialOfLine(lines[start]);
        Require(serial >= 1 && serial <= kvx::kMaxSerial, "a record without a serial");
        for (std::size_t k = 1; k < 4; ++k)
            Require(lines[start + k].compare(0, 4, lines[start], 0, 4) == 0, "a record of lines with other serials");
    }
    // One past the highest serial is an allowed answer. The two calls after the check have their
    // results dropped; they run only so that the sanitizers can watch them.
    const int next = kvx::NextSerial(lines);
    Require(next >= 1 && next <= kvx::kMaxSerial + 1, "NextSerial outside 1..1000");
    (void)kvx::CheckAppendable(lines, numbers, next);
    (void)kvx::FirstStrayLine(lines, numbers);

    const std::vector<kvx::StoredRecord> records = kvx::GroupRecords(lines);
    // GroupRecords must find the same records as GroupLines did.
    Require(records.size() == grouping.recordStarts.size(), "wrong number of records");
    for (const kvx::StoredRecord& record : records) {
        const kvx::PlainFields plain =
            kvx::DecipherRecordFields(record.serial, numkey, record.loginText, record.passwordText);
        Require(plain.login.size() <= 50 && plain.password.size() <= 50, "a deciphered field is too long");
    }
    return 0;
}
