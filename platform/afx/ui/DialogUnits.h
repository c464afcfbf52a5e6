#pragma once

// Dialog units: the measure of dialog templates. One horizontal unit is a quarter of the
// dialog font's average character width, one vertical unit an eighth of its height, so a
// template keeps its proportions whatever font stands in for the one it names. The
// average width is that of the 52 letters A-Z a-z, rounded; the height is the font's
// line height. Conversions round to the nearest pixel, as the system's MulDiv does.

#include "platform/afx/ui/CRect.h"

#include <QFont>

#include <string>

namespace lumora::afx {

struct DialogBaseUnits {
    int x = 0; // pixels of 4 horizontal dialog units
    int y = 0; // pixels of 8 vertical dialog units
};

// The font a template names, as this desktop shows it.
QFont dialogFont(const std::string& family, int pointSize);
DialogBaseUnits dialogBaseUnits(const QFont& font);

int dialogUnitsToPixelsX(int units, const DialogBaseUnits& base);
int dialogUnitsToPixelsY(int units, const DialogBaseUnits& base);
// (x, y, cx, cy) in dialog units to a pixel rectangle.
CRect dialogRectToPixels(int x, int y, int cx, int cy, const DialogBaseUnits& base);

} // namespace lumora::afx

// Rounded a × b / c, as the system computes it; -1 for c == 0.
int MulDiv(int a, int b, int c);
