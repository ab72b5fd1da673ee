/*
 * Checks the cipher that turns a serial, a Numkey, a login and a password into two stored texts
 * and back. A stored text opens with one or two random digits, goes on with two length digits, and
 * ends in a body where the field's characters stand among filler. The tests encipher, look at the
 * opening or the body, then decipher or verify again. As the filler is random, no test expects one
 * fixed stored text; they check properties that hold for every draw. Bad input to enciphering must
 * throw, while damaged stored texts must decipher to a shorter or empty login.
 */
#include <QtTest>

#include <string>

#include "NumkeyCipher.h"
#include "getARRAY.h"

using namespace kvx;

namespace {

// Repeats the unit past the wanted length and then cuts: "Zz9" to 50 gives 17 copies, 51
// characters, less the last one. The unit must not be empty, or the loop would never end for a
// length above zero.
std::string Repeat(std::string_view unit, std::size_t length) {
    std::string text;
    while (text.size() < length) text += unit;
    text.resize(length);
    return text;
}

// The opening of a stored text: random part, then the two length digits.
struct Opening {
    std::string randomPart;
    // The number as stored, that is the field's length plus the offset for its serial, not the
    // length itself.
    int lengthDigits;
    std::string body;
};

// The caller must know how many random digits the serial calls for, as nothing in the text tells.
// With one random digit "133zzzzz" splits into "1", 33 and "zzzzz". A text shorter than its
// opening makes substr or stoi throw, which fails the test.
Opening SplitOpening(const std::string& stored, int randomDigits) {
    return {stored.substr(0, static_cast<std::size_t>(randomDigits)),
            std::stoi(stored.substr(static_cast<std::size_t>(randomDigits), 2)),
            stored.substr(static_cast<std::size_t>(randomDigits) + 2)};
}

// An empty text passes too, since all_of holds for an empty range.
bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

class TestNumkeyCipher : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared here. A slot ending in _data is no test
    // of its own: it fills the table whose rows the slot of the same name then runs through, one
    // call for each row.
    void fieldPrefix_data();
    void fieldPrefix();
    void fixedPositionTableRecordRoundTrips();
    void fiftyCharacterLoginFillsTheBodyOpening();
    void digitFieldsAreStoredAsDigits();
    void wrongNumkeyKeepsLoginAndPasswordLength();
    void twoEncipheringsDifferButDecipherAlike();
    void serialsAHundredApartShareTheirKey();
    void everyNumkeyAndLengthVerifies();
    void threeCharacterPasswordsEndAtEverySerialAndNumkey();
    void damagedStoredTexts_data();
    void damagedStoredTexts();
    void invalidInputIsRefused_data();
    void invalidInputIsRefused();
    void placeChar();
};

// The rows state the rule for r, the serial reduced to 1 to 100. The values 1, 2 and 3 have
// offsets of their own; from 4 on, even ones take two random digits and offset 43, odd ones take
// one and offset 23. Serial 100 stays 100 and does not become 0, while 101 starts again at 1, so
// 150 counts as 50 and 999 as 99.
void TestNumkeyCipher::fieldPrefix_data() {
    QTest::addColumn<int>("serial");
    QTest::addColumn<int>("randomDigits");
    QTest::addColumn<int>("offset");
    QTest::newRow("r 1") << 1 << 1 << 11;
    QTest::newRow("r 2") << 2 << 2 << 15;
    QTest::newRow("r 3") << 3 << 2 << 10;
    QTest::newRow("r 4, even") << 4 << 2 << 43;
    QTest::newRow("r 5, odd") << 5 << 1 << 23;
    QTest::newRow("r 99, odd") << 99 << 1 << 23;
    QTest::newRow("r 100, even") << 100 << 2 << 43;
    QTest::newRow("serial 101 as 1") << 101 << 1 << 11;
    QTest::newRow("serial 150 as 50") << 150 << 2 << 43;
    QTest::newRow("serial 999 as 99") << 999 << 1 << 23;
}

