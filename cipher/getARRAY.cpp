/*
 * Turns a serial and a Numkey into what the cipher works with: a carrier text and the fifty places
 * where a field's characters go. The places come from constant tables alone and can be recomputed
 * at any time, while carriers of index 11 and above and the prefix digits use up random draws.
 * Indexes and places count from 1 and are lowered by one at each table access.
 */
#include "getARRAY.h"

#include <bitset>
#include <stdexcept>

#include "getARRAY_tables.h"

namespace kvx {
namespace {

const std::array<std::string_view, 10>& TextsOf(CarrierTable table) {
    switch (table) {
        case CarrierTable::LoginAlpha: return tables::LoginAlphaCarriers;
        case CarrierTable::PasswordAlpha: return tables::PasswordAlphaCarriers;
        case CarrierTable::Digit: break;
    }
    return tables::DigitCarriers;
}

const std::array<int, 3>& BasesOf(CarrierTable table) {
    switch (table) {
        case CarrierTable::LoginAlpha: return tables::LoginAlphaBases;
        case CarrierTable::PasswordAlpha: return tables::PasswordAlphaBases;
        case CarrierTable::Digit: break;
    }
    return tables::DigitBases;
}

// The table is indexed the other way round from the parameters: row by index, then column by
// mapNumber. Neither is range-checked here.
int MapValue(int mapNumber, int index) {
    return tables::PositionMapsByIndex[static_cast<std::size_t>(index - 1)]
                                      [static_cast<std::size_t>(mapNumber - 1)];
}

// Stops the 0 that ReducedSerial returns for a bad serial from being used as a table row.
int CheckedReducedSerial(int serial) {
    if (serial < 1) throw std::invalid_argument("serial below 1 has no key");
    return ReducedSerial(serial);
}

}  // namespace

int ReducedSerial(int serial) {
    if (serial < 1) return 0;
    // Subtracting first keeps 100 at 100, while 101 becomes 1 and 250 becomes 50.
    return (serial - 1) % 100 + 1;
}

std::string_view BaseText(CarrierTable table, int index) {
    // The third range serves index 101, which a login reaches when its reduced serial is 100.
    const int range = index <= 50 ? 0 : (index <= 100 ? 1 : 2);
    const int textNumber = BasesOf(table)[static_cast<std::size_t>(range)];
    return TextsOf(table)[static_cast<std::size_t>(textNumber - 1)];
}

std::string SelectCarrier(CarrierTable table, int index, RandomSource& random) {
    if (index < 1) throw std::invalid_argument("carrier index below 1");
    if (index <= 10) return std::string(TextsOf(table)[static_cast<std::size_t>(index - 1)]);
    return ShuffleText(BaseText(table, index), random);
}

std::string ShuffleText(std::string_view text, RandomSource& random) {
    std::string result;
    result.reserve(kShuffledLength);
    std::bitset<kShuffledLength + 1> used;
    for (int usedCount = 0; usedCount < kShuffledLength;) {
        // Draws run from 0 to 299, so 0, 241 to 299 and repeats are thrown away until 240 distinct
        // positions are used.
        const int position = random.Random(300);
        if (position == 0 || position > kShuffledLength || used.test(static_cast<std::size_t>(position)))
            continue;
        used.set(static_cast<std::size_t>(position));
        ++usedCount;
        if (static_cast<std::size_t>(position) <= text.size())
            result.push_back(text[static_cast<std::size_t>(position - 1)]);
    }
    return result;
}

PositionSet LoginPositions(int serial) {
    // A login reads the row after its reduced serial, so rows 2 to 101.
    const int index = CheckedReducedSerial(serial) + 1;
    PositionSet positions{};
    for (int i = 1; i <= 50; ++i) positions[static_cast<std::size_t>(i - 1)] = MapValue(i, index);
    return positions;
}

PositionSet PasswordPositions(int serial, int numkey) {
    if (numkey < 1 || numkey > 200) throw std::invalid_argument("Numkey outside 1..200");
    const int r = CheckedReducedSerial(serial);
    PositionSet positions{};
    for (int i = 1; i <= 50; ++i) {
        const auto slot = static_cast<std::size_t>(i - 1);
        // True only when the Numkey and the reduced serial are both 1. Otherwise a map value of 7
        // becomes 21 with Numkey 3 and 47 with Numkey 40.
        if (numkey + r == 2)
            positions[slot] = tables::FixedPositionTable[slot];
        else if (numkey < 6)
            positions[slot] = numkey * MapValue(i, r);
        else
            positions[slot] = numkey + MapValue(i, r);
    }
    return positions;
}

// Zero is redrawn, as a fixed digit count lets DecipherField find the length behind it.
int RandomOneDigit(RandomSource& random) {
    for (;;) {
        const int value = random.Random(10);
        if (value >= 1) return value;
    }
}

int RandomTwoDigits(RandomSource& random) {
    for (;;) {
        const int value = random.Random(90);
        if (value >= 10) return value;
    }
}

}  // namespace kvx
