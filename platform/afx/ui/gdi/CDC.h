#pragma once

// A device context: where the framework and the system draw. The object wraps a 32-bit
// handle (HDC, platform/gdi/Gdi.h) that names a drawing target of this process, so that
// the imaging component, which receives the handle as a number, draws into the same
// target through StretchDIBits.
//
// Model: a CDC draws with QPainter on a paint device: a widget during its paint event
// (CPaintDC), a widget outside it (CClientDC, CWindowDC: a layer above the widget), the
// screen (CWindowDC(nullptr): a layer above every window), a bitmap selected into a
// memory context (CreateCompatibleDC + SelectObject(CBitmap*)), any QImage or QPixmap
// (CreateForDevice), or a printer (PrinterDC.h: QPrinter, pages between
// StartDoc/StartPage/EndPage/EndDoc). Pens, brushes, fonts, bitmaps and clip regions are
// selected as the system selects them. Pattern raster operations use the selected brush.
//
// Coordinates are device pixels (MM_TEXT); a printer context reports the printer's
// resolution through GetDeviceCaps.
//
// Rules and hazards:
// - One thread at a time, and the GUI thread for widget targets.
// - FromHandle returns a wrapper that belongs to the module and lives until the handle is
//   deleted; do not delete it.
// - A context keeps the objects selected into it alive until they are deselected, so
//   deleting a selected object is safe. SelectObject returns a wrapper of what was
//   selected before (the stock object or the default bitmap at first), to be selected
//   again when drawing is done; null means the call failed.
// - Raster operations over colours are exact for the ones the system uses (copy, invert,
//   xor, pattern and source combinations); on a printer the destination cannot be read
//   back, so operations that read it draw as if the paper were white.

#include "platform/afx/core/CString.h"
#include "platform/afx/ui/CRect.h"
#include "platform/afx/ui/gdi/CGdiObject.h"
#include "platform/afx/ui/gdi/GdiConstants.h"
#include "platform/gdi/Gdi.h"

#include <memory>

class QPaintDevice;
class QPainter;
class QRegion;
class QWidget;
class CPen;
class CBrush;
class CFont;
class CBitmap;
class CRgn;

namespace lumora::afxgdi {
class PainterDeviceContext;
}

