#pragma once

// What a drawing target must do so that StretchDIBits can draw into it.
//
// The seam has done the bitmap work before a backend sees a call: the source rectangle
// is cut out of the bitmap, converted to one 32-bit pixel per point, top-down, and
// mirrored when the caller asked for it. The backend scales that block into the
// destination rectangle (which may lie partly or wholly outside the target: it clips,
// and the scale is that of the whole rectangle, not of the visible part) and combines
// each pixel with the target by the raster operation.
//
// Backends are registered with registerDeviceContext (DeviceContextTable.h): the memory
// device context of this folder, and the QPainter-backed ones of the framework.

#include "platform/gdi/Gdi.h"

#include <cstddef>
#include <cstdint>

namespace lumora::gdi {

// Source pixels as 0x00RRGGBB (the high byte carries nothing and is to be ignored),
// rows top-down, `stride` pixels from one row to the next.
struct PixelBlock {
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;

    std::uint32_t at(int x, int y) const { return pixels[y * stride + x]; }
};

// A destination rectangle with a positive width and height, in device units. 64-bit so
// that a zoomed picture far larger than any target does not overflow.
struct DestinationRect {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The per-context state that a drawing uses.
struct DrawState {
    int stretchMode = BLACKONWHITE;
    COLORREF brushColour = RGB(255, 255, 255);
};

class DeviceContextBackend {
public:
    virtual ~DeviceContextBackend() = default;

    // Scales `source` into `destination` with raster operation `rop`; false when the
    // target cannot draw (the seam then reports that nothing was drawn).
    virtual bool stretchPixels(const PixelBlock& source, const DestinationRect& destination,
        DWORD rop, const DrawState& state)
        = 0;

    // The colour at (x, y), or CLR_INVALID outside the target or when the target cannot
    // be read back.
    virtual COLORREF pixel(int x, int y) const
    {
        (void)x;
        (void)y;
        return CLR_INVALID;
    }
};

} // namespace lumora::gdi
