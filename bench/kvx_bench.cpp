// Costs of the cipher and of loading a full record file. The reader's figure
// to watch is ReadAndDecipherAll against ReadLines: opening the amend window
// deciphers every record, and that work should stay a small multiple of just
// getting the bytes off the disk.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "NumkeyCipher.h"
#include "RandomSource.h"
#include "RecordFile.h"

namespace {

namespace fs = std::filesystem;

// Times enciphering and deciphering single records in memory, then reading a record file with and
// without deciphering its fields. The plain text of a record follows from its serial alone, so a
// benchmark can compare what it deciphers with the sample it started from, provided both
// directions use this one number. The file benchmarks borrow a folder through gFolders, which main
// must set before it runs them. Checks and setup sit outside the timed loops, and a failed check
// marks the run as an error.
constexpr int kNumkey = 73;

// Fields shaped like what people store: e-mail style logins of various
// lengths, a few all-digit ones (customer numbers), passwords up to the limit.
struct SampleField {
    const char* login;
    const char* password;
};

constexpr SampleField kSamples[] = {
    {"alice.smith@example.org", "Tr0ub4dor&3x"},
    {"bob", "correcthorsebat"},
    {"4711008815", "918273"},
    {"m.o'connor_1979@mail.example.net", "p@ssW0rd!2024zz"},
    {"wolfgang.amadeus.mozart.salzburg@example.at", "Q7$kL2#vN9"},
    {"00012345", "1234567890123456"},
    {"x", "y"},
    {"jane_doe", "S3cure-Passw0rd!"},
};
constexpr std::size_t kSampleCount = sizeof kSamples / sizeof kSamples[0];

// Wraps round the table, so any serial from 1 up has a sample: with eight samples, serial 1 takes
// index 1, serial 8 takes index 0 and serial 999 takes index 7. Writer and checker both pick
// through here, so they agree without keeping the plain texts.
const SampleField& SampleFor(int serial) { return kSamples[static_cast<std::size_t>(serial) % kSampleCount]; }

// The serial goes into the cipher as well as choosing the sample, so deciphering must be given the
// same serial again.
kvx::StoredFields EncipherSample(int serial, kvx::RandomSource& random) {
    const SampleField& sample = SampleFor(serial);
    return kvx::EncipherRecordFields(serial, kNumkey, sample.login, kvx::FamilyFlagOf(sample.login), sample.password,
                                     kvx::FamilyFlagOf(sample.password), random);
}

// Record files written through the core, one per record count asked for,
// made on first use and removed when the run ends.
class RecordFolders {
public:
    ~RecordFolders() {
        std::error_code ignored;
        // The error_code overload keeps a folder that cannot be removed from throwing out of the
        // destructor; the loop goes on to the next one.
        for (const auto& [count, folder] : folders_) fs::remove_all(folder, ignored);
    }

    // Google Benchmark may call a benchmark function several times while it settles the iteration
    // count; the map lets those calls share one folder instead of writing the records again. The
    // reference stays valid when other counts are added, since a std::map does not move its
    // elements.
    const fs::path& FolderWith(int recordCount) {
        auto found = folders_.find(recordCount);
        if (found != folders_.end()) return found->second;
        // Process id, clock reading and record count together keep folders of different runs and
        // counts apart in the shared temporary directory.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        fs::path folder = fs::temp_directory_path() /
                          ("kvx_bench_" + std::to_string(::getpid()) + "_" + std::to_string(stamp) + "_" +
                           std::to_string(recordCount));
        // Registered before anything is written so a failure half way still
        // leaves nothing behind.
        const fs::path& kept = folders_.emplace(recordCount, folder).first->second;
        Fill(kept, recordCount);
        return kept;
    }

private:
    // Appends serials 1 to recordCount in ascending order. BM_ReadAndDecipherAll relies on that
    // order when it looks for serial n at index n - 1. A FileStatus that tests true holds an
    // error, which is thrown here and caught in main.
    static void Fill(const fs::path& folder, int recordCount) {
        if (kvx::FileStatus status = kvx::EnsureDataFolder(folder)) throw std::runtime_error(status->Describe());
        kvx::RandomSource random;
        for (int serial = 1; serial <= recordCount; ++serial) {
            const kvx::StoredFields stored = EncipherSample(serial, random);
            const std::string website = "https://site" + std::to_string(serial) + ".example.com/login";
            const kvx::RecordLines lines =
                kvx::BuildRecordLines(serial, website, stored.loginText, stored.passwordText, random);
            if (kvx::FileStatus status = kvx::AppendRecord(folder, lines)) throw std::runtime_error(status->Describe());
        }
    }

