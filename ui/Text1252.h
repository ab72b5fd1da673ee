#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

#include "WipeText.h"  // what holds a text from the record file wipes it

namespace kvx {

// The record file holds Windows-1252 bytes; the windows hold QStrings.
QString FromWindows1252(std::string_view bytes);

// Empty when a character has no Windows-1252 byte: nothing is ever replaced
// silently.
std::optional<std::string> ToWindows1252(const QString& text);

// No view is handed more of one line than this many characters: more than
// the widest screen shows, and a damaged file's line of megabytes would
// otherwise cost its whole length in every layout.
inline constexpr qsizetype kShownLineLength = 1000;

// A line as a view shows it: a longer one is cut to kShownLineLength
// characters and ends in an ellipsis, so the cut is visible.
QString ShownText(std::string_view bytes);
QString ShownText(const QString& text);

}  // namespace kvx
