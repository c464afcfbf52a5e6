// The shapes, fills and text of CDC.

#include "platform/afx/ui/gdi/CDC.h"

#include "platform/afx/ui/gdi/CBrush.h"
#include "platform/afx/ui/gdi/internal/Geometry.h"
#include "platform/afx/ui/gdi/internal/PainterDeviceContext.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <functional>
#include <vector>

using namespace lumora::afxgdi;

namespace {

using ShapePainter = std::function<void(QPainter&)>;

// The pixels a mask image (drawn white on black, its (0, 0) at `origin`) covers, as rows
// of runs.
QRegion regionOfMask(const QImage& mask, QPoint origin)
{
    // Rows are scanned top to bottom and each row left to right, which yields the runs sorted by
    // y, then x, without overlaps. setRects takes the rectangles as they come and depends on that
    // order.
    std::vector<QRect> runs;
    for (int y = 0; y < mask.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < mask.width();) {
            // Format_RGB32 holds 0xFF in the top byte even for black, so that byte is dropped
            // before the test against zero.
            if (!(row[x] & 0x00FFFFFFu)) {
                ++x;
                continue;
            }
            int start = x;
            while (x < mask.width() && (row[x] & 0x00FFFFFFu))
                ++x;
            // The run ends just before x: lit pixels 3, 4 and 5 leave x at 6 and give a run 3 wide
            // starting at 3.
            runs.emplace_back(origin.x() + start, origin.y() + y, x - start, 1);
        }
    }
    QRegion region;
    region.setRects(runs.data(), int(runs.size()));
    return region;
}

// Finds a shape's pixels by painting it on a scratch image as large as the box and reading back
// what is lit. Whatever falls outside the box is lost, so the caller widens the box for the pen
// first. A white brush without a pen yields the inside, a white pen without a brush the outline.
QRegion shapeRegion(
    const QRect& box, const QPen& pen, const QBrush& brush, const ShapePainter& paint)
{
    QImage mask(box.size(), QImage::Format_RGB32);
    // QImage is null for an empty size or when its memory cannot be had; the empty region then
    // leaves nothing to combine.
    if (mask.isNull())
        return {};
    mask.fill(Qt::black);
    {
        // The inner block ends this painter before regionOfMask reads the image.
        QPainter painter(&mask);
        // Shapes paint in the context's coordinates, so the box's corner is moved to pixel (0, 0).
        // With a box at (40, 25), the point (42, 30) lands on (2, 5), and regionOfMask adds the
        // corner back.
        painter.translate(-box.topLeft());
        painter.setPen(pen);
        painter.setBrush(brush);
        paint(painter);
    }
    return regionOfMask(mask, box.topLeft());
}

// Draws a shape with the context's pen and brush. Copying pens draw with Qt directly;
// other drawing modes find the shape's pixels first and combine them one by one.
BOOL drawShape(CDC& dc, QRect box, const ShapePainter& paint)
{
    auto target = dc.context();
    QPainter* painter = target ? target->preparedPainter() : nullptr;
    if (!painter)
        return FALSE;
    const DeviceState& state = target->state();
    // A pen is centred on the outline and paints beyond it, so the box grows by the pen's width on
    // each side. A width of 3 makes a 10 by 10 box 16 by 16; a width of 0 still counts as 1.
    int reach = std::max(1, state.pen->width);
    box.adjust(-reach, -reach, reach, reach);
    if (state.drawMode == R2_COPYPEN) {
        paint(*painter);
        // Painting with Qt directly goes past combine, so the changed area has to be reported
        // here.
        target->touched(box);
        return TRUE;
    }
    const DWORD rop = ropForDrawMode(state.drawMode);
    // The inside goes first and the outline is combined over it. White only marks pixels in the
    // mask; the colours that reach the context come from brushTile and solidTile.
    if (state.brush->style != BS_NULL) {
        QRegion inside = shapeRegion(box, Qt::NoPen, Qt::white, paint);
        target->combine(inside, nullptr, {}, rop, target->brushTile());
    }
    if (state.pen->style != PS_NULL) {
        // The copy keeps the width and dashes of the prepared pen. Only the colour changes, as a
        // black pen would light nothing in the mask.
        QPen outline = painter->pen();
        outline.setColor(Qt::white);
        QRegion edge = shapeRegion(box, outline, Qt::NoBrush, paint);
        target->combine(edge, nullptr, {}, rop, solidTile(state.pen->colour));
    }
    return TRUE;
}

