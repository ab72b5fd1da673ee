#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QWidget;
class QAbstractButton;

namespace kvx {

// The maker's addresses, shown in the main window's caption and on the NOTE page.
inline constexpr const char* kMakerWebAddress = "www.korvane-riruz.example";
inline constexpr const char* kMakerEmail = "support@korvane-riruz.example";

QString ApplicationTitle();  // "KORVANE RIRUZ VERSION"

inline const QColor kTeal{0x00, 0x80, 0x80};
inline const QColor kYellow{0xFF, 0xFF, 0x00};
inline const QColor kRed{0xFF, 0x00, 0x00};
inline const QColor kBlue{0x00, 0x00, 0xFF};
inline const QColor kMaroon{0x80, 0x00, 0x00};

// The light Windows colours the windows were designed in.
inline const QColor kButtonFace{0xF0, 0xF0, 0xF0};
inline const QColor kInfoBackground{0xFF, 0xFF, 0xE1};
inline const QColor kWindowWhite{0xFF, 0xFF, 0xFF};
inline const QColor kWindowText{0x00, 0x00, 0x00};
inline const QColor kGrayText{0x6D, 0x6D, 0x6D};
inline const QColor kHighlight{0x00, 0x5A, 0x9E};  // selected text in white reads at 7:1
// The keyboard focus mark: dark enough for 3:1 on every ground the windows
// have (teal, button face, info yellow, white, yellow).
inline const QColor kFocusMark{0x00, 0x00, 0x00};
inline constexpr int kFocusMarkWidth = 2;

// Every colour role set, in every state, so that nothing of a desktop theme's
// palette shows through: a dark theme never meets the design's own colours.
QPalette FixedPalette();

// The whole program's look, once the application exists: the fixed palette
// and the design font (also for message boxes and hints), and a style of its own that no desktop
// setting replaces and that always marks the keyboard focus.
void InstallLook();

// The families the design font is looked for in, best first: the described
// "MS Sans Serif" (every Windows has it; Wine's own fonts have it too), then
// the Windows faces closest to it, then the sans-serif faces Linux desktops
// have. A family the system lacks is passed over; never left to the system's
// guess, which may be a serif face.
QStringList DesignFontFamilies();
// The design font: the first of those families the system has at the given
// height in pixels (13 in the design). Needs the application object.
QFont DesignFont(int pixelSize = 13);

// The design font and the fixed palette, for a window and all it holds.
void ApplyDesignLook(QWidget* window);

// Fills a widget's background with a colour (panels, group boxes), and gives
// its texts the colour that reads best on it.
void PaintBackground(QWidget* widget, const QColor& colour);
// An edit's field colour, with black text on it.
void PaintFieldBackground(QWidget* edit, const QColor& colour);
// A button's caption colour, on the button face.
void PaintButtonText(QAbstractButton* button, const QColor& colour);
// The info background, as hints use.
QColor InfoBackground();

// Every button of the program shows the pointing hand and takes the focus on a
// click as on Tab.
void StyleButton(QAbstractButton* button);

// Draws the focus mark around a control that does not draw one itself (the
// clickable labels), when it has the focus.
void PaintFocusMark(QWidget* control);

// The 150 x 54 logo, drawn by the program itself.
QPixmap DrawLogo();

}  // namespace kvx
