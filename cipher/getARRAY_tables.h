/*
 * Declares the carrier texts, base text numbers and position maps that getARRAY.cpp looks up.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The cipher's constant data. Frozen for good: see getARRAY_tables.cpp.
namespace kvx::tables {

extern const std::array<std::string_view, 10> LoginAlphaCarriers;
extern const std::array<std::string_view, 10> PasswordAlphaCarriers;
extern const std::array<std::string_view, 10> DigitCarriers;

// Text numbers counted from 1, for indexes up to 50, up to 100 and above.
extern const std::array<int, 3> LoginAlphaBases;
extern const std::array<int, 3> PasswordAlphaBases;
extern const std::array<int, 3> DigitBases;

// Row 101 is reached only by logins.
extern const std::array<std::array<std::uint8_t, 50>, 101> PositionMapsByIndex;
extern const std::array<std::uint8_t, 50> FixedPositionTable;

}  // namespace kvx::tables
