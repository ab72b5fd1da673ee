/*
 * Hides a login and a password among the characters of longer carrier texts, and reads them back.
 * Enciphering picks a carrier, overwrites the places that the serial (and, for a password, the
 * Numkey) selects, scatters decoys over other places and puts a short digit prefix in front.
 * Deciphering recomputes the same places from the serial and Numkey and takes the length from the
 * prefix, so it needs neither the carrier, the family flag nor the random draws. Both directions
 * must therefore agree on PrefixLayoutFor and on the position functions.
 */
#include "NumkeyCipher.h"

#include <algorithm>
#include <stdexcept>

#include "getSCALE.h"

namespace kvx {
namespace {

// How a stored text opens, by reduced serial: a random part of one or two
// digits, then two digits holding the field's length plus an offset.
struct PrefixLayout {
    int randomDigits;
    int offset;
};

// The test for 3 has to precede the odd test, which would also match it. With fields of 1 to 50
// characters and these offsets the sum runs from 11 to 93, so it takes exactly two digits, as
// DecipherField expects.
PrefixLayout PrefixLayoutFor(int r) {
    if (r == 1) return {1, 11};
    if (r == 2) return {2, 15};
    if (r == 3) return {2, 10};
    if (r % 2 == 1) return {1, 23};
    return {2, 43};
}

bool IsPosition(const PositionSet& positions, int pos) {
    return std::find(positions.begin(), positions.end(), pos) != positions.end();
}

struct FieldKey {
    CarrierTable table;
    int carrierIndex;
    PositionSet positions;
};

// A shuffled carrier holds 240 characters while a password position can reach
// 250; placing such a character would append it away from its position and
// the record would never decipher. The body is lengthened first with the
// unused tail of the carrier's base text, which is of the same family.
void LengthenToReach(std::string& body, const FieldKey& key, std::size_t fieldLength) {
    // Only the places this field really uses count. If the highest is 250 and the body holds 240
    // characters, the loop appends base[240] to base[249].
    const int highest = *std::max_element(key.positions.begin(), key.positions.begin() + static_cast<std::ptrdiff_t>(fieldLength));
    const std::string_view base = BaseText(key.table, key.carrierIndex);
    while (body.size() < static_cast<std::size_t>(highest)) body.push_back(base[body.size() % base.size()]);
}

// Writes up to length decoys, stepping by length + 3 and skipping all fifty positions, not just
// those in use. A first position of 10 and a length of 5 try places 18, 26, 34 and so on. The
// limit of 250 is tested after the write, so the last decoy can fall past the end and be appended.
void DecoyPassA(std::string& body, const PositionSet& positions, int length) {
    int pos = positions[0] < 120 ? positions[0] : 15;
    int placed = 0;
    do {
        pos += length + 3;
        if (pos >= 6 && !IsPosition(positions, pos)) {
            ++placed;
            if (placed <= length) PlaceChar(body, pos, '2');
        }
    } while (pos <= 250 && placed <= length);
}

// The step depends on the length: 16 characters climb from 120 by 13, while one or two characters
// walk down by 2 or 1 and so meet 0 exactly, which ends the loop. A length of 3 stays on 120 and
// rewrites it until the count runs out.
void DecoyPassB(std::string& body, const PositionSet& positions, int length) {
    int pos = 120;
    int placed = 0;
    const int step = length - 3;
    do {
        pos += step;
        if (pos >= 6 && !IsPosition(positions, pos)) {
            ++placed;
            if (placed <= length) PlaceChar(body, pos, '6');
        } else if (step == 0) {
            break;  // a three-character password whose position 120 is taken: no place will ever free up
        }
    } while (pos != 0 && placed <= length);
}

std::string FieldPrefix(int r, std::size_t fieldLength, RandomSource& random) {
    const PrefixLayout layout = PrefixLayoutFor(r);
    const int randomPart = layout.randomDigits == 1 ? RandomOneDigit(random) : RandomTwoDigits(random);
    // For a reduced serial of 1 and a field of 8 characters, a random 7 gives "719": 7, then 8 +
    // 11.
    return std::to_string(randomPart) + std::to_string(static_cast<int>(fieldLength) + layout.offset);
}

std::string EncipherField(std::string_view field, const FieldKey& key, int r, bool isPassword,
                          RandomSource& random) {
    std::string body = SelectCarrier(key.table, key.carrierIndex, random);
    LengthenToReach(body, key, field.size());
    // The body already reaches each of these places, so the characters overwrite and never append.
    // Decoys appended later land behind them and leave them intact.
    for (std::size_t i = 0; i < field.size(); ++i) PlaceChar(body, key.positions[i], field[i]);
    const int length = static_cast<int>(field.size());
    DecoyPassA(body, key.positions, length);
    if (isPassword) DecoyPassB(body, key.positions, length);
    return FieldPrefix(r, field.size(), random) + body;
}

void RequireField(std::string_view field, std::size_t maxLength, char flag, const char* what) {
    if (field.empty() || field.size() > maxLength || !IsStorableFieldText(field))
        throw std::invalid_argument(std::string(what) + " is empty, too long or holds a character that cannot be stored");
    if (flag != 'A' && flag != 'N') throw std::invalid_argument(std::string(what) + " family flag is neither A nor N");
}

}  // namespace

// An empty field counts as all digits and gives 'N'.
char FamilyFlagOf(std::string_view field) {
    const bool allDigits = std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
    return allDigits ? 'N' : 'A';
}

bool IsStorableFieldText(std::string_view field) {
    return std::all_of(field.begin(), field.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x21 && byte <= 0x7A;
    });
}

