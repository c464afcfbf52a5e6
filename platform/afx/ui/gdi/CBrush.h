#pragma once

// A brush: what areas are filled with. Solid (one colour), hatched (lines in a colour,
// with the background colour between them when the background mode is OPAQUE), a
// pattern (a bitmap repeated from the device origin) or null (nothing is filled).

#include "platform/afx/ui/gdi/CGdiObject.h"

class CBitmap;

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour);
    CBrush(int hatchStyle, COLORREF colour);
    explicit CBrush(CBitmap* pattern);

    BOOL CreateSolidBrush(COLORREF colour);
    BOOL CreateHatchBrush(int hatchStyle, COLORREF colour);
    // The brush copies the bitmap's pixels; the bitmap may be deleted afterwards.
    BOOL CreatePatternBrush(CBitmap* pattern);
    // A solid brush of a system colour (COLOR_BTNFACE, ...) as it is now.
    BOOL CreateSysColorBrush(int index);

    // The brush's colour (its hatch colour for hatched ones); CLR_INVALID for none.
    COLORREF colour() const;

    operator HBRUSH() const { return reinterpret_cast<HBRUSH>(m_hObject); }
    static CBrush* FromHandle(HBRUSH handle);
};

// A brush of a system colour that lives for the whole process and follows the palette
// (it takes the colour the palette has at each call); null for an unknown index.
HBRUSH GetSysColorBrush(int index);