// Enciphers logins of 1, 10 and 50 characters and compares the number in the opening with length
// plus offset. The sum always fits two digits: the least is 1 + 10 = 11, the greatest 50 + 43 =
// 93.
void TestNumkeyCipher::fieldPrefix() {
    QFETCH(int, serial);
    QFETCH(int, randomDigits);
    QFETCH(int, offset);
    RandomSource random;
    for (const std::string& login : {std::string("a"), std::string("ten_chars!"), Repeat("Zz9", 50)}) {
        // Cut to 16, the longest password allowed, so the three passwords are 1, 10 and 16
        // characters long.
        const std::string password = login.substr(0, 16);
        const StoredFields stored = EncipherRecordFields(serial, 77, login, 'A', password, 'A', random);
        const Opening loginOpening = SplitOpening(stored.loginText, randomDigits);
        const Opening passwordOpening = SplitOpening(stored.passwordText, randomDigits);
        QCOMPARE(loginOpening.lengthDigits, int(login.size()) + offset);
        QCOMPARE(passwordOpening.lengthDigits, int(password.size()) + offset);
        for (const Opening& opening : {loginOpening, passwordOpening}) {
            const int randomPart = std::stoi(opening.randomPart);
            QVERIFY(AllDigits(opening.randomPart));
            // Neither range reaches a value of another width, so the length digits start at a
            // place that depends on the serial alone.
            if (randomDigits == 1)
                QVERIFY(randomPart >= 1 && randomPart <= 9);
            else
                QVERIFY(randomPart >= 10 && randomPart <= 89);
        }
        const PlainFields back = DecipherRecordFields(serial, 77, stored.loginText, stored.passwordText);
        QCOMPARE(back.login, login);
        QCOMPARE(back.password, password);
    }
}

void TestNumkeyCipher::fixedPositionTableRecordRoundTrips() {
    RandomSource random;
    // All three serials reduce to 1, so they must share both the opening and the positions.
    for (int serial : {1, 101, 901}) {
        const StoredFields stored = EncipherRecordFields(serial, 1, "q", 'A', "w", 'A', random);
        // Serial 1 has one random digit and offset 11, so a field of one character stores 1 + 11 =
        // 12 right after that digit.
        QCOMPARE(stored.loginText.substr(1, 2), std::string("12"));
        QCOMPARE(stored.passwordText.substr(1, 2), std::string("12"));
        // Carrier index 1 and 2: whole 255-character texts, plus decoys past the end.
        QVERIFY(stored.loginText.size() >= 3 + 255);
        QVERIFY(stored.passwordText.size() >= 3 + 255);
        const PositionSet fixed = PasswordPositions(serial, 1);
        // Positions count from 1 within the body, and the body follows three opening characters:
        // position 1 is index 3, hence the 3 added and the 1 taken off.
        QCOMPARE(stored.passwordText[static_cast<std::size_t>(3 + fixed[0] - 1)], 'w');
        QCOMPARE(VerifyRecord(serial, 1, stored.loginText, stored.passwordText, "q", "w").mark, 'Y');
    }
}

// At the greatest length no room is left for filler among the first fifty body characters, so they
// must be the login itself in another order. The login has fifty different characters; comparing
// both sorted therefore shows a lost, doubled or foreign character.
void TestNumkeyCipher::fiftyCharacterLoginFillsTheBodyOpening() {
    RandomSource random;
    const std::string login = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";
    const StoredFields stored = EncipherRecordFields(7, 9, login, 'A', "pw", 'A', random);
    const Opening opening = SplitOpening(stored.loginText, 1);
    // Serial 7 is odd and above 3: one random digit and offset 23, so 50 + 23 = 73.
    QCOMPARE(opening.lengthDigits, 73);
    std::string firstFifty = opening.body.substr(0, 50);
    std::sort(firstFifty.begin(), firstFifty.end());
    std::string sortedLogin = login;
    std::sort(sortedLogin.begin(), sortedLogin.end());
    QCOMPARE(firstFifty, sortedLogin);
    QCOMPARE(DecipherRecordFields(7, 9, stored.loginText, stored.passwordText).login, login);
}