// A negative length means the text runs to its terminating null. Otherwise length counts UTF-8
// bytes, not characters: an accented letter may take two.
QString textOf(LPCSTR text, int length)
{
    if (!text)
        return {};
    return length < 0 ? QString::fromUtf8(text) : QString::fromUtf8(text, length);
}

// Measures for the painter's device when there is one, so that the figures follow its resolution.
// A null painter is allowed, which lets callers measure when they cannot draw.
QFontMetrics metricsOf(const PainterDeviceContext& target, QPainter* painter)
{
    const QFont& font = target.state().font->font;
    return painter && painter->device() ? QFontMetrics(font, painter->device())
                                        : QFontMetrics(font);
}

// DT_LEFT and DT_TOP are zero and cannot be tested for, so they are what remains when no other
// placement bit is set. Centre wins when DT_RIGHT is set as well.
int qtTextFlags(UINT format)
{
    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        // Vertical placement applies to single lines only.
        if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
    }
    if (format & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    if (format & DT_NOCLIP)
        flags |= Qt::TextDontClip;
    // The sense turns round here: Win32 reads & as a mnemonic mark unless told not to, Qt only
    // when asked to.
    if (!(format & DT_NOPREFIX))
        flags |= Qt::TextShowMnemonic;
    return flags;
}

} // namespace

void CDC::FillRect(LPCRECT rect, CBrush* brush)
{
    auto target = context();
    auto data = brush ? findObjectAs<BrushData>(brush->m_hObject, GdiObjectKind::Brush) : nullptr;
    // Without a brush data is null and painter becomes null too, so the test below stops before it
    // reaches data->style. Keep that order.
    QPainter* painter = target && data ? target->preparedPainter() : nullptr;
    if (!painter || !rect || data->style == BS_NULL)
        return;
    QRect area = qRect(*rect);
    // Qt's hatch patterns paint only their lines. In OPAQUE mode the gaps therefore get the
    // background colour first; otherwise what was there shows through.
    if (data->style == BS_HATCHED && target->state().backgroundMode == OPAQUE)
        painter->fillRect(area, qtColour(target->state().backgroundColour));
    painter->fillRect(area, qtBrush(*data));
    target->touched(area);
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF colour)
{
    if (rect)
        FillSolidRect(
            rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, colour);
}

void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF colour)
{
    auto target = context();
    QPainter* painter = target ? target->preparedPainter() : nullptr;
    if (!painter)
        return;
    // An inverted rectangle arrives from the overload above with a negative width or height, and
    // Draw3dRect passes -1 on purpose; normalisedRect has to cope with both.
    QRect area = normalisedRect(x, y, width, height);
    painter->fillRect(area, qtColour(colour));
    target->touched(area);
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush)
{
    if (!rect)
        return;
    // The frame is one pixel thick and is filled strip by strip through FillRect, so a null brush
    // draws nothing here either.
    for (const QRect& side : frameRegion(qRect(*rect), 1, 1)) {
        RECT part = toRect(side);
        FillRect(&part, brush);
    }
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight)
{
    if (rect)
        Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
            topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight)
{
    // The top and left lines stop one pixel short, which leaves the top right and bottom left
    // corners to the other colour. For x = 10 and width = 5 the top line covers columns 10 to 13.
    FillSolidRect(x, y, width - 1, 1, topLeft);
    FillSolidRect(x, y, 1, height - 1, topLeft);
    // An extent of -1 reaches back from the far edge: for x = 10 and width = 5 this is column 14,
    // the last one inside.
    FillSolidRect(x + width, y, -1, height, bottomRight);
    FillSolidRect(x, y + height, width, -1, bottomRight);
}

