/*
 * Checks the text tables, position maps and random source that records are built from, mainly by
 * properties such as length, character set and being a permutation. The table checks come first,
 * and later slots use the same tables as expected values for carrier selection. Since a fresh
 * random source starts from a fixed state, the shuffles and draws tested here repeat from run to
 * run. Changing a table value or the generator therefore makes a test fail, even if the new value
 * would work just as well by itself.
 */
#include <QtTest>

#include <algorithm>
#include <set>

#include "getARRAY.h"
#include "getARRAY_tables.h"

using namespace kvx;

namespace {

// An empty text passes, so the callers check the length first.
bool AllOf(std::string_view text, bool (*accept)(char)) { return std::all_of(text.begin(), text.end(), accept); }
// Compares plain ASCII ranges, so the result does not depend on the locale as std::isalnum would.
bool IsAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool IsAlnumOrSlash(char c) { return IsAlnum(c) || c == '/'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A multiset ignores order but keeps repeats, so comparing two of them shows whether a shuffle
// lost, added or doubled a character.
std::multiset<char> CharsOf(std::string_view text) { return {text.begin(), text.end()}; }

// Fifty distinct integers with lowest 1 and highest 50 can only be 1 to 50, each once. The size
// test comes first, so an empty set is never dereferenced.
bool IsPermutationOf1To50(const PositionSet& positions) {
    std::set<int> seen(positions.begin(), positions.end());
    return seen.size() == 50 && *seen.begin() == 1 && *seen.rbegin() == 50;
}

}  // namespace

// QtTest runs each private slot as a test, while a slot ending in _data only supplies rows to the
// slot it is named after. Slots that draw random values create their own source, so their order
// does not affect the results.
class TestGetArray : public QObject {
    Q_OBJECT

private slots:
    void carrierTablesHaveTheirShape();
    void positionMapsArePermutationsAtEveryIndex();
    void tablesAreFrozen();
    void reducedSerial_data();
    void reducedSerial();
    void selectCarrierUpToTenGivesTheTextItself();
    void selectCarrierAboveTenShufflesTheRangeBase_data();
    void selectCarrierAboveTenShufflesTheRangeBase();
    void shuffleOfShortTextKeepsItsLength();
    void loginPositionsArePermutations();
    void passwordPositions_data();
    void passwordPositions();
    void randomDigitsStayInTheirRanges();
    void freshRandomSourcesRepeatTheirSequence();
};

void TestGetArray::carrierTablesHaveTheirShape() {
    int textsWithSlash = 0;
    for (std::string_view text : tables::LoginAlphaCarriers) {
        QCOMPARE(text.size(), std::size_t(255));
        QVERIFY(AllOf(text, IsAlnumOrSlash));
        if (text.find('/') != std::string_view::npos) {
            ++textsWithSlash;
            // Every login overwrites the first fifty characters; a slash there could never show.
            QVERIFY(text.find('/') >= 50);
        }
    }
    // Exactly one login text holds a slash, which is why the login table gets the wider character
    // check and the password table the strict one.
    QCOMPARE(textsWithSlash, 1);
    for (std::string_view text : tables::PasswordAlphaCarriers) {
        QCOMPARE(text.size(), std::size_t(255));
        QVERIFY(AllOf(text, IsAlnum));
    }
    for (std::string_view text : tables::DigitCarriers) {
        QCOMPARE(text.size(), std::size_t(255));
        QVERIFY(AllOf(text, IsDigit));
    }
    // Bases are 1-based numbers of one of the ten texts and are used as texts[base - 1], so 0 or
    // 11 would read outside the table.
    for (const auto* bases : {&tables::LoginAlphaBases, &tables::PasswordAlphaBases, &tables::DigitBases})
        for (int base : *bases) QVERIFY(base >= 1 && base <= 10);
}

void TestGetArray::positionMapsArePermutationsAtEveryIndex() {
    for (std::size_t index = 0; index < tables::PositionMapsByIndex.size(); ++index) {
        std::set<int> values(tables::PositionMapsByIndex[index].begin(), tables::PositionMapsByIndex[index].end());
        // The message gives the 1-based index, so a failure at array slot 0 reads "index 1".
        QVERIFY2(values.size() == 50 && *values.begin() == 1 && *values.rbegin() == 50,
                 qPrintable(QString("index %1").arg(index + 1)));
    }
    QCOMPARE(tables::PositionMapsByIndex.size(), std::size_t(101));
    std::set<int> fixed(tables::FixedPositionTable.begin(), tables::FixedPositionTable.end());
    QVERIFY(fixed.size() == 50 && *fixed.begin() == 1 && *fixed.rbegin() == 50);
}

// Every stored record depends on every byte of the tables: any change, even
// one that keeps their shape, makes existing record files unreadable.
void TestGetArray::tablesAreFrozen() {
    std::uint64_t digest = 1469598103934665603ULL;  // FNV-1a
    // Only the low byte is hashed, which loses nothing here because bases stay within 1 to 10 and
    // positions within 1 to 50. The multiplication wraps modulo 2^64, as FNV-1a expects.
    const auto feed = [&digest](unsigned value) {
        digest ^= value & 0xFFU;
        digest *= 1099511628211ULL;
    };
    // The feeding order is part of the digest: swapping these loops or the tables in a list
    // changes the result though no table changed. No separators are fed between texts, so the
    // fixed length of 255 checked above is what pins their boundaries.
    for (const auto* texts : {&tables::LoginAlphaCarriers, &tables::PasswordAlphaCarriers, &tables::DigitCarriers})
        for (std::string_view text : *texts)
            for (char c : text) feed(static_cast<unsigned char>(c));
    for (const auto* bases : {&tables::LoginAlphaBases, &tables::PasswordAlphaBases, &tables::DigitBases})
        for (int base : *bases) feed(static_cast<unsigned>(base));
    for (const auto& maps : tables::PositionMapsByIndex)
        for (auto value : maps) feed(value);
    for (auto value : tables::FixedPositionTable) feed(value);
    QCOMPARE(digest, std::uint64_t(0x04ad329ceca4467eULL));
}

void TestGetArray::reducedSerial_data() {
    QTest::addColumn<int>("serial");
    QTest::addColumn<int>("expected");
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("99") << 99 << 99;
    // Positive rows follow (serial - 1) % 100 + 1, so 200 gives 199 % 100 + 1 = 100 where a plain
    // remainder would give 0. Zero is left free to mean that a serial has no key.
    QTest::newRow("100 stays 100") << 100 << 100;
    QTest::newRow("101") << 101 << 1;
    QTest::newRow("150") << 150 << 50;
    QTest::newRow("200") << 200 << 100;
    QTest::newRow("999") << 999 << 99;
    QTest::newRow("0 has none") << 0 << 0;
    QTest::newRow("negative has none") << -12 << 0;
}

void TestGetArray::reducedSerial() {
    QFETCH(int, serial);
    QFETCH(int, expected);
    QCOMPARE(ReducedSerial(serial), expected);
}

void TestGetArray::selectCarrierUpToTenGivesTheTextItself() {
    RandomSource random;
    for (int index = 1; index <= 10; ++index) {
        // Indexes 1 to 10 return the stored text whole, all 255 characters in order; larger
        // indexes return 240 shuffled ones.
        QCOMPARE(SelectCarrier(CarrierTable::LoginAlpha, index, random), std::string(tables::LoginAlphaCarriers[index - 1]));
        QCOMPARE(SelectCarrier(CarrierTable::Digit, index, random), std::string(tables::DigitCarriers[index - 1]));
        QCOMPARE(SelectCarrier(CarrierTable::PasswordAlpha, index, random),
                 std::string(tables::PasswordAlphaCarriers[index - 1]));
    }
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SelectCarrier(CarrierTable::Digit, 0, random));
}

