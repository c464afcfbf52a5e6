#pragma once

// A width and height in pixels: the SIZE record with arithmetic. Header-only (see CPoint.h).

#include "platform/kernel/WinTypes.h"

class CSize : public tagSIZE {
public:
    constexpr CSize()
        : tagSIZE { 0, 0 }
    { }
    constexpr CSize(int width, int height)
        : tagSIZE { width, height }
    { }
    constexpr CSize(const SIZE& size)
        : tagSIZE(size)
    { }

    constexpr bool operator==(const SIZE& other) const { return cx == other.cx && cy == other.cy; }
    constexpr CSize operator+(const SIZE& other) const { return { cx + other.cx, cy + other.cy }; }
    constexpr CSize operator-(const SIZE& other) const { return { cx - other.cx, cy - other.cy }; }
};