// With flag N the whole stored text must be digits, filler included; one letter in it would fail
// the check. The Numkeys 191 and 200 are among those whose password positions reach furthest into
// the body.
void TestNumkeyCipher::digitFieldsAreStoredAsDigits() {
    RandomSource random;
    for (int serial : {1, 2, 10, 11, 50, 100, 999})
        for (int numkey : {1, 5, 191, 200}) {
            const StoredFields stored = EncipherRecordFields(serial, numkey, "0123456789", 'N', "4711", 'N', random);
            QVERIFY2(AllDigits(stored.loginText) && AllDigits(stored.passwordText),
                     qPrintable(QString("serial %1 numkey %2").arg(serial).arg(numkey)));
            QCOMPARE(VerifyRecord(serial, numkey, stored.loginText, stored.passwordText, "0123456789", "4711").mark, 'Y');
        }
}

// The login does not depend on the Numkey, and the password's length stands in the opening, so a
// wrong Numkey gives the right login and a password of the right length but with other characters.
// Nothing in the result itself tells that the Numkey was wrong.
void TestNumkeyCipher::wrongNumkeyKeepsLoginAndPasswordLength() {
    RandomSource random;
    const std::string password = "S3cret!pass";
    int differing = 0;
    for (int numkey : {1, 7, 42, 100}) {
        const StoredFields stored = EncipherRecordFields(23, numkey, "alice@example.org", 'A', password, 'A', random);
        // Both a neighbour and a Numkey a hundred away are tried. Numkeys, unlike serials, must
        // not repeat after a hundred. The largest value is 100 + 100 = 200, still a legal Numkey.
        for (int other : {numkey + 1, numkey + 100}) {
            const PlainFields back = DecipherRecordFields(23, other, stored.loginText, stored.passwordText);
            QCOMPARE(back.login, std::string("alice@example.org"));
            QCOMPARE(back.password.size(), password.size());
            if (back.password != password) ++differing;
        }
    }
    // Four Numkeys with two wrong ones each: all eight passwords must come out changed.
    QCOMPARE(differing, 8);
}

void TestNumkeyCipher::twoEncipheringsDifferButDecipherAlike() {
    RandomSource random;
    for (int serial : {4, 60}) {
        const StoredFields one = EncipherRecordFields(serial, 33, "bob", 'A', "hunter2", 'A', random);
        const StoredFields two = EncipherRecordFields(serial, 33, "bob", 'A', "hunter2", 'A', random);
        // One differing text is enough, as the random draws are not bound to differ in both.
        QVERIFY(one.loginText != two.loginText || one.passwordText != two.passwordText);
        for (const StoredFields& stored : {one, two}) {
            const PlainFields back = DecipherRecordFields(serial, 33, stored.loginText, stored.passwordText);
            QCOMPARE(back.login, std::string("bob"));
            QCOMPARE(back.password, std::string("hunter2"));
        }
    }
}

void TestNumkeyCipher::serialsAHundredApartShareTheirKey() {
    RandomSource random;
    // Serials 5 and 105 both reduce to 5. Their texts differ through the random draws, not through
    // the key.
    const StoredFields at5 = EncipherRecordFields(5, 12, "same-login", 'A', "pw", 'A', random);
    const StoredFields at105 = EncipherRecordFields(105, 12, "same-login", 'A', "pw", 'A', random);
    QVERIFY(at5.loginText != at105.loginText);
    // Each deciphers under the other's serial, since the key depends on the reduced serial alone.
    QCOMPARE(DecipherRecordFields(105, 12, at5.loginText, at5.passwordText).login, std::string("same-login"));
    QCOMPARE(DecipherRecordFields(5, 12, at105.loginText, at105.passwordText).password, std::string("pw"));
}

