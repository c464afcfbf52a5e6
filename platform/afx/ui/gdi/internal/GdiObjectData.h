#pragma once

// What a pen, brush, bitmap, region or font handle stands for, and the table that keeps
// them. A handle is the address of its data; the table owns the data until DeleteObject,
// so a stale handle is recognised (the table no longer knows it) instead of being
// followed. A device context keeps a reference to whatever is selected into it, so an
// object deleted while selected stays usable by that context until it is deselected.

#include "platform/afx/ui/gdi/GdiConstants.h"

#include <QFont>
#include <QImage>
#include <QRegion>
#include <memory>

namespace lumora::afxgdi {

class PainterDeviceContext;

enum class GdiObjectKind { Pen, Brush, Bitmap, Region, Font };

struct GdiObjectData {
    explicit GdiObjectData(GdiObjectKind objectKind)
        : kind(objectKind)
    { }
    virtual ~GdiObjectData() = default;
    const GdiObjectKind kind;
    // Stock objects live for the whole process; deleting them does nothing.
    bool stock = false;
};

struct PenData : GdiObjectData {
    PenData()
        : GdiObjectData(GdiObjectKind::Pen)
    { }
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = RGB(0, 0, 0);
};

struct BrushData : GdiObjectData {
    BrushData()
        : GdiObjectData(GdiObjectKind::Brush)
    { }
    int style = BS_SOLID;
    COLORREF colour = RGB(255, 255, 255);
    int hatch = HS_HORIZONTAL;
    // BS_PATTERN: the tile, repeated from the device origin (RGB32).
    QImage pattern;
};

struct BitmapData : GdiObjectData {
    BitmapData()
        : GdiObjectData(GdiObjectKind::Bitmap)
    { }
    // RGB32. Never shallow-copied while selected: the context paints into these bytes.
    QImage image;
    // The memory context it is selected into; a bitmap is in one context at a time.
    PainterDeviceContext* selectedInto = nullptr;
};

struct RegionData : GdiObjectData {
    RegionData()
        : GdiObjectData(GdiObjectKind::Region)
    { }
    QRegion region;
};

struct FontData : GdiObjectData {
    FontData()
        : GdiObjectData(GdiObjectKind::Font)
    { }
    QFont font;
    LOGFONT logFont {};
};

// Puts new data into the table; its address is its handle.
void registerObject(const std::shared_ptr<GdiObjectData>& data);
// The data of a live handle, or null.
std::shared_ptr<GdiObjectData> findObject(const void* handle);
// Removes a handle from the table; false for an unknown handle. Stock objects stay.
bool deleteObject(const void* handle);

template <typename T> std::shared_ptr<T> findObjectAs(const void* handle, GdiObjectKind kind)
{
    auto data = findObject(handle);
    if (!data || data->kind != kind)
        return nullptr;
    return std::static_pointer_cast<T>(data);
}

// The stock objects by GetStockObject index (null for an unknown index), and the
// defaults a new context starts with.
std::shared_ptr<GdiObjectData> stockObject(int index);
std::shared_ptr<PenData> defaultPen();
std::shared_ptr<BrushData> defaultBrush();
std::shared_ptr<FontData> defaultFont();
// The bitmap a memory context starts with; selecting it gives the context its own 1 × 1
// bitmap back.
std::shared_ptr<BitmapData> defaultBitmap();

// QFont for a logical font; the height follows the system's rule (negative: character
// height, positive: cell height, 0: default) in pixels.
QFont fontFromLogFont(const LOGFONT& logFont);

} // namespace lumora::afxgdi
