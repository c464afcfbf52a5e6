#pragma once

// A point in device or client pixels: the POINT record with arithmetic. Header-only, so
// that the device contexts and the windows share it without linking each other.

#include "platform/kernel/WinTypes.h"

class CPoint : public tagPOINT {
public:
    constexpr CPoint()
        : tagPOINT { 0, 0 }
    { }
    constexpr CPoint(int xValue, int yValue)
        : tagPOINT { xValue, yValue }
    { }
    constexpr CPoint(const POINT& point)
        : tagPOINT(point)
    { }
    // A point packed into a message's lParam: signed 16-bit x in the low word, y in the
    // high word.
    explicit constexpr CPoint(LPARAM packed)
        : tagPOINT { static_cast<SHORT>(packed & 0xFFFF),
            static_cast<SHORT>((packed >> 16) & 0xFFFF) }
    { }

    void Offset(int dx, int dy)
    {
        x += dx;
        y += dy;
    }
    void SetPoint(int xValue, int yValue)
    {
        x = xValue;
        y = yValue;
    }

    constexpr bool operator==(const POINT& other) const { return x == other.x && y == other.y; }
    constexpr CPoint operator+(const POINT& other) const { return { x + other.x, y + other.y }; }
    constexpr CPoint operator-(const POINT& other) const { return { x - other.x, y - other.y }; }
    constexpr CPoint operator-() const { return { -x, -y }; }
    CPoint& operator+=(const POINT& other)
    {
        Offset(other.x, other.y);
        return *this;
    }
    CPoint& operator-=(const POINT& other)
    {
        Offset(-other.x, -other.y);
        return *this;
    }
};
