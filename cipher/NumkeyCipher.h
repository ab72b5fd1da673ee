#pragma once

#include <string>
#include <string_view>

#include "RandomSource.h"
#include "WipeString.h"
#include "getARRAY.h"

namespace kvx {

struct StoredFields {
    std::string loginText;
    std::string passwordText;
};

struct PlainFields {
    std::string login;
    std::string password;
};

// Overwrites deciphered texts before they are let go.
inline void WipePlainFields(PlainFields& fields) {
    WipeString(fields.login);
    WipeString(fields.password);
}

struct Verification {
    char mark = 'N';  // 'Y' when both fields came back as typed
    PlainFields deciphered;
};

constexpr int kMaxLoginLength = 50;
constexpr int kMaxPasswordLength = 16;

// 'N' when the field is made of the digits 0-9 only, 'A' otherwise.
char FamilyFlagOf(std::string_view field);

// True when every byte lies from '!' (0x21) to 'z' (0x7A).
bool IsStorableFieldText(std::string_view field);

// Writes c at pos (counted from 1), or appends it when pos lies past the end.
void PlaceChar(std::string& body, int pos, char c);

// Enciphers the login, then the password. The serial must be 1..999, the
// Numkey 1..200, the login 1..50 and the password 1..16 storable bytes, each
// flag 'A' or 'N'; anything else throws std::invalid_argument, so nothing
// unreadable is ever produced.
StoredFields EncipherRecordFields(int serial, int numkey, std::string_view login, char loginFlag,
                                  std::string_view password, char passwordFlag, RandomSource& random);

// One stored field back to clear text. r outside 1..100 gives an empty field.
std::string DecipherField(std::string_view storedText, int reducedSerial, const PositionSet& positions);

// Never fails: a serial outside 1..999 or a Numkey outside 1..200 gives empty
// fields, and damaged texts give shorter or wrong fields.
PlainFields DecipherRecordFields(int serial, int numkey, std::string_view loginText,
                                 std::string_view passwordText);

Verification VerifyRecord(int serial, int numkey, std::string_view loginText, std::string_view passwordText,
                          std::string_view typedLogin, std::string_view typedPassword);

}  // namespace kvx
