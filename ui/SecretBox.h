#pragma once

class QLineEdit;
class QString;

namespace kvx {

// An edit box that may hold a login, a password or a Numkey keeps two buffers
// of its text: the text itself and the copy it draws. Qt makes new ones on
// every change and frees the old ones as they are, so a guard attached to the
// box holds on to each buffer the box ever showed it and overwrites it once
// the guard alone still holds it: the box's text, its drawn copy, and any
// text the program set into it once its other holders let it go.
void GuardSecretBox(QLineEdit* box);

// Puts a text into a guarded box as a copy of the box's own: the caller's
// text stays the caller's alone to wipe, and what the box held before is
// zeroed once the change is over.
void SetSecretText(QLineEdit* box, const QString& text);

// Zeroes what a box holds of its text (the text unless another QString still
// holds it, and the drawn copy) and empties it, with its undo history, so
// that Ctrl+Z cannot bring the text back.
void WipeEditBox(QLineEdit* box);

}  // namespace kvx
