#pragma once

#include <cstdint>
#include <string_view>

namespace kvx {

// Reads the integer at the start of a text the way every numeric field of the
// program does: leading blanks skipped, "$", "x", "X", "0x" or "0X" for hex,
// otherwise an optional sign and decimal digits. Reading stops at the first
// character that is not a digit or where the value would leave 32 bits. The
// sign only counts when the whole text was read ("-5" is -5, "-5a" is 5).
std::int32_t LeadingInteger(std::string_view text);

// A design value (600 pixels high design) in screen pixels: the whole-number
// part of value * height / 600 after rounding the product to 15 significant
// digits, so a product a hair below a whole number still gives that number.
// Independent of the process locale.
int ScaleToScreen(int designValue, int screenHeight);

// The screen a window fills, in pixels.
struct ScreenSize {
    int width = 800;
    int height = 600;
};

// A design value (800 x 600 design) for a whole screen: scaled by the smaller
// of height / 600 and width / 800, so that on a screen narrower than 4:3 the
// design's width still fits. On 4:3 and wider screens this is exactly the
// height rule above; the width factor rounds its product the same way.
int ScaleToScreen(int designValue, ScreenSize screen);

}  // namespace kvx
