#pragma once

#include <QString>

namespace kvx {

// Zeroes a text's characters before its buffer is released, and empties it.
// A buffer that other QStrings still share is only let go: overwriting it
// would change their text.
void WipeText(QString& text);

// Zeroes the buffer a text shares with every other QString holding it, in
// place, when all of them are about to let it go (a box's text before the box
// is emptied). A text in read-only storage (a literal) is left as it is.
void WipeSharedText(const QString& text);

}  // namespace kvx
