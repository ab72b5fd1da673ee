// Prints every complete record of a data folder's record file, deciphered with
// a Numkey: serial, website, login and password, separated by tabs. The
// end-to-end test uses it to check what the program stored.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "NumkeyCipher.h"
#include "RecordFile.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: kvx_dump_records DATA_FOLDER NUMKEY\n", stderr);
        return 2;
    }
    std::vector<std::string> lines;
    if (const kvx::FileStatus failed = kvx::ReadRecordLines(argv[1], lines)) {
        std::fprintf(stderr, "kvx_dump_records: %s\n", failed->Describe().c_str());
        return 1;
    }
    const int numkey = std::atoi(argv[2]);
    for (const kvx::StoredRecord& record : kvx::GroupRecords(lines)) {
        const kvx::PlainFields plain =
            kvx::DecipherRecordFields(record.serial, numkey, record.loginText, record.passwordText);
        std::printf("%s\t%s\t%s\t%s\n", kvx::FormatSerial(record.serial).c_str(), record.website.c_str(),
                    plain.login.c_str(), plain.password.c_str());
    }
    return 0;
}
