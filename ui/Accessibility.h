#pragma once

class QLabel;

namespace kvx {

// Makes assistive technology (screen readers, through AT-SPI on Linux) see the
// program's own controls for what they are: a clickable label as a button it
// can press, the status line as a notice. Safe to call more than once.
void InstallAccessibleInterfaces();

// Tells assistive technology that the status line shows a new text, so that a
// screen reader says it although the focus stays (or goes back) elsewhere.
// Qt 6.4 has no announcement event; the status line is exposed as a
// notification, and notifications are presented when they show.
void AnnounceStatus(QLabel* statusLine);

}  // namespace kvx
