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

// Writes records 1..count through the core, as the input window would.
inline bool WriteRecords(const std::filesystem::path& folder, int count, int numkey, RandomSource& random) {
    if (EnsureDataFolder(folder)) return false;
    for (int serial = 1; serial <= count; ++serial) {
        const PlainRecord plain = SampleRecord(serial);
        const StoredFields stored = EncipherRecordFields(serial, numkey, plain.login, FamilyFlagOf(plain.login),
                                                         plain.password, FamilyFlagOf(plain.password), random);
        if (AppendRecord(folder, BuildRecordLines(serial, plain.website, stored.loginText, stored.passwordText, random)))
            return false;
    }
    return true;
}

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
