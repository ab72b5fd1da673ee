// Writes sample records 1..COUNT under a Numkey into a data folder, through the
// same core the input window stores with, so that a window test can start from
// a record file a user would have after many INPUTs.
#include <cstdio>
#include <cstdlib>

#include "RandomSource.h"
#include "Records.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: kvx_write_records DATA_FOLDER COUNT NUMKEY\n", stderr);
        return 2;
    }
    kvx::RandomSource random;
    if (!kvx::testing::WriteRecords(argv[1], std::atoi(argv[2]), std::atoi(argv[3]), random)) {
        std::fprintf(stderr, "kvx_write_records: could not write the records into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
