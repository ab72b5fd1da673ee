#pragma once

#include <QString>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "NumkeyCipher.h"
#include "RecordFile.h"

namespace kvx::testing {

struct PlainRecord {
    std::string website;
    std::string login;
    std::string password;
};

// What record number n holds in the files these helpers write.
inline PlainRecord SampleRecord(int serial) {
    const std::string n = std::to_string(serial);
    return {"site" + n + ".example", serial % 3 == 0 ? n + "0" + n : "user" + n, "pw" + n + "!"};
}

// Writes records 1..count through the core, as the input window would; record
// number `serial` gets `website` instead of its own (a damaged or hand-edited
// file may hold a website of any length).
inline bool WriteRecordsWithWebsite(const std::filesystem::path& folder, int count, int numkey, RandomSource& random,
                                    int serial, const std::string& website) {
    if (EnsureDataFolder(folder)) return false;
    for (int n = 1; n <= count; ++n) {
        const PlainRecord plain = SampleRecord(n);
        const StoredFields stored = EncipherRecordFields(n, numkey, plain.login, FamilyFlagOf(plain.login),
                                                         plain.password, FamilyFlagOf(plain.password), random);
        const std::string& shown = n == serial ? website : plain.website;
        if (AppendRecord(folder, BuildRecordLines(n, shown, stored.loginText, stored.passwordText, random)))
            return false;
    }
    return true;
}

inline bool WriteRecords(const std::filesystem::path& folder, int count, int numkey, RandomSource& random) {
    return WriteRecordsWithWebsite(folder, count, numkey, random, 0, {});
}

// A website of a megabyte, as a damaged file may hold.
inline std::string OverlongWebsite(int serial) { return SampleRecord(serial).website + "/" + std::string(1 << 20, 'x'); }

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace kvx::testing
