/*
 * Wraps Qt regions in handles and edits them in place. The Create calls end in adopt and give the
 * object a new handle; CombineRgn, SetRectRgn and OffsetRgn change the data behind the existing
 * one and need it to be there. Rectangles come in with right and bottom exclusive and pass through
 * normalised.
 */
#include "platform/afx/ui/gdi/CRgn.h"

#include "platform/afx/ui/gdi/internal/GdiObjectData.h"
#include "platform/afx/ui/gdi/internal/HandleWrappers.h"

using namespace lumora::afxgdi;

namespace {

// QRect's corner points are inclusive, hence the -1: 0, 0, 10, 10 becomes (0, 0) to (9, 9), 10
// pixels wide. Inverted edges are not swapped but give an empty rectangle.
QRect normalised(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return {};
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

std::shared_ptr<RegionData> regionOf(const void* handle)
{
    return findObjectAs<RegionData>(handle, GdiObjectKind::Region);
}

} // namespace

int regionKind(const QRegion& region)
{
    if (region.isEmpty())
        return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    return CreateFromRegion(QRegion(normalised(left, top, right, bottom)));
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CRgn::CreateEllipticRgn(int left, int top, int right, int bottom)
{
    return CreateFromRegion(QRegion(normalised(left, top, right, bottom), QRegion::Ellipse));
}

BOOL CRgn::CreateFromRegion(const QRegion& region)
{
    auto data = std::make_shared<RegionData>();
    data->region = region;
    return adopt(std::move(data));
}

int CRgn::CombineRgn(CRgn* a, CRgn* b, int mode)
{
    auto target = regionOf(m_hObject);
    auto first = a ? regionOf(a->m_hObject) : nullptr;
    auto second = b ? regionOf(b->m_hObject) : nullptr;
    // b may be missing only for RGN_COPY. Like an unknown mode, a failure here leaves this region
    // as it was.
    if (!target || !first || (mode != RGN_COPY && !second))
        return ERROR;
    switch (mode) {
    case RGN_AND:
        // Qt returns a new region that is assigned afterwards, so a or b may be this same object.
        target->region = first->region.intersected(second->region);
        break;
    case RGN_OR:
        target->region = first->region.united(second->region);
        break;
    case RGN_XOR:
        target->region = first->region.xored(second->region);
        break;
    case RGN_DIFF:
        target->region = first->region.subtracted(second->region);
        break;
    case RGN_COPY:
        target->region = first->region;
        break;
    default:
        return ERROR;
    }
    return regionKind(target->region);
}

int CRgn::CopyRgn(CRgn* source)
{
    return CombineRgn(source, nullptr, RGN_COPY);
}

void CRgn::SetRectRgn(int left, int top, int right, int bottom)
{
    // An object without a region is left alone; nothing is created here.
    if (auto data = regionOf(m_hObject))
        data->region = QRegion(normalised(left, top, right, bottom));
}

void CRgn::SetRectRgn(LPCRECT rect)
{
    if (rect)
        SetRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int CRgn::OffsetRgn(int dx, int dy)
{
    auto data = regionOf(m_hObject);
    if (!data)
        return ERROR;
    data->region.translate(dx, dy);
    return regionKind(data->region);
}

int CRgn::GetRgnBox(LPRECT box) const
{
    auto data = regionOf(m_hObject);
    if (!data || !box)
        return ERROR;
    QRect bounds = data->region.boundingRect();
    if (bounds.isEmpty())
        *box = { 0, 0, 0, 0 };
    else
        *box = { bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1 };
    return regionKind(data->region);
}

BOOL CRgn::PtInRegion(int x, int y) const
{
    auto data = regionOf(m_hObject);
    return data && data->region.contains(QPoint(x, y));
}

BOOL CRgn::RectInRegion(LPCRECT rect) const
{
    auto data = regionOf(m_hObject);
    // Any shared pixel is enough; the rectangle need not lie wholly inside.
    return data && rect
        && data->region.intersects(normalised(rect->left, rect->top, rect->right, rect->bottom));
}

BOOL CRgn::EqualRgn(CRgn* other) const
{
    auto data = regionOf(m_hObject);
    auto theirs = other ? regionOf(other->m_hObject) : nullptr;
    // Compares the areas, not the handles. Two objects without regions do not count as equal.
    return data && theirs && data->region == theirs->region;
}

QRegion CRgn::region() const
{
    auto data = regionOf(m_hObject);
    return data ? data->region : QRegion();
}

CRgn* CRgn::FromHandle(HRGN handle)
{
    return wrapperFor<CRgn>(handle, int(GdiObjectKind::Region));
}
