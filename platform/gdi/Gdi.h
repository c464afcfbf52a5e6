#pragma once

// Device contexts and the one drawing call the imaging component needs.
//
// Model: a device context (HDC) is a 32-bit non-zero number naming a drawing target of
// this process: a memory device context (MemoryDeviceContext.h) or, registered by the
// application framework, a window, printer or memory bitmap drawn with QPainter. Each
// handle carries a backend (DeviceContextBackend.h) and a little state of its own: the
// stretch mode and the brush colour that pattern raster operations use.
//
// StretchDIBits is the drawing entry point: it reads a device-independent bitmap (rows of
// 1, 4, 8, 24 or 32 bits per pixel, BI_RGB, top-down or bottom-up), takes the source
// rectangle out of it and hands that block to the backend, which scales it into the
// destination rectangle and combines it with what is there by a raster operation.
//
// Rules and hazards:
// - Handles are 32-bit so that they pass through component interfaces that carry a
//   device context as a 32-bit number; 0 is never a handle.
// - The bits are the caller's; they are read during the call only. The size of the bits
//   buffer is not known here: the caller guarantees |biHeight| rows of the stride that
//   biWidth and biBitCount give (rows padded to 4 bytes), as the format defines.
// - A device context is used by one thread at a time; the handle table itself may be
//   used from any thread.

#include "platform/kernel/WinTypes.h"

using HDC = std::uint32_t;
// A colour as 0x00BBGGRR.
using COLORREF = DWORD;

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue)
{
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8)
        | (static_cast<COLORREF>(blue) << 16);
}
constexpr BYTE GetRValue(COLORREF colour)
{
    return static_cast<BYTE>(colour & 0xFF);
}
constexpr BYTE GetGValue(COLORREF colour)
{
    return static_cast<BYTE>((colour >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF colour)
{
    return static_cast<BYTE>((colour >> 16) & 0xFF);
}
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

// Device-independent bitmap header: the BITMAPINFOHEADER of the BMP format (40 bytes).
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // positive: rows bottom-up; negative: rows top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed; // palette entries; 0: 2^biBitCount for palette depths
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is the format's 40 bytes");

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

// The header followed by the palette (biClrUsed entries, or 2^biBitCount).
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1; // palette indices into a logical palette: not offered

// Raster operations: the low byte of the high word is the truth table over pattern
// (0xF0), source (0xCC) and destination (0xAA); every one of the 256 is carried out.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Stretch modes. BLACKONWHITE, WHITEONBLACK and COLORONCOLOR pick the nearest source
// pixel; HALFTONE averages the source area each destination pixel covers.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
constexpr int STRETCH_ORSCANS = WHITEONBLACK;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
constexpr int STRETCH_HALFTONE = HALFTONE;

// Draws the source rectangle (xSrc, ySrc, wSrc, hSrc) of the bitmap scaled into the
// destination rectangle (xDest, yDest, wDest, hDest) of `hdc` with raster operation `rop`.
// A negative width or height on one side mirrors the picture on that axis. For a
// bottom-up bitmap ySrc counts from the bottom row, as the format lays it out. Returns the
// number of source rows drawn, or 0 when nothing was drawn: unknown handle, unsupported
// bitmap or colour use, a source rectangle outside the bitmap, or an empty rectangle.
int StretchDIBits(HDC hdc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
    int hSrc, const void* bits, const BITMAPINFO* info, UINT colourUse, DWORD rop);

// Sets the stretch mode of `hdc`; returns the previous mode, or 0 on failure.
int SetStretchBltMode(HDC hdc, int mode);
// The stretch mode of `hdc` (BLACKONWHITE for a new context), or 0 for an unknown handle.
int GetStretchBltMode(HDC hdc);

// Sets the colour of the brush that pattern raster operations use (white for a new
// context); returns the previous colour, or CLR_INVALID for an unknown handle.
COLORREF SetDCBrushColor(HDC hdc, COLORREF colour);

// The colour of one pixel; CLR_INVALID outside the target or when the backend cannot
// read its pixels back.
COLORREF GetPixel(HDC hdc, int x, int y);

// Ends a device context made by createMemoryDC or registered by the framework; FALSE for
// an unknown handle.
BOOL DeleteDC(HDC hdc);
