#pragma once

#include <QString>

#include <chrono>
#include <optional>

class QMimeData;

namespace kvx {

// Puts a text on the clipboard only (never the X primary selection), marked
// as a secret so that clipboard history tools leave it out (KDE's hint, and
// Windows' clipboard history, cloud clipboard and monitor formats). With a lifetime,
// "end" replaces the text when the lifetime is over, unless the clipboard
// holds something newer by then (a copy made elsewhere, or a newer copy of
// this program's, which has a lifetime of its own). Returns the copy, which
// the clipboard owns and deletes once anything replaces it.
QMimeData* CopySecretToClipboard(const QString& text, std::optional<std::chrono::milliseconds> lifetime = std::nullopt);

// True while the clipboard holds a text from this program: its own last copy,
// or one the user copied from one of its boxes.
bool ClipboardHoldsOwnCopy();

// Puts "end" on the clipboard if it holds a text from this program; a newer
// copy made in another program stays.
void EndOwnClipboardCopy();

}  // namespace kvx
