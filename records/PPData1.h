#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RandomSource.h"
#include "WipeString.h"
#include "getSCALE.h"

namespace kvx {

// One deciphered record of the amend window's lookup table.
struct LookupEntry {
    std::string serialText;
    std::string website;
    std::string login;
    std::string password;
};

// Overwrites every deciphered text of the table and empties it. Websites are
// stored in clear in the file anyway.
inline void WipeLookupTable(std::vector<LookupEntry>& table) {
    for (LookupEntry& entry : table) {
        WipeString(entry.login);
        WipeString(entry.password);
    }
    table.clear();
    table.shrink_to_fit();
}

// The values every window shares for the whole run. main() makes one and hands
// it to the windows; tests make their own, so each starts clean. Nothing here
// is ever written to disk.
struct PPData1 {
    PPData1() = default;
    // Secrets are not copied about; what is left at exit is overwritten.
    PPData1(const PPData1&) = delete;
    PPData1& operator=(const PPData1&) = delete;
    ~PPData1() {
        WipeWorkingValues();
        WipeLookupTable(RecordLookupTable);
    }

    // The window that captured the working values wipes them when it closes:
    // the login, the password and the Numkey last typed.
    void WipeWorkingValues() {
        WipeCapturedSecrets();
        numkeyValue = 0;
    }
    // The login and password last captured; the window takes them from its
    // boxes again before it stores.
    void WipeCapturedSecrets() {
        WipeString(capturedLogin);
        WipeString(capturedPassword);
    }

    // Working values of the entry fields, written when a field is left and
    // read by CONFIRM; wiped when their window closes.
    std::string capturedWebsite;
    std::string capturedLogin;
    std::string capturedPassword;
    std::int32_t numkeyValue = 0;
    std::string loginFamilyFlag;     // "A" or "N"; empty until the first valid exit
    std::string passwordFamilyFlag;  // likewise

    // The record file's non-empty lines in file order; grows as needed.
    std::vector<std::string> RecordLineTable;
    // Beside it, the file line number of each (empty lines counted), for
    // telling the user where the file stops being well-formed.
    std::vector<std::size_t> RecordLineNumbers;
    // The amend window's deciphered records, in file order.
    std::vector<LookupEntry> RecordLookupTable;

    // Amend window: serial of the last record seen, the number of the last
    // lookup and its serial text, and the serial text under amendment.
    int lastSerial = 0;
    std::int32_t typedNumber = 0;
    std::string targetSerialText;
    std::string amendedSerialText;

    // Screen size recorded by the last activation of any window; every
    // window scales by it.
    ScreenSize storedScreen;

    // The program's one random source, in its fixed starting state.
    RandomSource random;
};

}  // namespace kvx
