#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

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

// The system's sans-serif at 13 pixels, for a window and all it holds.
void ApplyDesignFont(QWidget* window);

// Fills a widget's background with a colour (panels, group boxes).
void PaintBackground(QWidget* widget, const QColor& colour);
// The palette's info background, as hints use.
QColor InfoBackground();

// Every button of the program shows the pointing hand and takes the focus on a
// click as on Tab.
void StyleButton(QAbstractButton* button);

// The 150 x 54 logo, drawn by the program itself.
QPixmap DrawLogo();

}  // namespace kvx