// Draws up to two nested rings, the outer one first, each one pixel thick and only on the sides
// named in flags. The work is done on a copy; the caller's rectangle changes only with BF_ADJUST.
BOOL CDC::DrawEdge(LPRECT rect, UINT edge, UINT flags)
{
    if (!rect || !context())
        return FALSE;
    struct Layer {
        UINT raised;
        UINT sunken;
        int raisedTopLeft, raisedBottomRight, sunkenTopLeft, sunkenBottomRight;
    };
    const Layer layers[] = {
        { BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DSHADOW,
            COLOR_3DHILIGHT },
        { BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_3DHILIGHT, COLOR_3DSHADOW, COLOR_3DDKSHADOW,
            COLOR_3DLIGHT },
    };
    CRect inside(*rect);
    for (const Layer& layer : layers) {
        // A layer that is not asked for does not shrink the rectangle, so an inner layer alone
        // runs along the outermost pixels.
        if (!(edge & (layer.raised | layer.sunken)))
            continue;
        // Raised wins if both bits of a layer are set. For a sunken layer, light below holds the
        // darker colour, since it stands for the top and left sides.
        bool raised = edge & layer.raised;
        COLORREF light = GetSysColor(raised ? layer.raisedTopLeft : layer.sunkenTopLeft);
        COLORREF dark = GetSysColor(raised ? layer.raisedBottomRight : layer.sunkenBottomRight);
        if (flags & BF_LEFT)
            FillSolidRect(inside.left, inside.top, 1, inside.Height(), light);
        if (flags & BF_TOP)
            FillSolidRect(inside.left, inside.top, inside.Width(), 1, light);
        // Right and bottom are drawn after left and top and so take the corners they share.
        if (flags & BF_RIGHT)
            FillSolidRect(inside.right - 1, inside.top, 1, inside.Height(), dark);
        if (flags & BF_BOTTOM)
            FillSolidRect(inside.left, inside.bottom - 1, inside.Width(), 1, dark);
        // Only sides that were drawn move in, so the next layer and the middle still reach the
        // edge of an open side. With both layers and all four sides, 0, 0, 20, 20 ends as 2, 2,
        // 18, 18.
        inside.left += (flags & BF_LEFT) ? 1 : 0;
        inside.top += (flags & BF_TOP) ? 1 : 0;
        inside.right -= (flags & BF_RIGHT) ? 1 : 0;
        inside.bottom -= (flags & BF_BOTTOM) ? 1 : 0;
    }
    if (flags & BF_MIDDLE)
        FillSolidRect(&inside, GetSysColor(COLOR_3DFACE));
    if (flags & BF_ADJUST)
        *rect = inside;
    return TRUE;
}

