/*
 * Checks how lengths from an 800 by 600 design are scaled to a screen, and how an integer is read
 * from the start of a text. Scaling is tested by height alone and by whole screen size, with the
 * same expected numbers wherever the height rule applies. One slot repeats some of these cases
 * under a locale with a decimal comma, which must not change the results.
 */
#include <QtTest>

#include <clocale>

#include "getSCALE.h"

class TestGetScale : public QObject {
    Q_OBJECT

private slots:
    void scaleToScreen_data();
    void scaleToScreen();
    void scaleToScreenIgnoresCommaLocale();
    void scaleToWholeScreen_data();
    void scaleToWholeScreen();
    void leadingInteger_data();
    void leadingInteger();
};

void TestGetScale::scaleToScreen_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");

    // Each results[i] belongs to values[i], so a value added here needs a new column in every row
    // and a higher loop bound. Fractions are cut off, not rounded: 792 at height 480 is 792 * 0.8
    // = 633.6, giving 633.
    const int values[] = {25, 28, 80, 105, 400, 542, 561, 792};
    const struct {
        int height;
        int results[8];
    } rows[] = {
        {480, {20, 22, 64, 84, 320, 433, 448, 633}},
        {600, {25, 28, 80, 105, 400, 542, 561, 792}},
        {768, {32, 35, 102, 134, 512, 693, 718, 1013}},
        {1024, {42, 47, 136, 179, 682, 925, 957, 1351}},
        {1080, {45, 50, 144, 189, 720, 975, 1009, 1425}},
    };
    for (const auto& row : rows)
        for (int i = 0; i < 8; ++i)
            QTest::addRow("h%d v%d", row.height, values[i]) << row.height << values[i] << row.results[i];

    // Products a hair below a whole number round up through the 15 digits.
    QTest::newRow("h690 v100 is 115, not 114") << 690 << 100 << 115;
    // 696 / 600 is 1.16, and 25 * 1.16 in doubles falls just below 29, so plain truncation would
    // give 28.
    QTest::newRow("h696 v25 is 29") << 696 << 25 << 29;
    QTest::newRow("zero stays zero") << 1080 << 0 << 0;
    QTest::newRow("zero at 480") << 480 << 0 << 0;
}

void TestGetScale::scaleToScreen() {
    QFETCH(int, height);
    QFETCH(int, value);
    QFETCH(int, expected);
    QCOMPARE(kvx::ScaleToScreen(value, height), expected);
}

// On 4:3 and wider screens the whole screen scales exactly as its height
// does; narrower ones scale by width / 800, so the design's width fits.
void TestGetScale::scaleToWholeScreen_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");

    const int values[] = {25, 28, 80, 105, 400, 542, 561, 792};
    const struct {
        int width, height;
        int results[8];
    } rows[] = {
        {640, 480, {20, 22, 64, 84, 320, 433, 448, 633}},       // 4:3 exactly: the height rule
        {800, 600, {25, 28, 80, 105, 400, 542, 561, 792}},
        {1024, 768, {32, 35, 102, 134, 512, 693, 718, 1013}},
        {1366, 768, {32, 35, 102, 134, 512, 693, 718, 1013}},   // wider: the height rule
        {1366, 1024, {42, 47, 136, 179, 682, 925, 957, 1351}},
        {1920, 1080, {45, 50, 144, 189, 720, 975, 1009, 1425}},
        {1280, 1024, {40, 44, 128, 168, 640, 867, 897, 1267}},  // 5:4: width / 800 = 1.6
        {1080, 1920, {33, 37, 108, 141, 540, 731, 757, 1069}},  // portrait: 1.35
        {800, 800, {25, 28, 80, 105, 400, 542, 561, 792}},      // square: 1
    };
    for (const auto& row : rows)
        for (int i = 0; i < 8; ++i)
            QTest::addRow("%dx%d v%d", row.width, row.height, values[i])
                << row.width << row.height << values[i] << row.results[i];

    // The height rule would give 800 * 1024 / 600 = 1365, wider than the screen; 1280 / 800 = 1.6
    // gives exactly 1280.
    QTest::newRow("design width fits 1280 wide") << 1280 << 1024 << 800 << 1280;
    QTest::newRow("design width fits a portrait screen") << 1080 << 1920 << 800 << 1080;
    // The width factor's product rounds through 15 digits too.
    QTest::newRow("w656 v150 is 123, not 122") << 656 << 900 << 150 << 123;
    // 1280 by 690 is wider than 4:3, so the factor is 690 / 600 = 1.15 and the width plays no
    // part.
    QTest::newRow("h690 v100 is 115 on a wide screen") << 1280 << 690 << 100 << 115;
    QTest::newRow("zero stays zero") << 1080 << 1920 << 0 << 0;
}

