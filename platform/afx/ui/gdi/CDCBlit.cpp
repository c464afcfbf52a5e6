// Block transfers and the inverting calls of CDC.

#include "platform/afx/ui/gdi/CDC.h"

#include "platform/afx/ui/gdi/CBrush.h"
#include "platform/afx/ui/gdi/internal/Geometry.h"
#include "platform/afx/ui/gdi/internal/PainterDeviceContext.h"
#include "platform/gdi/DeviceContextTable.h"
#include "platform/gdi/RasterOperation.h"

using namespace lumora::afxgdi;

namespace {

// The source pixels of a transfer, from any context of the process.
QImage sourcePixels(const CDC& source, const QRect& area)
{
    // A painter context copies the area in one go. Other contexts of the table offer only single
    // pixels and take the slower loop below.
    if (auto context = source.context())
        return context->snapshot(area);
    auto backend = lumora::gdi::findDeviceContext(source.m_hDC);
    QImage pixels(area.size(), QImage::Format_RGB32);
    if (!backend || pixels.isNull())
        return {};
    for (int y = 0; y < area.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            COLORREF colour = backend->pixel(area.left() + x, area.top() + y);
            // Pixels that cannot be read become black. The top byte is set so that each pixel is
            // opaque in the 32-bit image.
            row[x] = (colour == CLR_INVALID ? 0 : pixelOf(colour)) | 0xFF000000u;
        }
    }
    return pixels;
}

QImage tileOfBrush(const PainterDeviceContext& target, CBrush* brush)
{
    // A null brush and one whose handle finds no brush record both fall back to the checker tile.
    auto data = brush ? findObjectAs<BrushData>(brush->m_hObject, GdiObjectKind::Brush) : nullptr;
    return data ? target.tileOf(*data) : checkerTile();
}

bool sameBrush(CBrush* a, CBrush* b)
{
    // Compares handles, not wrapper addresses, so two wrappers of one brush match. Two nulls match
    // as well: both mean the checker tile.
    return (a ? a->m_hObject : nullptr) == (b ? b->m_hObject : nullptr);
}

} // namespace

BOOL CDC::BitBlt(
    int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop)
{
    return StretchBlt(x, y, width, height, source, xSource, ySource, width, height, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource,
    int sourceWidth, int sourceHeight, DWORD rop)
{
    // Operations that read no source leave here before the checks below, so a null source is fine
    // for them. PatBlt() refuses operations that do read one, so the two cannot call each other in
    // a circle.
    if (!lumora::gdi::ropUsesSource(rop))
        return PatBlt(x, y, width, height, rop);
    if (!source || width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0)
        return FALSE;
    QImage pixels
        = sourcePixels(*source, normalisedRect(xSource, ySource, sourceWidth, sourceHeight));
    if (pixels.isNull())
        return FALSE;
    // Only differing signs mirror. Width -20 from source width 20 flips the picture; -20 from -20
    // cancels out. The rectangles themselves are normalised, so the sign has to be taken from the
    // arguments.
    bool mirrorX = (width < 0) != (sourceWidth < 0);
    bool mirrorY = (height < 0) != (sourceHeight < 0);
    if (mirrorX || mirrorY)
        pixels = pixels.mirrored(mirrorX, mirrorY);
    // Looks in the table and not in context(), so a target without a painter context can receive
    // pixels too.
    auto entry = lumora::gdi::findDeviceContextEntry(m_hDC);
    if (!entry.backend)
        return FALSE;
    QRect to = normalisedRect(x, y, width, height);
    // The block borrows the memory of `pixels`, which must stay alive and unchanged until
    // stretchPixels() returns. The last member is the row stride in pixels: bytes divided by 4,
    // which holds for 32-bit formats only.
    lumora::gdi::PixelBlock block { reinterpret_cast<const std::uint32_t*>(pixels.constBits()),
        pixels.width(), pixels.height(), pixels.bytesPerLine() / 4 };
    lumora::gdi::DestinationRect destination { to.left(), to.top(), to.width(), to.height() };
    return entry.backend->stretchPixels(block, destination, rop, entry.state) ? TRUE : FALSE;
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    auto target = context();
    if (!target || lumora::gdi::ropUsesSource(rop))
        return FALSE;
    return target->combine(
        QRegion(normalisedRect(x, y, width, height)), nullptr, {}, rop, target->brushTile());
}

void CDC::InvertRect(LPCRECT rect)
{
    // DSTINVERT reads neither source nor pattern; the solid tile merely fills the parameter.
    if (auto target = context(); target && rect)
        target->combine(QRegion(qRect(*rect)), nullptr, {}, DSTINVERT, solidTile(0));
}

void CDC::DrawFocusRect(LPCRECT rect)
{
    // PATINVERT is an exclusive or with the tile, so a second call over the same rectangle undoes
    // the first, provided the clip has not changed.
    if (auto target = context(); target && rect)
        target->combine(frameRegion(qRect(*rect), 1, 1), nullptr, {}, PATINVERT, checkerTile());
}

void CDC::DrawDragRect(
    LPCRECT rect, SIZE size, LPCRECT lastRect, SIZE lastSize, CBrush* brush, CBrush* lastBrush)
{
    auto target = context();
    if (!target)
        return;
    // A null rectangle gives an empty region, so the first outline (no last one) and the final
    // removal (no new one) run through the same code.
    QRegion now = rect ? frameRegion(qRect(*rect), size.cx, size.cy) : QRegion();
    QRegion before = lastRect ? frameRegion(qRect(*lastRect), lastSize.cx, lastSize.cy) : QRegion();
    // Example: a frame 2 thick around columns 0 to 99 moves right by 10. Its top edge shares
    // columns 10 to 99 with the old one, so there only 0 to 9 and 100 to 109 change.
    if (sameBrush(brush, lastBrush)) {
        // Pixels of both frames would be inverted twice: leave them alone, so the outline
        // moves without flicker.
        target->combine(now ^ before, nullptr, {}, PATINVERT, tileOfBrush(*target, brush));
        return;
    }
    // With different brushes the shared pixels do change, so each frame is drawn whole: the old
    // one with the brush that drew it, which cancels it, then the new one.
    target->combine(before, nullptr, {}, PATINVERT, tileOfBrush(*target, lastBrush));
    target->combine(now, nullptr, {}, PATINVERT, tileOfBrush(*target, brush));
}
