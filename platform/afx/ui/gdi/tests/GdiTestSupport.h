#pragma once

// Shared pieces of the device-context tests: one widget application per test process
// (the offscreen platform in the sandbox), small device-independent pictures, and ways
// to read what a target shows.

#include "platform/afx/ui/gdi/CDC.h"

#include <QImage>
#include <string>
#include <vector>

namespace lumora::afxgdi::testing {

void ensureApplication();

// A 24-bit bottom-up picture, given top row first, as a file would hold it.
struct Dib {
    BITMAPINFO info {};
    std::vector<BYTE> bits;
    int width = 0;
    int height = 0;

    static Dib fromRows(const std::vector<std::vector<COLORREF>>& rows);
    // A picture of `width` × `height` in one colour.
    static Dib solid(int width, int height, COLORREF colour);
};

// Draws the whole picture into `hdc` at the destination rectangle with SRCCOPY.
int drawDib(HDC hdc, const Dib& dib, int x, int y, int width, int height);

// A picture where every pixel differs from its neighbours, so that any misplaced or
// lost pixel shows.
QImage gradientImage(int width, int height);

COLORREF colourAt(const QImage& image, int x, int y);
// "(x, y)" of the first pixel where two images differ, or empty when they are equal.
std::string firstDifference(const QImage& a, const QImage& b);

} // namespace lumora::afxgdi::testing
