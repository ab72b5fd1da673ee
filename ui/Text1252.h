#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace kvx {

// The record file holds Windows-1252 bytes; the windows hold QStrings.
QString FromWindows1252(std::string_view bytes);

// Empty when a character has no Windows-1252 byte: nothing is ever replaced
// silently.
std::optional<std::string> ToWindows1252(const QString& text);

}  // namespace kvx