// Shuffled carriers hold 240 characters while password positions reach 250
// (Numkey 5, Numkeys 191 to 200): every record must still verify.
void TestNumkeyCipher::everyNumkeyAndLengthVerifies() {
    RandomSource random;
    // Covers the reduced serials 1, 2 and 3 with rules of their own, both parities above them, the
    // turn at 100, and serials above 100 that fall back on a lower one.
    const int serials[] = {1, 2, 3, 4, 5, 10, 11, 50, 51, 99, 100, 101, 150, 200, 999};
    const std::size_t passwordLengths[] = {1, 2, 3, 15, 16};
    const std::size_t loginLengths[] = {1, 49, 50};
    // Failures are counted rather than ending the test at the first, so the report tells one odd
    // case from a broken range. The loops make 200 x 15 x 5 x 3 x 2 = 90,000 records.
    int failures = 0;
    QString firstFailure;
    for (int numkey = 1; numkey <= 200; ++numkey)
        for (int serial : serials)
            for (std::size_t passwordLength : passwordLengths)
                for (std::size_t loginLength : loginLengths)
                    for (bool digits : {false, true}) {
                        const std::string login = Repeat(digits ? "90817" : "Lg!z_", loginLength);
                        const std::string password = Repeat(digits ? "5432" : "Pw#9", passwordLength);
                        const char flag = digits ? 'N' : 'A';
                        const StoredFields stored = EncipherRecordFields(serial, numkey, login, flag, password, flag, random);
                        const Verification check = VerifyRecord(serial, numkey, stored.loginText, stored.passwordText, login, password);
                        // The count goes up only when the mark is not Y, because the right side of
                        // the && is skipped otherwise. The value before the increment is 0 once,
                        // so the text keeps the first failing case.
                        if (check.mark != 'Y' && failures++ == 0)
                            firstFailure = QString("numkey %1 serial %2 password length %3 login length %4 digits %5")
                                               .arg(numkey).arg(serial).arg(passwordLength).arg(loginLength).arg(digits);
                    }
    QVERIFY2(failures == 0, qPrintable(QString("%1 failed, first: %2").arg(failures).arg(firstFailure)));
}

// A three-character password whose position 120 is taken once looped for
// ever; this finishes only when every such enciphering ends.
void TestNumkeyCipher::threeCharacterPasswordsEndAtEverySerialAndNumkey() {
    RandomSource random;
    int verified = 0;
    // Runs through every legal serial and Numkey, 200 x 999 = 199,800 records; a wrong password
    // leaves the count short of that.
    for (int numkey = 1; numkey <= 200; ++numkey)
        for (int serial = 1; serial <= 999; ++serial) {
            const StoredFields stored = EncipherRecordFields(serial, numkey, "x", 'A', "a1!", 'A', random);
            verified += DecipherRecordFields(serial, numkey, stored.loginText, stored.passwordText).password == "a1!";
        }
    QCOMPARE(verified, 200 * 999);
    // Every other legal password length at every reduced serial.
    for (int numkey = 1; numkey <= 200; ++numkey)
        for (int serial = 1; serial <= 100; ++serial)
            for (std::size_t length = 1; length <= 16; ++length) {
                // Serials up to 100 are enough here, since a higher one reduces to one of them.
                const std::string password = Repeat("kQ7", length);
                const StoredFields stored = EncipherRecordFields(serial, numkey, "x", 'A', password, 'A', random);
                if (DecipherRecordFields(serial, numkey, stored.loginText, stored.passwordText).password != password)
                    QFAIL(qPrintable(QString("numkey %1 serial %2 length %3").arg(numkey).arg(serial).arg(length)));
            }
}

// Each row gives a stored text that enciphering would not have made, or a serial without a key.
// "1015" at serial 2 reads as random part 10 and number 15; less offset 15 that is length 0, so an
// empty field. "512" at serial 1 says length 1 but has no body to read it from. The bodies repeat
// one character, so the expected login does not depend on which positions are read or in what
// order.
void TestNumkeyCipher::damagedStoredTexts_data() {
    QTest::addColumn<int>("serial");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("expectedLogin");
    QTest::newRow("empty") << 1 << QByteArray("") << QByteArray("");
    QTest::newRow("three characters") << 1 << QByteArray("512") << QByteArray("");
    QTest::newRow("length digits not a number") << 1 << QByteArray("5ab" + QByteArray(300, 'x')) << QByteArray("");
    QTest::newRow("length at or below zero") << 2 << QByteArray("1015" + QByteArray(300, 'x')) << QByteArray("");
    // Length digits 99 with offset 43 say 56, but only fifty positions exist.
    QTest::newRow("length above fifty") << 4 << QByteArray("1099" + QByteArray(300, 'y')) << QByteArray(50, 'y');
    // Length 10 asked for; only the five positions within the body can be read.
    QTest::newRow("short body gives a shorter field") << 5 << QByteArray("1" "33" "zzzzz") << QByteArray("zzzzz");
    QTest::newRow("serial 0 has no key") << 0 << QByteArray("1" "33" + QByteArray(300, 'q')) << QByteArray("");
    QTest::newRow("serial 1000 has no key") << 1000 << QByteArray("1" "33" + QByteArray(300, 'q')) << QByteArray("");
}

