/*
 * Builds pens from a style, width and colour and hands them to adopt, which replaces the pen held
 * before.
 */
#include "platform/afx/ui/gdi/CPen.h"

#include "platform/afx/ui/gdi/internal/GdiObjectData.h"
#include "platform/afx/ui/gdi/internal/HandleWrappers.h"

using namespace lumora::afxgdi;

CPen::CPen(int style, int width, COLORREF colour)
{
    CreatePen(style, width, colour);
}

BOOL CPen::CreatePen(int style, int width, COLORREF colour)
{
    // Refused before adopt is reached, so a failed call leaves the existing pen in place.
    if (style < PS_SOLID || style > PS_INSIDEFRAME)
        return FALSE;
    auto pen = std::make_shared<PenData>();
    pen->style = style;
    pen->width = std::max(0, width);
    pen->colour = colour & 0x00FFFFFFu;
    return adopt(std::move(pen));
}

CPen* CPen::FromHandle(HPEN handle)
{
    return wrapperFor<CPen>(handle, int(GdiObjectKind::Pen));
}