void TestGetScale::scaleToWholeScreen() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, value);
    QFETCH(int, expected);
    QCOMPARE(kvx::ScaleToScreen(value, kvx::ScreenSize{width, height}), expected);
}

void TestGetScale::scaleToScreenIgnoresCommaLocale() {
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"};
    const char* found = nullptr;
    // A failed setlocale returns null and leaves the locale alone, so the loop stops at the first
    // name that is installed, under whichever spelling the system uses.
    for (const char* name : commaLocales)
        if (std::setlocale(LC_ALL, name)) {
            found = name;
            break;
        }
    if (!found) QSKIP("no locale with a decimal comma is installed");
    // Without a comma actually in force, the checks below would pass without proving anything.
    QCOMPARE(*std::localeconv()->decimal_point, ',');
    // Includes cases whose products fall just below a whole number, where the 15-digit rounding
    // decides the result.
    QCOMPARE(kvx::ScaleToScreen(100, 690), 115);
    QCOMPARE(kvx::ScaleToScreen(542, 768), 693);
    QCOMPARE(kvx::ScaleToScreen(105, 1024), 179);
    QCOMPARE(kvx::ScaleToScreen(150, kvx::ScreenSize{656, 900}), 123);
    // The locale belongs to the whole process, so the comma must not stay set for the slots that
    // run next.
    std::setlocale(LC_ALL, "C");
}

void TestGetScale::leadingInteger_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("leading blanks") << QByteArray("  12") << 12;
    QTest::newRow("trailing letters") << QByteArray("12ab") << 12;
    QTest::newRow("leading zeros") << QByteArray("007") << 7;
    QTest::newRow("dollar hex") << QByteArray("$1F") << 31;
    QTest::newRow("dollar hex C8") << QByteArray("$C8") << 200;
    QTest::newRow("0x hex") << QByteArray("0x1f") << 31;
    // A bare X marks hex as well, without a leading zero.
    QTest::newRow("X hex") << QByteArray("X10") << 16;
    QTest::newRow("letters") << QByteArray("abc") << 0;
    QTest::newRow("negative whole text") << QByteArray("-5") << -5;
    // The minus sign counts only if the whole text is a number; once reading stops at the a, the
    // digits read so far come back as positive.
    QTest::newRow("negative stopped early loses sign") << QByteArray("-5a") << 5;
    QTest::newRow("plus") << QByteArray("+42") << 42;
    QTest::newRow("stars") << QByteArray("***") << 0;
    QTest::newRow("blank only") << QByteArray(" ") << 0;
    QTest::newRow("sign only") << QByteArray("-") << 0;
    QTest::newRow("blank then 5") << QByteArray(" 5") << 5;
    QTest::newRow("trailing blank") << QByteArray("12 ") << 12;
    QTest::newRow("decimal point") << QByteArray("114.5") << 114;
    QTest::newRow("decimal comma") << QByteArray("114,5") << 114;
    QTest::newRow("largest 32-bit") << QByteArray("2147483647") << 2147483647;
    // Reading ends before a digit that would overflow: the final 9 is dropped and the ten digits
    // before it are kept.
    QTest::newRow("stops before leaving 32 bits") << QByteArray("21474836479") << 2147483647;
    // Seven F digits are kept, because an eighth would exceed the largest signed 32-bit value.
    QTest::newRow("hex stops before leaving 32 bits") << QByteArray("$FFFFFFFFF") << 0x0FFFFFFF;
    // The literal is split so that \0 and 7 are not read as the single octal escape \07, and the
    // length 3 keeps the bytes after the NUL.
    QTest::newRow("serial with NUL") << QByteArray("0\0" "7", 3) << 0;
}

void TestGetScale::leadingInteger() {
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    // Passing the size explicitly hands over bytes beyond a NUL; a view made from the pointer
    // alone would end there.
    QCOMPARE(kvx::LeadingInteger(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))), expected);
}

QTEST_APPLESS_MAIN(TestGetScale)
#include "tst_getSCALE.moc"
