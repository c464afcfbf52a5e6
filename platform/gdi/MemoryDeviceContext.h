#pragma once

// A drawing target held in memory, without Qt: a width × height grid of 24-bit pixels
// that can be read back, for tests and for code that draws off screen without a
// display.
//
// Scaling follows the stretch mode: nearest source pixel, or with HALFTONE the average
// of the source area that each destination pixel covers. Pixels of the destination
// rectangle that fall outside the grid are dropped; the scale stays that of the whole
// rectangle.

#include "platform/gdi/DeviceContextBackend.h"

#include <memory>
#include <vector>

namespace lumora::gdi {

class MemoryDeviceContext : public DeviceContextBackend {
public:
    // Largest grid side and area; bigger requests fail rather than exhaust memory.
    static constexpr int kMaxSide = 32768;
    static constexpr std::int64_t kMaxPixels = std::int64_t(1) << 27;

    // A grid filled with `fill`; null for a size that is not positive or is too large.
    static std::shared_ptr<MemoryDeviceContext> create(int width, int height, COLORREF fill);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // The pixel as 0x00RRGGBB; (x, y) must lie inside the grid.
    std::uint32_t rgb(int x, int y) const { return m_pixels[std::size_t(y) * m_width + x]; }

    bool stretchPixels(const PixelBlock& source, const DestinationRect& destination, DWORD rop,
        const DrawState& state) override;
    COLORREF pixel(int x, int y) const override;

private:
    MemoryDeviceContext(int width, int height, std::vector<std::uint32_t> pixels);

    int m_width;
    int m_height;
    std::vector<std::uint32_t> m_pixels;
};

// Makes a memory device context and registers it; 0 when `create` fails. DeleteDC ends it.
HDC createMemoryDC(int width, int height, COLORREF fill = RGB(255, 255, 255));

} // namespace lumora::gdi
