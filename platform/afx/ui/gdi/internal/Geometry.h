#pragma once

// Conversions between the system's rectangles (right and bottom outside) and Qt's.

#include "platform/kernel/WinTypes.h"

#include <QRect>
#include <QRegion>
#include <algorithm>

namespace lumora::afxgdi {

// The pixels of a RECT; empty when it is empty or inverted.
inline QRect qRect(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return {};
    return QRect(left, top, right - left, bottom - top);
}

inline QRect qRect(const RECT& rect)
{
    return qRect(rect.left, rect.top, rect.right, rect.bottom);
}

// The same rectangle with its corners in order (a negative width or height flips it).
inline QRect normalisedRect(int x, int y, int width, int height)
{
    return qRect(std::min(x, x + width), std::min(y, y + height), std::max(x, x + width),
        std::max(y, y + height));
}

inline RECT toRect(const QRect& rect)
{
    if (rect.isEmpty())
        return { 0, 0, 0, 0 };
    return { rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1 };
}

// The frame `thickness` wide along the inside of `rect`.
inline QRegion frameRegion(const QRect& rect, int thicknessX, int thicknessY)
{
    if (rect.isEmpty())
        return {};
    QRect inner = rect.adjusted(thicknessX, thicknessY, -thicknessX, -thicknessY);
    return inner.isEmpty() ? QRegion(rect) : QRegion(rect).subtracted(inner);
}

} // namespace lumora::afxgdi