BOOL CDC::DrawFrameControl(LPRECT rect, UINT type, UINT state)
{
    // Only push buttons are drawn; any other control returns FALSE with nothing painted.
    if (type != DFC_BUTTON || !(state & DFCS_BUTTONPUSH))
        return FALSE;
    CRect face(*rect);
    return DrawEdge(&face, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    QRect box = qRect(left, top, right, bottom);
    if (box.isEmpty())
        return TRUE;
    // Qt's drawRect with a one-pixel pen covers one pixel more than the given size, so a 10 by 10
    // box at 0 is passed as 9 by 9 and the outline stays on columns 0 to 9. Without a pen the fill
    // covers columns 0 to 8. The pen is read from the painter passed in because shapeRegion runs
    // this with its own pens.
    return drawShape(*this, box, [box](QPainter& painter) {
        if (painter.pen().style() == Qt::NoPen)
            painter.fillRect(box.adjusted(0, 0, -1, -1), painter.brush());
        else
            painter.drawRect(box.adjusted(0, 0, -1, -1));
    });
}

BOOL CDC::Rectangle(LPCRECT rect)
{
    return rect ? Rectangle(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom)
{
    QRect box = qRect(left, top, right, bottom);
    if (box.isEmpty())
        return TRUE;
    // Shrunk by one for the same reason as in Rectangle: the pen adds a pixel at the right and
    // bottom.
    return drawShape(
        *this, box, [box](QPainter& painter) { painter.drawEllipse(box.adjusted(0, 0, -1, -1)); });
}

BOOL CDC::Ellipse(LPCRECT rect)
{
    return rect ? Ellipse(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CDC::Polygon(const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    QPolygon polygon;
    for (int i = 0; i < count; ++i)
        polygon << QPoint(points[i].x, points[i].y);
    // drawPolygon joins the last point to the first. With odd-even filling, an area enclosed twice
    // stays empty, like the middle of a five-pointed star drawn in one stroke.
    return drawShape(*this, polygon.boundingRect(),
        [polygon](QPainter& painter) { painter.drawPolygon(polygon, Qt::OddEvenFill); });
}

BOOL CDC::Polyline(const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    QPolygon line;
    for (int i = 0; i < count; ++i)
        line << QPoint(points[i].x, points[i].y);
    auto target = context();
    if (!target)
        return FALSE;
    // A polyline outlines only: the brush takes no part.
    auto brush = std::exchange(
        target->state().brush, std::static_pointer_cast<BrushData>(stockObject(NULL_BRUSH)));
    // drawShape takes the brush from the context's state, so with the null brush in place it makes
    // no pass for the inside.
    BOOL drawn = drawShape(
        *this, line.boundingRect(), [line](QPainter& painter) { painter.drawPolyline(line); });
    // This must run whether or not the drawing worked; a return before it would leave the context
    // with the null brush.
    target->state().brush = std::move(brush);
    return drawn;
}

CPoint CDC::MoveTo(int x, int y)
{
    auto target = context();
    if (!target)
        return {};
    // Nothing is drawn; the new position is where the next LineTo starts. Without a context the
    // result is (0, 0), the same as for a real position there.
    QPoint previous = std::exchange(target->state().position, QPoint(x, y));
    return { previous.x(), previous.y() };
}

CPoint CDC::MoveTo(POINT point)
{
    return MoveTo(point.x, point.y);
}

BOOL CDC::LineTo(int x, int y)
{
    auto target = context();
    if (!target)
        return FALSE;
    QPoint from = target->state().position;
    QPoint to(x, y);
    // Moved before drawing, so the position advances even if Polyline fails, and successive calls
    // chain from point to point. A line of no length draws nothing and succeeds.
    target->state().position = to;
    if (from == to)
        return TRUE;
    POINT ends[] = { { from.x(), from.y() }, { x, y } };
    return Polyline(ends, 2);
}

BOOL CDC::LineTo(POINT point)
{
    return LineTo(point.x, point.y);
}

CPoint CDC::GetCurrentPosition() const
{
    auto target = context();
    return target ? CPoint(target->state().position.x(), target->state().position.y()) : CPoint();
}

COLORREF CDC::SetPixel(int x, int y, COLORREF colour)
{
    auto target = context();
    if (!target || !target->drawableRegion().contains(QPoint(x, y)))
        return CLR_INVALID;
    // PATCOPY lays the tile down as it is, so the context's drawing mode plays no part here.
    target->combine(QRegion(x, y, 1, 1), nullptr, {}, PATCOPY, solidTile(colour));
    return colour & 0x00FFFFFFu;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    // The leading :: reaches the free function; without it the lookup would stop at this member.
    return ::GetPixel(m_hDC, x, y);
}

BOOL CDC::TextOut(int x, int y, const CString& text)
{
    return TextOut(x, y, text.GetString(), text.GetLength());
}

BOOL CDC::TextOut(int x, int y, LPCSTR text, int length)
{
    auto target = context();
    QPainter* painter = target ? target->preparedPainter() : nullptr;
    if (!painter)
        return FALSE;
    const QString line = textOf(text, length);
    const QFontMetrics metrics = metricsOf(*target, painter);
    const UINT align = target->state().textAlign;
    const int width = metrics.horizontalAdvance(line);
    int left = x;
    // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so the full
    // pattern is compared first in both tests. For x = 100 and a width of 41, centring gives left
    // = 80 and TA_RIGHT gives 59.
    if ((align & TA_CENTER) == TA_CENTER)
        left -= width / 2;
    else if (align & TA_RIGHT)
        left -= width;
    int top = y;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top -= metrics.ascent();
    else if (align & TA_BOTTOM)
        top -= metrics.height();
    QRect cell(left, top, width, metrics.height());
    if (target->state().backgroundMode == OPAQUE)
        painter->fillRect(cell, qtColour(target->state().backgroundColour));
    // The painter keeps this pen afterwards. drawShape sets none itself and depends on
    // preparedPainter for the context's own.
    painter->setPen(qtColour(target->state().textColour));
    // Qt places this text by its baseline, while top is the upper edge of the cell: top = 50 with
    // an ascent of 12 draws at y = 62.
    painter->drawText(QPoint(left, top + metrics.ascent()), line);
    target->touched(cell);
    return TRUE;
}

BOOL CDC::ExtTextOut(
    int x, int y, UINT options, LPCRECT rect, const CString& text, const int* widths)
{
    (void)widths;
    auto target = context();
    QPainter* painter = target ? target->preparedPainter() : nullptr;
    if (!painter)
        return FALSE;
    // The background is filled before the text and without the narrower clip set further down.
    if (rect && (options & ETO_OPAQUE)) {
        painter->fillRect(qRect(*rect), qtColour(target->state().backgroundColour));
        target->touched(qRect(*rect));
    }
    if (!rect || !(options & ETO_CLIPPED))
        return TextOut(x, y, text);
    auto clip = target->state().clip;
    // No clip means the whole bounds, so those stand in for it before the rectangle is cut out.
    // TextOut calls preparedPainter again after this change, and the saved clip goes back whatever
    // TextOut returns.
    target->state().clip = (clip ? *clip : QRegion(target->bounds())) & qRect(*rect);
    BOOL drawn = TextOut(x, y, text);
    target->state().clip = clip;
    return drawn;
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format)
{
    return DrawText(text.GetString(), text.GetLength(), rect, format);
}

int CDC::DrawText(LPCSTR text, int length, LPRECT rect, UINT format)
{
    auto target = context();
    if (!target || !rect)
        return 0;
    QPainter* painter = target->preparedPainter();
    QString lines = textOf(text, length);
    const QFontMetrics metrics = metricsOf(*target, painter);
    const int flags = qtTextFlags(format);
    QRect area(rect->left, rect->top, std::max(0, int(rect->right - rect->left)),
        std::max(0, int(rect->bottom - rect->top)));
    // Shortening comes before measuring, so DT_CALCRECT reports the size of the cut text.
    // DT_PATH_ELLIPSIS cuts in the middle and wins if both bits are set.
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS))
        lines = metrics.elidedText(lines,
            (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight, area.width(), flags);
    if (format & DT_CALCRECT) {
        // With word breaking the rectangle's own width sets the line length. Otherwise 1 << 20 is
        // wide enough to act as no limit.
        int width = (format & DT_WORDBREAK) && area.width() > 0 ? area.width() : 1 << 20;
        QRect needed = metrics.boundingRect(QRect(area.left(), area.top(), width, 1 << 20),
            flags & ~(Qt::AlignVCenter | Qt::AlignBottom), lines);
        // Only the size is taken over; left and top stay. With left = 10 and text 50 wide, right
        // becomes 60.
        rect->right = rect->left + needed.width();
        rect->bottom = rect->top + needed.height();
        return needed.height();
    }
    // Checked this late because measuring above works without a painter.
    if (!painter)
        return 0;
    QRect drawn = metrics.boundingRect(area, flags, lines);
    // The background covers the text's extent, cut to the rectangle unless DT_NOCLIP lets the text
    // run over it.
    if (target->state().backgroundMode == OPAQUE)
        painter->fillRect(drawn.intersected((format & DT_NOCLIP) ? drawn : area),
            qtColour(target->state().backgroundColour));
    painter->setPen(qtColour(target->state().textColour));
    painter->drawText(area, flags, lines);
    target->touched(drawn.united(area));
    return drawn.height();
}

CSize CDC::GetTextExtent(const CString& text) const
{
    return GetTextExtent(text.GetString(), text.GetLength());
}

CSize CDC::GetTextExtent(LPCSTR text, int length) const
{
    auto target = context();
    if (!target)
        return { 0, 0 };
    // The painter may be null here, which metricsOf accepts. Empty text still has the height of
    // one line.
    const QFontMetrics metrics = metricsOf(*target, target->preparedPainter());
    return { metrics.horizontalAdvance(textOf(text, length)), metrics.height() };
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* metrics) const
{
    auto target = context();
    if (!target || !metrics)
        return FALSE;
    const QFontMetrics font = metricsOf(*target, target->preparedPainter());
    metrics->tmHeight = font.height();
    metrics->tmAscent = font.ascent();
    metrics->tmDescent = font.descent();
    // The part of the line height beyond the size of the font Qt really matched: a height of 19 at
    // 16 pixels gives 3. It is held at 0 when the font is the taller.
    metrics->tmInternalLeading
        = std::max(0, font.height() - QFontInfo(target->state().font->font).pixelSize());
    metrics->tmExternalLeading = font.leading();
    metrics->tmAveCharWidth = font.averageCharWidth();
    metrics->tmMaxCharWidth = font.maxWidth();
    metrics->tmWeight = target->state().font->font.weight();
    return TRUE;
}
