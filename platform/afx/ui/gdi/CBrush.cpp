/*
 * Builds brush records and hands them to adopt(), whose BOOL becomes the answer of the creating
 * call. The hatch and pattern paths start from a solid record and change its style, so a colour is
 * present in each record made here. Arguments are checked before adopt() is reached, so a refused
 * call leaves the object as it was. The constructors drop the result; a caller that must know
 * about failure uses the default constructor and a Create call.
 */
#include "platform/afx/ui/gdi/CBrush.h"

#include "platform/afx/ui/gdi/CBitmap.h"
#include "platform/afx/ui/gdi/internal/GdiObjectData.h"
#include "platform/afx/ui/gdi/internal/HandleWrappers.h"
#include "platform/afx/ui/gdi/internal/SystemColours.h"

using namespace lumora::afxgdi;

namespace {

std::shared_ptr<BrushData> solid(COLORREF colour)
{
    auto brush = std::make_shared<BrushData>();
    // Keeps the three colour bytes and clears the top one: CLR_INVALID (0xFFFFFFFF) passed in is
    // stored as white, 0x00FFFFFF.
    brush->colour = colour & 0x00FFFFFFu;
    return brush;
}

} // namespace

CBrush::CBrush(COLORREF colour)
{
    CreateSolidBrush(colour);
}

CBrush::CBrush(int hatchStyle, COLORREF colour)
{
    CreateHatchBrush(hatchStyle, colour);
}

CBrush::CBrush(CBitmap* pattern)
{
    CreatePatternBrush(pattern);
}

BOOL CBrush::CreateSolidBrush(COLORREF colour)
{
    return adopt(solid(colour));
}

BOOL CBrush::CreateHatchBrush(int hatchStyle, COLORREF colour)
{
    if (hatchStyle < HS_HORIZONTAL || hatchStyle > HS_DIAGCROSS)
        return FALSE;
    auto brush = solid(colour);
    brush->style = BS_HATCHED;
    brush->hatch = hatchStyle;
    return adopt(std::move(brush));
}

BOOL CBrush::CreatePatternBrush(CBitmap* pattern)
{
    if (!pattern)
        return FALSE;
    QImage tile = pattern->image();
    if (tile.isNull())
        return FALSE;
    // The black is only a filler: colour() answers 0 for a pattern brush, not CLR_INVALID.
    auto brush = solid(RGB(0, 0, 0));
    brush->style = BS_PATTERN;
    brush->pattern = std::move(tile);
    return adopt(std::move(brush));
}

BOOL CBrush::CreateSysColorBrush(int index)
{
    return isSystemColourIndex(index) ? CreateSolidBrush(GetSysColor(index)) : FALSE;
}

COLORREF CBrush::colour() const
{
    auto brush = findObjectAs<BrushData>(m_hObject, GdiObjectKind::Brush);
    // A null brush has a record but paints nothing, so it answers as if there were no brush.
    if (!brush || brush->style == BS_NULL)
        return CLR_INVALID;
    return brush->colour;
}

CBrush* CBrush::FromHandle(HBRUSH handle)
{
    return wrapperFor<CBrush>(handle, int(GdiObjectKind::Brush));
}
