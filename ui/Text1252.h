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

// No view is handed more of one line than this many characters: more than
// the widest screen shows, and a damaged file's line of megabytes would
// otherwise cost its whole length in every layout.
inline constexpr qsizetype kShownLineLength = 1000;

// A line as a view shows it: a longer one is cut to kShownLineLength
// characters and ends in an ellipsis, so the cut is visible.
QString ShownText(std::string_view bytes);
QString ShownText(const QString& text);

// Zeroes a text's characters before its buffer is released, and empties it.
// A buffer that other QStrings still share is only let go: overwriting it
// would change their text.
void WipeText(QString& text);

// Zeroes the buffer a text shares with every other QString holding it, in
// place, when all of them are about to let it go (a box's text before the box
// is emptied). A text in read-only storage (a literal) is left as it is.
void WipeSharedText(const QString& text);

}  // namespace kvx
