#pragma once

// A font for text drawn into device contexts: a logical font (height in pixels,
// negative for the character height; weight; italic; face name) realised by Qt from
// the fonts the desktop has, the nearest match when the face is missing.

#include "platform/afx/ui/gdi/CGdiObject.h"

class CDC;
class QFont;

class CFont : public CGdiObject {
public:
    CFont() = default;

    BOOL CreateFontIndirect(const LOGFONT* logFont);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
        BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
        BYTE quality, BYTE pitchAndFamily, LPCSTR faceName);
    // `pointSizeTenths` in tenths of a point, at the resolution of `dc` (96 dpi for null).
    BOOL CreatePointFont(int pointSizeTenths, LPCSTR faceName, CDC* dc = nullptr);

    int GetLogFont(LOGFONT* logFont) const;
    // The realised font (the default font for an object without one).
    QFont font() const;

    operator HFONT() const { return reinterpret_cast<HFONT>(m_hObject); }
    static CFont* FromHandle(HFONT handle);
};
