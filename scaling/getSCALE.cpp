#include "getSCALE.h"

#include <charconv>
#include <limits>

namespace kvx {
namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int DecimalDigitValue(char c) { return (c >= '0' && c <= '9') ? c - '0' : -1; }

int ScaleByFactor(int designValue, double factor) {
    const double product = designValue * factor;
    // The product goes through text with fifteen significant digits, so that a
    // last-bit error of the multiplication never changes how it rounds, the
    // same on every system; to_chars never looks at the locale.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, product, std::chars_format::general, 15);
    return LeadingInteger(std::string_view(text, static_cast<std::size_t>(written.ptr - text)));
}

}  // namespace

std::int32_t LeadingInteger(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;

    bool negative = false;
    int base = 10;
    if (at < text.size() && (text[at] == '$' || text[at] == 'x' || text[at] == 'X')) {
        base = 16;
        at += 1;
    } else if (text.substr(at, 2) == "0x" || text.substr(at, 2) == "0X") {
        base = 16;
        at += 2;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        at += 1;
    }

    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        const int digit = base == 16 ? HexDigitValue(text[at]) : DecimalDigitValue(text[at]);
        if (digit < 0) break;
        const std::int64_t next = value * base + digit;
        if (next > kMax) break;
        value = next;
    }
    const bool readToEnd = at == text.size();
    return static_cast<std::int32_t>(readToEnd && negative ? -value : value);
}

int ScaleToScreen(int designValue, int screenHeight) { return ScaleByFactor(designValue, screenHeight / 600.0); }

int ScaleToScreen(int designValue, ScreenSize screen) {
    // Compared in whole numbers, so that an exact 4:3 screen takes the height rule.
    const bool narrowerThanDesign = std::int64_t{screen.width} * 600 < std::int64_t{screen.height} * 800;
    if (!narrowerThanDesign) return ScaleToScreen(designValue, screen.height);
    return ScaleByFactor(designValue, screen.width / 800.0);
}

}  // namespace kvx