    std::map<int, fs::path> folders_;
};

// Benchmarks are registered before main runs and take only a State, so they reach the folders
// through this pointer. The object itself belongs to main, whose return removes the folders.
RecordFolders* gFolders = nullptr;

void BM_EncipherRecord(benchmark::State& state) {
    kvx::RandomSource random;
    int serial = 0;
    for (auto _ : state) {
        // Cycles through 1 to kMaxSerial: the starting 0 gives 1, and kMaxSerial gives 0 + 1,
        // which is 1 again. Zero is never enciphered.
        serial = serial % kvx::kMaxSerial + 1;
        kvx::StoredFields stored = EncipherSample(serial, random);
        // The result is otherwise unused; these two calls keep the optimiser from dropping the
        // work being timed.
        benchmark::DoNotOptimize(stored);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncipherRecord);

void BM_DecipherRecord(benchmark::State& state) {
    kvx::RandomSource random;
    std::vector<kvx::StoredFields> stored;
    stored.reserve(kvx::kMaxSerial);
    // Enciphered ahead of the loop so that only deciphering is timed. Serial n lies at index n -
    // 1.
    for (int serial = 1; serial <= kvx::kMaxSerial; ++serial) stored.push_back(EncipherSample(serial, random));

    int serial = 0;
    for (auto _ : state) {
        serial = serial % kvx::kMaxSerial + 1;
        const kvx::StoredFields& fields = stored[static_cast<std::size_t>(serial - 1)];
        kvx::PlainFields plain = kvx::DecipherRecordFields(serial, kNumkey, fields.loginText, fields.passwordText);
        benchmark::DoNotOptimize(plain);
        benchmark::ClobberMemory();
    }
    // A wrong round trip would make the figure meaningless.
    for (int check = 1; check <= kvx::kMaxSerial; check += 97) {
        const kvx::StoredFields& fields = stored[static_cast<std::size_t>(check - 1)];
        const kvx::PlainFields plain = kvx::DecipherRecordFields(check, kNumkey, fields.loginText, fields.passwordText);
        if (plain.login != SampleFor(check).login || plain.password != SampleFor(check).password)
            state.SkipWithError("deciphered record differs from what was enciphered");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecipherRecord);

void BM_ReadLines(benchmark::State& state) {
    const int recordCount = static_cast<int>(state.range(0));
    const fs::path& folder = gFolders->FolderWith(recordCount);
    std::vector<std::string> table;
    std::vector<std::size_t> lineNumbers;  // the windows read them too, to name a stray line
    for (auto _ : state) {
        if (kvx::FileStatus status = kvx::ReadRecordLines(folder, table, lineNumbers)) {
            state.SkipWithError(status->Describe().c_str());
            // SkipWithError does not leave a range-for loop by itself, so the break is needed.
            break;
        }
        benchmark::DoNotOptimize(table.data());
        benchmark::ClobberMemory();
    }
    // Four lines per record, so 999 records must give 3,996. The table is reused across
    // iterations, so this also shows that a read replaces its contents rather than adding to them.
    if (table.size() != static_cast<std::size_t>(recordCount) * 4) state.SkipWithError("unexpected line count");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(kvx::RecordFilePath(folder))));
    state.SetItemsProcessed(state.iterations() * recordCount);
}
BENCHMARK(BM_ReadLines)->Arg(999);

// Repeats the read of BM_ReadLines on the same folder, then groups the lines and deciphers login
// and password, so the difference between the two figures is the cost of those added steps.
void BM_ReadAndDecipherAll(benchmark::State& state) {
    const int recordCount = static_cast<int>(state.range(0));
    const fs::path& folder = gFolders->FolderWith(recordCount);
    std::vector<std::string> table;
    std::vector<std::size_t> lineNumbers;
    std::vector<kvx::PlainFields> plain;
    plain.reserve(static_cast<std::size_t>(recordCount));
    for (auto _ : state) {
        if (kvx::FileStatus status = kvx::ReadRecordLines(folder, table, lineNumbers)) {
            state.SkipWithError(status->Describe().c_str());
            break;
        }
        const std::vector<kvx::StoredRecord> records = kvx::GroupRecords(table);
        // Clearing keeps the capacity reserved above, so growing this vector is not part of the
        // timing.
        plain.clear();
        for (const kvx::StoredRecord& record : records)
            plain.push_back(kvx::DecipherRecordFields(record.serial, kNumkey, record.loginText, record.passwordText));
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
    }
    // The count is settled first because the comparison below indexes plain by serial and would
    // run past the end of a shorter result.
    if (plain.size() != static_cast<std::size_t>(recordCount)) {
        state.SkipWithError("unexpected record count");
    } else {
        for (int serial = 1; serial <= recordCount; ++serial) {
            const kvx::PlainFields& fields = plain[static_cast<std::size_t>(serial - 1)];
            if (fields.login != SampleFor(serial).login || fields.password != SampleFor(serial).password) {
                state.SkipWithError("a record read back differs from what was written");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
}
BENCHMARK(BM_ReadAndDecipherAll)->Arg(999);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Declared outside the try block so that it outlives the benchmarks and is destroyed on both
    // returns below, which removes the folders even after a failure while writing them.
    RecordFolders folders;
    gFolders = &folders;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kvx_bench: %s\n", error.what());
        benchmark::Shutdown();
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
