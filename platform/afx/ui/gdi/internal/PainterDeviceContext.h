#pragma once

// The drawing target behind every device context of this module, registered with the
// device-context table of platform/gdi so that StretchDIBits draws into it.
//
// Kinds of target:
//   Memory       a memory context: draws into the bitmap selected into it (1 × 1 before)
//   Image        any QImage the caller keeps alive
//   Device       any other paint device (QPixmap, QPicture, ...)
//   WidgetPaint  a widget inside its paint event
//   Client       a widget outside its paint event: drawn into a layer above the widget
//                (ClientOverlay.h), shown when the context ends
//   Screen       the screen: a layer above every window (ScreenOverlay.h), where black
//                counts as "nothing drawn", so an inverted frame drawn twice leaves no
//                trace
//   Printer      a QPrinter, drawable between StartPage and EndPage
//
// Raster operations: where the target's pixels can be read (Memory, Image, Client,
// Screen) every one of the 256 is carried out exactly. Elsewhere an operation that reads
// the destination is split into a source-and-pattern image and one of Qt's sixteen
// source/destination operations when it can be (which covers the common ones); the rest,
// and every one on a printer, take the destination as white paper.
//
// One thread at a time (the GUI thread for widget targets).

#include "platform/afx/ui/gdi/internal/GdiObjectData.h"
#include "platform/gdi/DeviceContextBackend.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QRegion>
#include <memory>
#include <optional>

class CDC;
class QPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

namespace lumora::afxgdi {

// What a context draws with; SaveDC keeps copies of it.
struct DeviceState {
    std::shared_ptr<PenData> pen;
    std::shared_ptr<BrushData> brush;
    std::shared_ptr<FontData> font;
    // Memory contexts: the bitmap drawn into (null: the context's own 1 × 1 bitmap).
    std::shared_ptr<BitmapData> bitmap;
    COLORREF backgroundColour = RGB(255, 255, 255);
    COLORREF textColour = RGB(0, 0, 0);
    int backgroundMode = OPAQUE;
    int drawMode = R2_COPYPEN;
    UINT textAlign = TA_LEFT | TA_TOP;
    // In context coordinates; none: everything.
    std::optional<QRegion> clip;
    QPoint position;
};

class PainterDeviceContext final : public gdi::DeviceContextBackend {
public:
    enum class Kind { Memory, Image, Device, WidgetPaint, Client, Screen, Printer };

    static std::shared_ptr<PainterDeviceContext> createMemory();
    static std::shared_ptr<PainterDeviceContext> createForDevice(QPaintDevice* device);
    // Null when the widget is not in its paint event.
    static std::shared_ptr<PainterDeviceContext> createForWidgetPaint(QWidget* widget);
    static std::shared_ptr<PainterDeviceContext> createForClient(QWidget* widget);
    static std::shared_ptr<PainterDeviceContext> createForScreen();
    static std::shared_ptr<PainterDeviceContext> createForPrinter(
        std::shared_ptr<QPrinter> printer);
    ~PainterDeviceContext() override;

    Kind kind() const;
    QWidget* widget() const;
    QPrinter* printer() const;

    // The handle under which the context is registered, and the CDC that owns it.
    HDC handle() const;
    void setHandle(HDC hdc);
    CDC* owner() const;
    void setOwner(CDC* cdc);

    DeviceState& state();
    const DeviceState& state() const;
    // SaveDC: the new level. RestoreDC: a level, or -n for the n-th last; false when there
    // is no such level.
    int save();
    bool restore(int level);

    // Memory contexts: draws into `bitmap` from now on (null: the context's own).
    bool selectBitmap(std::shared_ptr<BitmapData> bitmap);

    // Whether drawing can happen now, the target's area in context coordinates, and that
    // area cut to the clip.
    bool canDraw() const;
    QRect bounds() const;
    QRegion drawableRegion() const;
    // The painter with the state's pen, brush, font and clip applied; null when the
    // context cannot draw. The caller reports what it drew with touched().
    QPainter* preparedPainter();
    void touched(const QRect& area);

    // Combines the pixels of `where` (context coordinates, cut to the clip here) by a
    // raster operation: source pixels from `source` (its (0, 0) at `sourceOrigin`; null
    // when the operation reads none) and pattern pixels from `patternTile` repeated from
    // the context origin.
    bool combine(const QRegion& where, const QImage* source, QPoint sourceOrigin, DWORD rop,
        const QImage& patternTile);
    // A brush as a pattern tile (RGB32; 1 × 1 for solid colours; hatches take the
    // background colour between their lines); brushTile() for the selected brush.
    QImage tileOf(const BrushData& brush) const;
    QImage brushTile() const;

    // What the target shows in `area` (RGB32, black where nothing can be read).
    QImage snapshot(const QRect& area) const;
    // Whether the target's pixels can be read back.
    bool readsBack() const;

    // Client and Screen: shows what was drawn.
    void flush();

    // Printing; each returns a positive value or SP_ERROR.
    int startDoc(const DOCINFO& info);
    int startPage();
    int endPage();
    int endDoc();
    int abortDoc();
    bool printing() const;

    int deviceCaps(int index) const;

    bool stretchPixels(const gdi::PixelBlock& source, const gdi::DestinationRect& destination,
        DWORD rop, const gdi::DrawState& state) override;
    COLORREF pixel(int x, int y) const override;

    struct Private;

private:
    explicit PainterDeviceContext(Kind kind);
    std::unique_ptr<Private> d;
};

// The context of a handle of this module, or null.
std::shared_ptr<PainterDeviceContext> findPainterContext(HDC hdc);

// Colour conversions between COLORREF (0x00BBGGRR) and pixels (0x00RRGGBB).
inline std::uint32_t pixelOf(COLORREF colour)
{
    return (std::uint32_t(GetRValue(colour)) << 16) | (std::uint32_t(GetGValue(colour)) << 8)
        | GetBValue(colour);
}
inline COLORREF colourOf(std::uint32_t pixel)
{
    return RGB(BYTE(pixel >> 16), BYTE(pixel >> 8), BYTE(pixel));
}

// A one-pixel tile of a colour, and the halftone grey of drag outlines and focus
// frames (white and black pixels in turn), for combine().
QImage solidTile(COLORREF colour);
QImage checkerTile();

QColor qtColour(COLORREF colour);
QBrush qtBrush(const BrushData& brush);

// The part of a widget its paint event repaints, as the framework tells it while it runs
// the widget's painting (CPaintDC's rcPaint); without one, the widget's whole area.
class PaintRegionScope {
public:
    PaintRegionScope(QWidget* widget, const QRegion& region);
    ~PaintRegionScope();
    PaintRegionScope(const PaintRegionScope&) = delete;
    PaintRegionScope& operator=(const PaintRegionScope&) = delete;
    static std::optional<QRegion> regionOf(QWidget* widget);

private:
    QWidget* m_widget;
};
// Whether Qt's raster engine can carry out `rop` on a target whose pixels cannot be read.
bool isSplittableRop(DWORD rop);
// The raster operation that a drawing mode (R2_...) applies between a pen and the target.
DWORD ropForDrawMode(int drawMode);

} // namespace lumora::afxgdi
