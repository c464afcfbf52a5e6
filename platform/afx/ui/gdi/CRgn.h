#pragma once

// A region: a set of pixels made of rectangles (and ellipses, approximated by rows of
// rectangles), combined with and, or, xor and difference. Device contexts clip to one.

#include "platform/afx/ui/gdi/CGdiObject.h"

#include "platform/afx/ui/CRect.h"

class QRegion;

class CRgn : public CGdiObject {
public:
    CRgn() = default;

    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRectRgnIndirect(LPCRECT rect);
    BOOL CreateEllipticRgn(int left, int top, int right, int bottom);
    // A region from Qt's, for the framework.
    BOOL CreateFromRegion(const QRegion& region);

    // This region := a <mode> b (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY takes a);
    // this object must have been made before. Returns the kind of the result
    // (NULLREGION, SIMPLEREGION, COMPLEXREGION) or ERROR.
    int CombineRgn(CRgn* a, CRgn* b, int mode);
    int CopyRgn(CRgn* source);
    void SetRectRgn(int left, int top, int right, int bottom);
    void SetRectRgn(LPCRECT rect);
    int OffsetRgn(int dx, int dy);
    int GetRgnBox(LPRECT box) const;
    BOOL PtInRegion(int x, int y) const;
    BOOL RectInRegion(LPCRECT rect) const;
    BOOL EqualRgn(CRgn* other) const;

    // The region as Qt's (empty for an object without one).
    QRegion region() const;

    operator HRGN() const { return reinterpret_cast<HRGN>(m_hObject); }
    static CRgn* FromHandle(HRGN handle);
};

// The kind of a region: NULLREGION, SIMPLEREGION or COMPLEXREGION.
int regionKind(const QRegion& region);
