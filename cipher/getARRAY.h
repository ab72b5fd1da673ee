#pragma once

#include <array>
#include <string>
#include <string_view>

#include "RandomSource.h"

namespace kvx {

enum class CarrierTable { LoginAlpha, PasswordAlpha, Digit };

// Pi is the place (counted from 1) of a field's character number i in its
// carrier. A login uses all fifty, a password the first sixteen, but decoys
// keep clear of all fifty.
using PositionSet = std::array<int, 50>;

constexpr int kCarrierLength = 255;   // texts of indexes 1 to 10
constexpr int kShuffledLength = 240;  // shuffled base texts, indexes 11 and above

// The serial folded into 1..100 (100 stays 100). Serials below 1 have no
// reduced serial; 0 is returned for them.
int ReducedSerial(int serial);

// Indexes 1..10 give the table's text of that number, whole; 11 and above a
// fresh shuffle of the base text of the index's range. Throws
// std::invalid_argument for an index below 1.
std::string SelectCarrier(CarrierTable table, int index, RandomSource& random);

// The base text that SelectCarrier shuffles for an index of 11 or more.
std::string_view BaseText(CarrierTable table, int index);

// The characters at 240 distinct positions of the text, in the order of the
// draws. Positions past the end of a shorter text contribute nothing.
std::string ShuffleText(std::string_view text, RandomSource& random);

// For serials of 1 and above (std::invalid_argument otherwise); the password's
// positions also need a Numkey from 1 to 200.
PositionSet LoginPositions(int serial);
PositionSet PasswordPositions(int serial, int numkey);

int RandomOneDigit(RandomSource& random);   // 1 to 9
int RandomTwoDigits(RandomSource& random);  // 10 to 89

}  // namespace kvx