// A pos below 1 is appended too. Appending does not pad: with 240 characters, a pos of 250 lands
// at place 241.
void PlaceChar(std::string& body, int pos, char c) {
    if (pos >= 1 && static_cast<std::size_t>(pos) <= body.size())
        body[static_cast<std::size_t>(pos - 1)] = c;
    else
        body.push_back(c);
}

StoredFields EncipherRecordFields(int serial, int numkey, std::string_view login, char loginFlag,
                                  std::string_view password, char passwordFlag, RandomSource& random) {
    if (serial < 1 || serial > 999) throw std::invalid_argument("serial outside 1..999");
    RequireField(login, kMaxLoginLength, loginFlag, "login");
    RequireField(password, kMaxPasswordLength, passwordFlag, "password");
    const int r = ReducedSerial(serial);
    const FieldKey loginKey{loginFlag == 'N' ? CarrierTable::Digit : CarrierTable::LoginAlpha, r + 1,
                            LoginPositions(serial)};
    // PasswordPositions throws here for a Numkey out of range, so every argument is checked before
    // the first random draw.
    const FieldKey passwordKey{passwordFlag == 'N' ? CarrierTable::Digit : CarrierTable::PasswordAlpha, r,
                               PasswordPositions(serial, numkey)};
    StoredFields stored;
    // Both fields draw from the same source, so swapping these two calls would change the stored
    // texts of a run, though they would still decipher.
    stored.loginText = EncipherField(login, loginKey, r, false, random);
    stored.passwordText = EncipherField(password, passwordKey, r, true, random);
    return stored;
}

std::string DecipherField(std::string_view storedText, int reducedSerial, const PositionSet& positions) {
    if (reducedSerial < 1 || reducedSerial > 100) return {};
    const PrefixLayout layout = PrefixLayoutFor(reducedSerial);
    const auto digitsAt = static_cast<std::size_t>(layout.randomDigits);
    if (storedText.size() <= digitsAt) return {};
    // Undoes FieldPrefix: "719" with a reduced serial of 1 skips one digit, reads 19 and gives 8.
    const int length = LeadingInteger(storedText.substr(digitsAt, 2)) - layout.offset;
    if (length <= 0) return {};
    // substr throws when its start lies past the end, so a text cut off inside the prefix gets an
    // empty body instead.
    const std::string_view body = storedText.size() > digitsAt + 2 ? storedText.substr(digitsAt + 2) : std::string_view{};
    std::string field;
    field.reserve(positions.size());
    // All fifty places are read in order and the surplus is cut off below. A place past the end is
    // skipped without a filler, so later characters move up.
    for (const int pos : positions)
        if (pos >= 1 && static_cast<std::size_t>(pos) <= body.size()) field.push_back(body[static_cast<std::size_t>(pos - 1)]);
    if (field.size() > static_cast<std::size_t>(length)) field.resize(static_cast<std::size_t>(length));
    return field;
}

PlainFields DecipherRecordFields(int serial, int numkey, std::string_view loginText, std::string_view passwordText) {
    // Checked first because the position functions throw for such values.
    if (serial < 1 || serial > 999 || numkey < 1 || numkey > 200) return {};
    const int r = ReducedSerial(serial);
    return {DecipherField(loginText, r, LoginPositions(serial)),
            DecipherField(passwordText, r, PasswordPositions(serial, numkey))};
}

// The comparison is exact, and both fields must match for 'Y'. The clear texts go back to the
// caller with either mark, so wiping them is left to the caller.
Verification VerifyRecord(int serial, int numkey, std::string_view loginText, std::string_view passwordText,
                          std::string_view typedLogin, std::string_view typedPassword) {
    Verification result;
    result.deciphered = DecipherRecordFields(serial, numkey, loginText, passwordText);
    const bool same = result.deciphered.login == typedLogin && result.deciphered.password == typedPassword;
    result.mark = same ? 'Y' : 'N';
    return result;
}

}  // namespace kvx