void TestGetArray::selectCarrierAboveTenShufflesTheRangeBase_data() {
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("baseNumber");
    // The rows sit on the range edges: 11 and 50 use the first base, 51 and 100 the second, 101
    // the third. The enum travels as an int and is cast back in the test.
    QTest::newRow("login 11") << int(CarrierTable::LoginAlpha) << 11 << tables::LoginAlphaBases[0];
    QTest::newRow("login 50") << int(CarrierTable::LoginAlpha) << 50 << tables::LoginAlphaBases[0];
    QTest::newRow("login 51") << int(CarrierTable::LoginAlpha) << 51 << tables::LoginAlphaBases[1];
    QTest::newRow("login 101") << int(CarrierTable::LoginAlpha) << 101 << tables::LoginAlphaBases[2];
    QTest::newRow("password 100") << int(CarrierTable::PasswordAlpha) << 100 << tables::PasswordAlphaBases[1];
    QTest::newRow("digit 11") << int(CarrierTable::Digit) << 11 << tables::DigitBases[0];
    QTest::newRow("digit 101") << int(CarrierTable::Digit) << 101 << tables::DigitBases[2];
}

void TestGetArray::selectCarrierAboveTenShufflesTheRangeBase() {
    QFETCH(int, table);
    QFETCH(int, index);
    QFETCH(int, baseNumber);
    const auto carrierTable = static_cast<CarrierTable>(table);
    const std::array<std::string_view, 10>& texts = carrierTable == CarrierTable::LoginAlpha ? tables::LoginAlphaCarriers
                                                   : carrierTable == CarrierTable::PasswordAlpha ? tables::PasswordAlphaCarriers
                                                                                                 : tables::DigitCarriers;
    // The base number is 1-based, hence the - 1. Only the first 240 of the 255 characters take
    // part in the shuffle.
    const std::string_view first240 = texts[baseNumber - 1].substr(0, 240);
    RandomSource random;
    const std::string one = SelectCarrier(carrierTable, index, random);
    // Must reuse the same source: a second fresh one would repeat the sequence and give the same
    // text, failing the last check.
    const std::string two = SelectCarrier(carrierTable, index, random);
    QCOMPARE(one.size(), std::size_t(240));
    QVERIFY(CharsOf(one) == CharsOf(first240));
    QVERIFY(CharsOf(two) == CharsOf(first240));
    QVERIFY(one != two);
}