void TestNumkeyCipher::damagedStoredTexts() {
    QFETCH(int, serial);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, expectedLogin);
    const std::string text = stored.toStdString();
    // The same text serves as login and password, so the password side meets the same damage. Its
    // result is not compared, but an exception from it would fail the test.
    const PlainFields back = DecipherRecordFields(serial, 50, text, text);
    QCOMPARE(QByteArray::fromStdString(back.login), expectedLogin);
}

// Each row breaks one rule and keeps the others, so the refusal can have no other cause. The
// number rows stand one step outside the limits: serial 1 to 999, Numkey 1 to 200, login up to 50
// characters, password up to 16.
void TestNumkeyCipher::invalidInputIsRefused_data() {
    QTest::addColumn<int>("serial");
    QTest::addColumn<int>("numkey");
    QTest::addColumn<QByteArray>("login");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<char>("flag");
    QTest::newRow("serial 0") << 0 << 5 << QByteArray("a") << QByteArray("b") << 'A';
    QTest::newRow("serial 1000") << 1000 << 5 << QByteArray("a") << QByteArray("b") << 'A';
    QTest::newRow("numkey 0") << 1 << 0 << QByteArray("a") << QByteArray("b") << 'A';
    QTest::newRow("numkey 201") << 1 << 201 << QByteArray("a") << QByteArray("b") << 'A';
    QTest::newRow("empty login") << 1 << 5 << QByteArray("") << QByteArray("b") << 'A';
    QTest::newRow("51-character login") << 1 << 5 << QByteArray(51, 'a') << QByteArray("b") << 'A';
    QTest::newRow("17-character password") << 1 << 5 << QByteArray("a") << QByteArray(17, 'b') << 'A';
    QTest::newRow("blank in login") << 1 << 5 << QByteArray("a b") << QByteArray("b") << 'A';
    QTest::newRow("brace in password") << 1 << 5 << QByteArray("a") << QByteArray("b{") << 'A';
    QTest::newRow("line break in password") << 1 << 5 << QByteArray("a") << QByteArray("b\r\n") << 'A';
    QTest::newRow("flag neither A nor N") << 1 << 5 << QByteArray("a") << QByteArray("b") << 'X';
}

void TestNumkeyCipher::invalidInputIsRefused() {
    QFETCH(int, serial);
    QFETCH(int, numkey);
    QFETCH(QByteArray, login);
    QFETCH(QByteArray, password);
    QFETCH(char, flag);
    RandomSource random;
    // An exception of an unrelated type fails the test just as none at all does.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, EncipherRecordFields(serial, numkey, login.toStdString(), flag,
                                                                         password.toStdString(), flag, random));
}

void TestNumkeyCipher::placeChar() {
    std::string body = "abc";
    // Positions count from 1, so 2 replaces the b.
    PlaceChar(body, 2, 'X');
    QCOMPARE(body, std::string("aXc"));
    PlaceChar(body, 3, 'Y');
    QCOMPARE(body, std::string("aXY"));
    // A position past the end appends a single character and does not pad up to it: position 9 in
    // a text of three gives length four.
    PlaceChar(body, 9, 'Z');
    QCOMPARE(body, std::string("aXYZ"));
    QCOMPARE(FamilyFlagOf("0123456789"), 'N');
    // One character other than a digit is enough to make the whole field family A.
    QCOMPARE(FamilyFlagOf("123a"), 'A');
    QCOMPARE(FamilyFlagOf("!?"), 'A');
    QVERIFY(IsStorableFieldText("!z"));
    QVERIFY(!IsStorableFieldText("a~"));
    // Where char is signed this byte is a negative number, so the test needs a check that refuses
    // it whether char is signed or not.
    QVERIFY(!IsStorableFieldText("\xe9"));
}

// The cipher needs no event loop, so no application object is made. The moc file is included
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_APPLESS_MAIN(TestNumkeyCipher)
#include "tst_NumkeyCipher.moc"