class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // The handle, public as the framework has it; 0 for a context not made yet.
    HDC m_hDC = 0;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    // The object of a handle: the CDC that made it, or a wrapper for handles made
    // elsewhere (printer contexts, platform/gdi's memory contexts, which then take part
    // in block transfers only); null for an unknown handle.
    static CDC* FromHandle(HDC hdc);
    // Takes a handle over: this object ends it (DeleteDC) from now on. FALSE when this
    // object already has one or the handle is unknown.
    BOOL Attach(HDC hdc);
    // Lets go of the handle without ending it.
    HDC Detach();

    // A memory context compatible with `reference` (or the screen for null); it draws
    // into the bitmap selected into it (a 1 × 1 one at first).
    BOOL CreateCompatibleDC(CDC* reference);
    // A context for a paint device the caller keeps alive for the context's life (a
    // QImage in 32-bit formats can also be read back; it must not be shallow-copied while
    // the context draws into it).
    BOOL CreateForDevice(QPaintDevice* device);
    BOOL DeleteDC();

    // Printing (printer contexts): the job name goes to the printer and is the PDF title
    // when printing into a file. Each returns a positive value on success and SP_ERROR on
    // failure; drawing works only between StartPage and EndPage.
    int StartDoc(const DOCINFO* info);
    int StartDoc(LPCSTR documentName);
    int StartPage();
    int EndPage();
    int EndDoc();
    // Ends the job without finishing it; a half-written print file is removed.
    int AbortDoc();
    BOOL IsPrinting() const;

    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    // Memory contexts only; fails for a bitmap that is selected into another context.
    CBitmap* SelectObject(CBitmap* bitmap);
    // A region selects the clip; returns the clip's kind (SIMPLEREGION, ...) or ERROR.
    int SelectObject(CRgn* region);
    // By the object's kind (a region gives null); null objects select the default.
    CGdiObject* SelectObject(CGdiObject* object);
    CGdiObject* SelectStockObject(int index);

    // SaveDC returns the new level (0 on failure); RestoreDC takes a level or -1 for the
    // last one saved.
    int SaveDC();
    BOOL RestoreDC(int savedDC);

    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int GetBkMode() const;
    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const;
    // How pens and brushes combine with the target (R2_COPYPEN, R2_NOT, R2_XORPEN, ...).
    int SetROP2(int drawMode);
    int GetROP2() const;
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const;
    UINT SetTextAlign(UINT flags);
    UINT GetTextAlign() const;

    // Clipping, in context coordinates. A null region clears the clip.
    int SelectClipRgn(CRgn* region);
    int SelectClipRgn(CRgn* region, int mode);
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(LPCRECT rect);
    int ExcludeClipRect(int left, int top, int right, int bottom);
    int ExcludeClipRect(LPCRECT rect);
    int GetClipBox(LPRECT rect) const;
    BOOL PtVisible(int x, int y) const;
    BOOL RectVisible(LPCRECT rect) const;

    // Block transfers by raster operation (SRCCOPY, SRCINVERT, PATINVERT, DSTINVERT, ...):
    // every one of the 256 works. The source is any context of this process; the pattern
    // is the selected brush. A negative width or height mirrors (StretchBlt).
    BOOL BitBlt(
        int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource,
        int sourceWidth, int sourceHeight, DWORD rop);
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);

    // Rectangles exclude their right and bottom edges, as RECT does.
    void FillRect(LPCRECT rect, CBrush* brush);
    void FillSolidRect(LPCRECT rect, COLORREF colour);
    void FillSolidRect(int x, int y, int width, int height, COLORREF colour);
    void FrameRect(LPCRECT rect, CBrush* brush);
    void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight);
    // A raised or sunken edge (EDGE_RAISED, ...) on the sides in `flags` (BF_RECT, ...),
    // filled with the button face with BF_MIDDLE; BF_ADJUST shrinks `rect` to the inside.
    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags);
    // DFC_BUTTON with DFCS_BUTTONPUSH: a push button face, raised unless DFCS_PUSHED.
    BOOL DrawFrameControl(LPRECT rect, UINT type, UINT state);
    // A dotted frame drawn by inverting: drawing it twice restores what was there.
    void DrawFocusRect(LPCRECT rect);
    void InvertRect(LPCRECT rect);
    // The drag outline: a frame `size` thick inside `rect`, drawn by inverting with the
    // brush (a halftone grey for null), so that drawing the same frame again takes it
    // away. `lastRect` (may be null) is the previous outline: it is taken away in the same
    // step, and only the pixels that change are touched.
    void DrawDragRect(LPCRECT rect, SIZE size, LPCRECT lastRect, SIZE lastSize,
        CBrush* brush = nullptr, CBrush* lastBrush = nullptr);

    // Shapes with the selected pen (outline) and brush (inside), by the drawing mode.
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(LPCRECT rect);
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Ellipse(LPCRECT rect);
    BOOL Polygon(const POINT* points, int count);
    BOOL Polyline(const POINT* points, int count);
    // Lines run from the current position and stop before their end point.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point);
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT point);
    CPoint GetCurrentPosition() const;
    // Returns the colour set, or CLR_INVALID.
    COLORREF SetPixel(int x, int y, COLORREF colour);
    // CLR_INVALID outside the target or where it cannot be read back (printers).
    COLORREF GetPixel(int x, int y) const;

    // Text, with the selected font, the text colour and (OPAQUE) the background colour.
    BOOL TextOut(int x, int y, const CString& text);
    BOOL TextOut(int x, int y, LPCSTR text, int length);
    // ETO_OPAQUE fills `rect` with the background colour; ETO_CLIPPED clips to it.
    // `widths` is taken and ignored: the font's own advances are used.
    BOOL ExtTextOut(
        int x, int y, UINT options, LPCRECT rect, const CString& text, const int* widths = nullptr);
    // DT_ flags; returns the height of the text. DT_CALCRECT only measures: it sets the
    // right and bottom of `rect` to the space the text needs.
    int DrawText(const CString& text, LPRECT rect, UINT format);
    int DrawText(LPCSTR text, int length, LPRECT rect, UINT format);
    CSize GetTextExtent(const CString& text) const;
    CSize GetTextExtent(LPCSTR text, int length) const;
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const;

    // HORZRES, VERTRES, LOGPIXELSX, LOGPIXELSY, BITSPIXEL, RASTERCAPS, PHYSICALWIDTH, ...
    int GetDeviceCaps(int index) const;

    // The painter of this context with its state applied, for the framework's own drawing
    // that wants Qt directly; null while the context cannot draw (a printer between
    // pages). Call touched() with what was drawn on a window outside its paint event.
    QPainter* painter() const;
    void touched(LPCRECT rect);
    // The target behind the handle, for this module and the framework.
    std::shared_ptr<lumora::afxgdi::PainterDeviceContext> context() const;

protected:
    // Sets this object up over a context made by a subclass; FALSE for a null one.
    BOOL attachContext(std::shared_ptr<lumora::afxgdi::PainterDeviceContext> context);
    // Shows on the window what a window context drew.
    void flush();

private:
    // Owners hold their context; wrappers find it by handle on each call, so that they
    // never keep a deleted context alive.
    std::shared_ptr<lumora::afxgdi::PainterDeviceContext> m_context;
    bool m_ownsHandle = false;
};

// Draws on a widget in its paint event; the constructor begins painting, the destructor
// ends it. Outside a paint event it draws as CClientDC does. `m_ps.rcPaint` is the part
// to be repainted.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(QWidget* window);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps {};
};

// Draws on a widget outside its paint event: into a layer above the widget, shown when
// the context ends. Invalidating a part of the widget (invalidateWindow) takes what was
// drawn there away, as a window's own painting covers drawing done on it. A null window
// is the screen.
class CClientDC : public CDC {
public:
    explicit CClientDC(QWidget* window);
    ~CClientDC() override;
};

// As CClientDC (a widget has no frame of its own to draw on). A null window is the
// screen: a layer above every window of the desktop, for the drag outline of a window
// being moved.
class CWindowDC : public CClientDC {
public:
    explicit CWindowDC(QWidget* window);
};

namespace lumora::afxgdi {

// A context for drawing on `window` (null: the screen) outside its paint event, for the
// framework's GetDC; releaseWindowDC shows what was drawn and ends it.
HDC acquireWindowDC(QWidget* window);
BOOL releaseWindowDC(HDC hdc);

// Marks a part of `window` for repainting (an empty region: all of it): drops what was
// drawn on that part outside painting and asks Qt to repaint it. The framework's
// InvalidateRect and RedrawWindow go through here.
void invalidateWindow(QWidget* window, const QRegion& region);

} // namespace lumora::afxgdi

// Printing by handle, as the print dialog gives a printer context.
int StartDoc(HDC hdc, const DOCINFO* info);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);
