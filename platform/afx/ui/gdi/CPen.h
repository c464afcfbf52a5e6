#pragma once

// A pen: the style (PS_SOLID, PS_DOT, PS_NULL, ...), width in pixels and colour that
// lines and outlines are drawn with. A width of 0 draws one pixel wide.

#include "platform/afx/ui/gdi/CGdiObject.h"

class CPen : public CGdiObject {
public:
    CPen() = default;
    // The object stays empty (no handle) when the style is unknown.
    CPen(int style, int width, COLORREF colour);

    BOOL CreatePen(int style, int width, COLORREF colour);

    operator HPEN() const { return reinterpret_cast<HPEN>(m_hObject); }
    static CPen* FromHandle(HPEN handle);
};
