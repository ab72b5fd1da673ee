/*
 * Converts texts between Windows-1252 bytes and QStrings and cuts long lines for display. Both
 * directions read the same table for bytes 0x80 to 0x9F, so each byte survives the trip to a
 * QString and back.
 */
#include "Text1252.h"

#include <algorithm>
#include <array>


namespace kvx {
namespace {

// 0x80..0x9F; the other bytes are the same code points as in Latin-1. The five
// bytes that Windows-1252 leaves undefined map to the C1 control with their value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr QChar kEllipsis{0x2026};

}  // namespace

QString FromWindows1252(std::string_view bytes) {
    // fromLatin1 would turn 0x80 to 0x9F into control characters, so a single such byte sends the
    // whole text through the loop below.
    const bool latin1 = std::none_of(bytes.begin(), bytes.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 && byte <= 0x9F;
    });
    if (latin1) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Byte 0x93 is entry 19, U+201C; as a signed char it would be negative and miss the range.
        text.append(byte >= 0x80 && byte <= 0x9F ? QChar(kHighControls[byte - 0x80]) : QChar(byte));
    }
    return text;
}

QString ShownText(std::string_view bytes) {
    if (bytes.size() <= static_cast<std::size_t>(kShownLineLength)) return FromWindows1252(bytes);
    // Cut before converting, so the work stays bounded; one byte makes one character, so the
    // result has 1001.
    return FromWindows1252(bytes.substr(0, static_cast<std::size_t>(kShownLineLength))) + kEllipsis;
}

QString ShownText(const QString& text) {
    if (text.size() <= kShownLineLength) return text;
    return text.first(kShownLineLength) + kEllipsis;
}

std::optional<std::string> ToWindows1252(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (QChar ch : text) {
        const char16_t unit = ch.unicode();
        // U+0080 to U+009F must go through the table: U+0081 is in it and becomes byte 0x81,
        // U+0080 is not and fails the whole text.
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            bytes.push_back(static_cast<char>(unit));
            continue;
        }
        bool found = false;
        for (std::size_t i = 0; i < kHighControls.size() && !found; ++i)
            if (kHighControls[i] == unit) {
                bytes.push_back(static_cast<char>(0x80 + i));
                found = true;
            }
        if (!found) return std::nullopt;
    }
    return bytes;
}

}  // namespace kvx