void TestGetArray::shuffleOfShortTextKeepsItsLength() {
    RandomSource random;
    const std::string shuffled = ShuffleText("abcdefghij", random);
    QCOMPARE(shuffled.size(), std::size_t(10));
    QVERIFY(CharsOf(shuffled) == CharsOf("abcdefghij"));
}

void TestGetArray::loginPositionsArePermutations() {
    // Serials 1 to 200 pass through each of the hundred reduced keys twice.
    for (int serial = 1; serial <= 200; ++serial) QVERIFY2(IsPermutationOf1To50(LoginPositions(serial)), qPrintable(QString::number(serial)));
    // Serials a hundred apart share their key.
    QVERIFY(LoginPositions(5) == LoginPositions(105));
    // Both reduce to 99, so they must give the same positions.
    QVERIFY(LoginPositions(99) == LoginPositions(999));
    QVERIFY(LoginPositions(1) != LoginPositions(2));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, LoginPositions(0));
}

void TestGetArray::passwordPositions_data() {
    QTest::addColumn<int>("serial");
    QTest::addColumn<int>("numkey");
    QTest::addColumn<int>("multipleOf");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    // The rows show three schemes: numkey 1 yields a permutation of 1 to 50, 3 and 5 yield
    // multiples of the numkey, and 6 and above yield a run starting at numkey + 1.
    QTest::newRow("numkey 1, serial 2: maps") << 2 << 1 << 1 << 1 << 50;
    QTest::newRow("numkey 3") << 7 << 3 << 3 << 3 << 150;
    QTest::newRow("numkey 5") << 50 << 5 << 5 << 5 << 250;
    QTest::newRow("numkey 6") << 13 << 6 << 1 << 7 << 56;
    // If numkey were reduced as serials are, 101 would become 1 and the range would be 1 to 50
    // instead of 102 to 151.
    QTest::newRow("numkey 101 not folded") << 13 << 101 << 1 << 102 << 151;
    QTest::newRow("numkey 200") << 999 << 200 << 1 << 201 << 250;
}

void TestGetArray::passwordPositions() {
    QFETCH(int, serial);
    QFETCH(int, numkey);
    QFETCH(int, multipleOf);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    const PositionSet positions = PasswordPositions(serial, numkey);
    // Together the checks pin the whole set: fifty distinct multiples of 3 from 3 to 150 leave no
    // gap, nor do fifty distinct values from 7 to 56. The order is not checked.
    QCOMPARE(std::set<int>(positions.begin(), positions.end()).size(), std::size_t(50));
    QCOMPARE(*std::min_element(positions.begin(), positions.end()), lowest);
    QCOMPARE(*std::max_element(positions.begin(), positions.end()), highest);
    for (int position : positions) QCOMPARE(position % multipleOf, 0);
}

void TestGetArray::randomDigitsStayInTheirRanges() {
    RandomSource random;
    std::set<int> ones, twos;
    // With 80 possible two-digit results, 20000 draws give each about 250 chances, so a value
    // missing from the set points to a wrong range, not to bad luck.
    for (int i = 0; i < 20000; ++i) {
        ones.insert(RandomOneDigit(random));
        twos.insert(RandomTwoDigits(random));
    }
    QCOMPARE(int(ones.size()), 9);
    QCOMPARE(*ones.begin(), 1);
    QCOMPARE(*ones.rbegin(), 9);
    // Eighty values from 10 to 89 means that 90 to 99 do not occur.
    QCOMPARE(int(twos.size()), 80);
    QCOMPARE(*twos.begin(), 10);
    QCOMPARE(*twos.rbegin(), 89);

    // Uniform enough: each of 300 values drawn 30000 times shows up about 100 times.
    std::array<int, 300> counts{};
    // The result indexes the array directly, so Random(300) has to stay within 0 to 299.
    for (int i = 0; i < 30000; ++i) ++counts[static_cast<std::size_t>(random.Random(300))];
    // The standard deviation of a count is about 10, so 50 and 150 lie five deviations from the
    // mean of 100.
    QVERIFY(*std::min_element(counts.begin(), counts.end()) > 50);
    QVERIFY(*std::max_element(counts.begin(), counts.end()) < 150);
}

void TestGetArray::freshRandomSourcesRepeatTheirSequence() {
    RandomSource one, two;
    std::vector<int> first, second;
    for (int i = 0; i < 1000; ++i) {
        first.push_back(one.Random(300));
        second.push_back(two.Random(300));
    }
    QVERIFY(first == second);
    // The fixed starting state, pinned: a change to the generator would change every run's draws.
    RandomSource pinned;
    std::vector<int> opening;
    for (int i = 0; i < 8; ++i) opening.push_back(pinned.Random(1000));
    // The extra parentheses keep the commas in the braces from being read as macro argument
    // separators.
    QCOMPARE(opening, (std::vector<int>{13, 475, 715, 710, 979, 848, 421, 30}));
}

// Supplies main without creating an application object. The moc output is included below because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_APPLESS_MAIN(TestGetArray)
#include "tst_getARRAY.moc"
