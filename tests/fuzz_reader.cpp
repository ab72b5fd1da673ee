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

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz_reader: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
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
    Require(kept + lineEnds == bytes.size(), "bytes were lost or invented by the split");

    const std::vector<kvx::StoredRecord> records = kvx::GroupRecords(lines);
    Require(records.size() == lines.size() / 4, "wrong number of records");
    for (const kvx::StoredRecord& record : records) {
        const kvx::PlainFields plain =
            kvx::DecipherRecordFields(record.serial, numkey, record.loginText, record.passwordText);
        Require(plain.login.size() <= 50 && plain.password.size() <= 50, "a deciphered field is too long");
        if (record.serial < 1 || record.serial > kvx::kMaxSerial)
            Require(plain.login.empty() && plain.password.empty(), "a serial without key deciphered something");
    }
    return 0;
}
