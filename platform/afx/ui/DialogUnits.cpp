/*
 * Converts dialog units to pixels by way of a font: dialogFont builds it, dialogBaseUnits measures
 * it, and the conversions scale by that measure through MulDiv.
 */
#include "platform/afx/ui/DialogUnits.h"

#include <QFontMetrics>

#include <cstdint>

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The 64-bit product can't overflow. Adding half the divisor rounds: 5 × 6 / 4 gives (30 + 2)
    // / 4 = 8, and -5 × 6 / 4 gives -8.
    std::int64_t product = static_cast<std::int64_t>(a) * b;
    std::int64_t divisor = c;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    // Halves round away from zero.
    const std::int64_t rounded
        = product >= 0 ? (product + divisor / 2) / divisor : -((-product + divisor / 2) / divisor);
    return static_cast<int>(rounded);
}

namespace lumora::afx {

QFont dialogFont(const std::string& family, int pointSize)
{
    QFont font(QString::fromStdString(family.empty() ? std::string("MS Sans Serif") : family));
    font.setPointSize(pointSize > 0 ? pointSize : 8);
    return font;
}

DialogBaseUnits dialogBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 leaves twice the average width, so adding 1 and halving rounds it: 338 pixels
    // give 13, then 7.
    return DialogBaseUnits { (letters / 26 + 1) / 2, metrics.height() };
}

int dialogUnitsToPixelsX(int units, const DialogBaseUnits& base)
{
    return MulDiv(units, base.x, 4);
}

int dialogUnitsToPixelsY(int units, const DialogBaseUnits& base)
{
    return MulDiv(units, base.y, 8);
}

CRect dialogRectToPixels(int x, int y, int cx, int cy, const DialogBaseUnits& base)
{
    // Sizes are converted apart from positions, so equal controls stay equally wide wherever they
    // stand.
    const int left = dialogUnitsToPixelsX(x, base);
    const int top = dialogUnitsToPixelsY(y, base);
    return CRect(
        left, top, left + dialogUnitsToPixelsX(cx, base), top + dialogUnitsToPixelsY(cy, base));
}

} // namespace lumora::afx
