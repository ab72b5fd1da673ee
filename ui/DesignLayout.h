#pragma once

#include <vector>

#include "getSCALE.h"

class QRect;
class QWidget;

namespace kvx {

// One coordinate of a control's design rectangle (design space 600 pixels
// high). Activation scales it, sets it as it stands, or leaves the control's
// own value.
struct DesignValue {
    enum Kind { Scaled, Unscaled, Kept };
    int value = 0;
    Kind kind = Kept;
};

constexpr DesignValue S(int value) { return {value, DesignValue::Scaled}; }
constexpr DesignValue U(int value) { return {value, DesignValue::Unscaled}; }
constexpr DesignValue K{0, DesignValue::Kept};

struct DesignRect {
    const char* control;  // the control's objectName
    DesignValue left, top, width, height;
};

using DesignLayout = std::vector<DesignRect>;

// The tables each window places its controls from at activation.
const DesignLayout& MainWindowLayout();
const DesignLayout& InputWindowLayout();
const DesignLayout& AmendWindowLayout();

// Places every listed control of the window for a screen of that size. A
// listed control the window lacks is skipped.
void PlaceControls(QWidget* window, const DesignLayout& layout, ScreenSize screen);

// Gives a window this outer rectangle, its frame included where it has one;
// a frame that the window manager makes known later is taken in then.
// The window's size is fixed to it: it cannot be resized by the user.
void SetOuterGeometry(QWidget* window, const QRect& outer);

// The window takes the available area of the screen it is on (its frame
// included, where it has one); returns the screen size to scale by.
ScreenSize FillScreen(QWidget* window);

}  // namespace kvx
