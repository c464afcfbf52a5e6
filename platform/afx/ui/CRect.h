#pragma once

// A rectangle in pixels: the RECT record (left, top, right, bottom; right and bottom lie
// outside it) with the usual operations. Header-only, so that device contexts and windows
// share it without linking each other.
//
// Emptiness follows the system: a rectangle whose width or height is not positive is
// empty, and the intersection or union of empty rectangles is the empty rectangle
// (0, 0, 0, 0).

#include "platform/afx/ui/CPoint.h"
#include "platform/afx/ui/CSize.h"

#include <algorithm>

using LPRECT = tagRECT*;
using LPCRECT = const tagRECT*;
using LPPOINT = tagPOINT*;

class CRect : public tagRECT {
public:
    constexpr CRect()
        : tagRECT { 0, 0, 0, 0 }
    { }
    constexpr CRect(int l, int t, int r, int b)
        : tagRECT { l, t, r, b }
    { }
    constexpr CRect(const RECT& rect)
        : tagRECT(rect)
    { }
    constexpr CRect(POINT topLeft, SIZE size)
        : tagRECT { topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy }
    { }

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr CSize Size() const { return { Width(), Height() }; }
    constexpr CPoint TopLeft() const { return { left, top }; }
    constexpr CPoint BottomRight() const { return { right, bottom }; }
    constexpr CPoint CenterPoint() const { return { (left + right) / 2, (top + bottom) / 2 }; }

    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    constexpr bool PtInRect(POINT point) const
    {
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }

    void SetRect(int l, int t, int r, int b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void OffsetRect(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void OffsetRect(POINT delta) { OffsetRect(delta.x, delta.y); }
    void InflateRect(int dx, int dy)
    {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void NormalizeRect()
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }

    // False (and this empty) when the two do not overlap.
    bool IntersectRect(LPCRECT a, LPCRECT b)
    {
        CRect result(std::max(a->left, b->left), std::max(a->top, b->top),
            std::min(a->right, b->right), std::min(a->bottom, b->bottom));
        if (result.IsRectEmpty())
            result.SetRectEmpty();
        *this = result;
        return !IsRectEmpty();
    }
    // The smallest rectangle holding both; an empty one counts for nothing.
    bool UnionRect(LPCRECT a, LPCRECT b)
    {
        const CRect first(*a);
        const CRect second(*b);
        if (first.IsRectEmpty())
            *this = second.IsRectEmpty() ? CRect() : second;
        else if (second.IsRectEmpty())
            *this = first;
        else
            SetRect(std::min(first.left, second.left), std::min(first.top, second.top),
                std::max(first.right, second.right), std::max(first.bottom, second.bottom));
        return !IsRectEmpty();
    }

    constexpr bool operator==(const RECT& other) const
    {
        return left == other.left && top == other.top && right == other.right
            && bottom == other.bottom;
    }

    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};
