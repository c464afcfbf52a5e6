/*
 * Ties CDC objects to handles in the device context table and passes their calls on to the
 * PainterDeviceContext behind the handle. Creation goes through attachContext(), which registers
 * the target and makes the CDC its owner; DeleteDC() flushes, detaches and unregisters, in that
 * order. Nearly every other call starts with context() and returns its failure value when there is
 * no target. Pens, colours, modes and the clip live in the target's state, not in the CDC, so an
 * owner and a plain handle reach the same settings.
 */
#include "platform/afx/ui/gdi/CDC.h"

#include "platform/afx/ui/gdi/CBitmap.h"
#include "platform/afx/ui/gdi/CBrush.h"
#include "platform/afx/ui/gdi/CFont.h"
#include "platform/afx/ui/gdi/CPen.h"
#include "platform/afx/ui/gdi/CRgn.h"
#include "platform/afx/ui/gdi/internal/Geometry.h"
#include "platform/afx/ui/gdi/internal/PainterDeviceContext.h"
#include "platform/gdi/DeviceContextTable.h"

#include <QPainter>
#include <map>

using namespace lumora::afxgdi;

namespace {

// A GDI handle is the address of the object's data record under another type. It takes no share in
// ownership, so it is good only while some shared_ptr keeps the record.
template <typename T> T* handleOf(const std::shared_ptr<GdiObjectData>& data)
{
    return reinterpret_cast<T*>(data.get());
}

// The wrapper of what was selected; the default when that object has been deleted
// meanwhile, so that selecting the answer back always works.
template <typename Object, typename Handle, typename Data>
Object* previousObject(const std::shared_ptr<Data>& selected, const std::shared_ptr<Data>& fallback)
{
    Object* previous = Object::FromHandle(handleOf<Handle>(selected));
    return previous ? previous : Object::FromHandle(handleOf<Handle>(fallback));
}

} // namespace

// Wrappers for handles no CDC owns; dropped once their handle is gone.
CDC* wrapDeviceContext(HDC hdc)
{
    // There is no timer or callback for dead handles: each call sweeps the whole map first, so a
    // wrapper may outlive its handle until the next call. The map has no lock, which fits the
    // one-thread rule of CDC.
    static std::map<HDC, std::unique_ptr<CDC>> wrappers;
    for (auto it = wrappers.begin(); it != wrappers.end();) {
        if (lumora::gdi::findDeviceContext(it->first))
            ++it;
        else
            it = wrappers.erase(it);
    }
    // This test must come before wrappers[hdc], because the subscript would add an entry for an
    // unknown handle.
    if (!lumora::gdi::findDeviceContext(hdc))
        return nullptr;
    auto& wrapper = wrappers[hdc];
    if (!wrapper) {
        wrapper = std::make_unique<CDC>();
        // Only the number is set. m_ownsHandle stays false, so erasing the wrapper does not end
        // the context, and m_context stays empty, so context() looks the target up anew.
        wrapper->m_hDC = hdc;
    }
    return wrapper.get();
}

CDC::CDC() = default;

CDC::~CDC()
{
    // Wrappers and detached objects skip this; the handle is not theirs to end.
    if (m_ownsHandle)
        DeleteDC();
}

CDC* CDC::FromHandle(HDC hdc)
{
    // The owner comes first, so a handle made by a CDC gives back that very object, subclass
    // included, and not a second wrapper.
    auto context = findPainterContext(hdc);
    if (context && context->owner())
        return context->owner();
    return wrapDeviceContext(hdc);
}

BOOL CDC::Attach(HDC hdc)
{
    if (m_hDC || !lumora::gdi::findDeviceContext(hdc))
        return FALSE;
    // A target that already has an owner is refused, otherwise two destructors would end the same
    // handle. A handle without a painter context passes: m_context then stays null, but this
    // object still ends the handle.
    auto context = findPainterContext(hdc);
    if (context && context->owner())
        return FALSE;
    m_hDC = hdc;
    m_context = context;
    m_ownsHandle = true;
    if (context)
        context->setOwner(this);
    return TRUE;
}

HDC CDC::Detach()
{
    // The number is copied first because the members are cleared below and the caller, DeleteDC()
    // among them, still needs it.
    HDC hdc = m_hDC;
    // The owner link is cleared only if it points here. Left in place, it would let FromHandle()
    // return a CDC that no longer has the handle.
    if (m_context && m_context->owner() == this)
        m_context->setOwner(nullptr);
    m_context.reset();
    m_hDC = 0;
    m_ownsHandle = false;
    return hdc;
}

BOOL CDC::attachContext(std::shared_ptr<PainterDeviceContext> context)
{
    // An object holds one handle at a time; a second context is refused so that the first is not
    // lost without being unregistered.
    if (!context || m_hDC)
        return FALSE;
    // Registration comes first since it yields the number the context has to be told. If it fails,
    // this object is still unchanged and may be set up again.
    HDC hdc = lumora::gdi::registerDeviceContext(context);
    if (!hdc)
        return FALSE;
    context->setHandle(hdc);
    context->setOwner(this);
    m_context = std::move(context);
    m_hDC = hdc;
    m_ownsHandle = true;
    return TRUE;
}

BOOL CDC::CreateCompatibleDC(CDC* reference)
{
    (void)reference; // every context draws in 32-bit colour
    return attachContext(PainterDeviceContext::createMemory());
}

BOOL CDC::CreateForDevice(QPaintDevice* device)
{
    return attachContext(PainterDeviceContext::createForDevice(device));
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    // Must run before Detach(): flush() finds its target through m_context or m_hDC, and Detach()
    // clears both.
    flush();
    HDC hdc = Detach();
    return lumora::gdi::unregisterDeviceContext(hdc) ? TRUE : FALSE;
}

std::shared_ptr<PainterDeviceContext> CDC::context() const
{
    // An owner answers from its own pointer; a wrapper searches by handle and gets null once the
    // context is unregistered. The result is a shared_ptr, so the target lives at least until the
    // calling method returns.
    return m_context ? m_context : findPainterContext(m_hDC);
}

void CDC::flush()
{
    if (auto target = context())
        target->flush();
}

QPainter* CDC::painter() const
{
    auto target = context();
    return target ? target->preparedPainter() : nullptr;
}

void CDC::touched(LPCRECT rect)
{
    if (auto target = context(); target && rect)
        target->touched(qRect(*rect));
}

// --- printing ---

int CDC::StartDoc(const DOCINFO* info)
{
    auto target = context();
    return target && info ? target->startDoc(*info) : SP_ERROR;
}

int CDC::StartDoc(LPCSTR documentName)
{
    DOCINFO info;
    info.lpszDocName = documentName;
    return StartDoc(&info);
}

int CDC::StartPage()
{
    auto target = context();
    return target ? target->startPage() : SP_ERROR;
}

int CDC::EndPage()
{
    auto target = context();
    return target ? target->endPage() : SP_ERROR;
}

int CDC::EndDoc()
{
    auto target = context();
    return target ? target->endDoc() : SP_ERROR;
}

int CDC::AbortDoc()
{
    auto target = context();
    return target ? target->abortDoc() : SP_ERROR;
}

BOOL CDC::IsPrinting() const
{
    auto target = context();
    return target && target->printing();
}

int CDC::GetDeviceCaps(int index) const
{
    auto target = context();
    return target ? target->deviceCaps(index) : 0;
}

// --- selection ---

CPen* CDC::SelectObject(CPen* pen)
{
    auto target = context();
    if (!target)
        return nullptr;
    // Null stands for the default pen. A CPen whose handle finds no pen record gives null data,
    // and the call fails with the selection untouched.
    auto data = pen ? findObjectAs<PenData>(pen->m_hObject, GdiObjectKind::Pen) : defaultPen();
    if (!data)
        return nullptr;
    // The old pen's wrapper is looked up before the assignment below. That assignment may release
    // the last reference to the old record, and its address would then be a dangling handle. The
    // brush and font overloads keep the same order.
    CPen* previous = previousObject<CPen, PenHandle>(target->state().pen, defaultPen());
    target->state().pen = std::move(data);
    return previous;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    auto target = context();
    if (!target)
        return nullptr;
    auto data
        = brush ? findObjectAs<BrushData>(brush->m_hObject, GdiObjectKind::Brush) : defaultBrush();
    if (!data)
        return nullptr;
    CBrush* previous = previousObject<CBrush, BrushHandle>(target->state().brush, defaultBrush());
    target->state().brush = std::move(data);
    return previous;
}

CFont* CDC::SelectObject(CFont* font)
{
    auto target = context();
    if (!target)
        return nullptr;
    auto data = font ? findObjectAs<FontData>(font->m_hObject, GdiObjectKind::Font) : defaultFont();
    if (!data)
        return nullptr;
    CFont* previous = previousObject<CFont, FontHandle>(target->state().font, defaultFont());
    target->state().font = std::move(data);
    return previous;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    auto target = context();
    if (!target || target->kind() != PainterDeviceContext::Kind::Memory)
        return nullptr;
    auto data = bitmap ? findObjectAs<BitmapData>(bitmap->m_hObject, GdiObjectKind::Bitmap)
                       : defaultBitmap();
    if (!data)
        return nullptr;
    // An empty bitmap in the state means the default one, so the default is what the caller gets
    // back to select again later.
    auto previousData = target->state().bitmap ? target->state().bitmap : defaultBitmap();
    CBitmap* previous = previousObject<CBitmap, BitmapHandle>(previousData, defaultBitmap());
    // The default bitmap is passed as null, matching the way the state stores it. selectBitmap()
    // can refuse, and the null returned then tells the caller that the previous bitmap is still
    // selected.
    if (!target->selectBitmap(data == defaultBitmap() ? nullptr : data))
        return nullptr;
    return previous;
}

int CDC::SelectObject(CRgn* region)
{
    return SelectClipRgn(region);
}

CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    auto data = object ? object->data() : nullptr;
    if (!data)
        return nullptr;
    // The object may be a generic wrapper and not a CPen or CBrush, so a downcast would be wrong.
    // FromHandle() of the matching class gives a wrapper of the right type, and overload
    // resolution picks the method.
    switch (data->kind) {
    case GdiObjectKind::Pen:
        return SelectObject(CPen::FromHandle(reinterpret_cast<HPEN>(object->m_hObject)));
    case GdiObjectKind::Brush:
        return SelectObject(CBrush::FromHandle(reinterpret_cast<HBRUSH>(object->m_hObject)));
    case GdiObjectKind::Font:
        return SelectObject(CFont::FromHandle(reinterpret_cast<HFONT>(object->m_hObject)));
    case GdiObjectKind::Bitmap:
        return SelectObject(CBitmap::FromHandle(reinterpret_cast<HBITMAP>(object->m_hObject)));
    case GdiObjectKind::Region:
        // A clip has no previous object to hand back, so null here does not mean failure. Callers
        // who need the outcome use the CRgn overload.
        SelectClipRgn(CRgn::FromHandle(reinterpret_cast<HRGN>(object->m_hObject)));
        return nullptr;
    }
    return nullptr;
}

CGdiObject* CDC::SelectStockObject(int index)
{
    return SelectObject(CGdiObject::FromHandle(GetStockObject(index)));
}

int CDC::SaveDC()
{
    auto target = context();
    return target ? target->save() : 0;
}

BOOL CDC::RestoreDC(int savedDC)
{
    auto target = context();
    return target && target->restore(savedDC);
}

// --- state ---

COLORREF CDC::SetBkColor(COLORREF colour)
{
    auto target = context();
    if (!target)
        return CLR_INVALID;
    // Stores the new colour and returns the old one in one step. The mask keeps a stored colour
    // from ever equalling CLR_INVALID, which is left to mean failure.
    return std::exchange(target->state().backgroundColour, colour & 0x00FFFFFFu);
}

COLORREF CDC::GetBkColor() const
{
    auto target = context();
    return target ? target->state().backgroundColour : CLR_INVALID;
}

int CDC::SetBkMode(int mode)
{
    auto target = context();
    // Neither mode is 0, so 0 can only mean failure; an unknown mode leaves the old one in force.
    if (!target || (mode != OPAQUE && mode != TRANSPARENT))
        return 0;
    return std::exchange(target->state().backgroundMode, mode);
}

int CDC::GetBkMode() const
{
    auto target = context();
    return target ? target->state().backgroundMode : 0;
}

COLORREF CDC::SetTextColor(COLORREF colour)
{
    auto target = context();
    if (!target)
        return CLR_INVALID;
    return std::exchange(target->state().textColour, colour & 0x00FFFFFFu);
}

COLORREF CDC::GetTextColor() const
{
    auto target = context();
    return target ? target->state().textColour : CLR_INVALID;
}

int CDC::SetROP2(int drawMode)
{
    auto target = context();
    // The draw modes form one unbroken range, R2_BLACK (1) to R2_WHITE (16), so two comparisons
    // suffice and 0 stays free for failure.
    if (!target || drawMode < R2_BLACK || drawMode > R2_WHITE)
        return 0;
    return std::exchange(target->state().drawMode, drawMode);
}

int CDC::GetROP2() const
{
    auto target = context();
    return target ? target->state().drawMode : 0;
}

int CDC::SetStretchBltMode(int mode)
{
    // Goes by handle to the global function and not through context(), unlike the setters around
    // it.
    return ::SetStretchBltMode(m_hDC, mode);
}

int CDC::GetStretchBltMode() const
{
    return ::GetStretchBltMode(m_hDC);
}

UINT CDC::SetTextAlign(UINT flags)
{
    auto target = context();
    // The flags are stored unchecked. 0 is also the value of TA_LEFT with TA_TOP, so a caller
    // cannot tell failure from that alignment.
    return target ? std::exchange(target->state().textAlign, flags) : 0;
}

UINT CDC::GetTextAlign() const
{
    auto target = context();
    return target ? target->state().textAlign : 0;
}

// --- clipping ---

namespace {

int clipKind(const PainterDeviceContext& target)
{
    // Classifies the region that can be drawn on, not the clip as stored, so the clip calls report
    // what drawing will really meet.
    return regionKind(target.drawableRegion());
}

} // namespace

int CDC::SelectClipRgn(CRgn* region)
{
    return SelectClipRgn(region, RGN_COPY);
}

int CDC::SelectClipRgn(CRgn* region, int mode)
{
    auto target = context();
    if (!target)
        return ERROR;
    // A reference into the state, so assigning to it changes the context. No value means no clip
    // at all; an empty region is a clip that lets nothing through. Do not swap one for the other.
    auto& clip = target->state().clip;
    if (!region) {
        // Null lifts the clip only as a copy; the combining modes need a region to combine with.
        if (mode != RGN_COPY)
            return ERROR;
        clip.reset();
        return clipKind(*target);
    }
    auto data = findObjectAs<RegionData>(region->m_hObject, GdiObjectKind::Region);
    if (!data)
        return ERROR;
    // Without a clip the whole target stands in as the starting region. On a 100 × 50 target,
    // RGN_DIFF with a region over columns 0 to 39 leaves columns 40 to 99.
    QRegion current = clip ? *clip : QRegion(target->bounds());
    switch (mode) {
    case RGN_COPY:
        clip = data->region;
        break;
    case RGN_AND:
        clip = current & data->region;
        break;
    case RGN_OR:
        clip = current | data->region;
        break;
    case RGN_XOR:
        clip = current ^ data->region;
        break;
    case RGN_DIFF:
        clip = current - data->region;
        break;
    default:
        // An unknown mode leaves the clip as it was.
        return ERROR;
    }
    return clipKind(*target);
}

int CDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    auto target = context();
    if (!target)
        return ERROR;
    auto& clip = target->state().clip;
    // Can only shrink the clip: on an unclipped target 100 wide, a rectangle from 10 to 200 leaves
    // columns 10 to 99. If nothing is left, the clip is stored as an empty region and blocks
    // drawing until it is replaced or cleared.
    clip = (clip ? *clip : QRegion(target->bounds())) & qRect(left, top, right, bottom);
    return clipKind(*target);
}

int CDC::IntersectClipRect(LPCRECT rect)
{
    return rect ? IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom) : ERROR;
}

int CDC::ExcludeClipRect(int left, int top, int right, int bottom)
{
    auto target = context();
    if (!target)
        return ERROR;
    auto& clip = target->state().clip;
    // With no clip set, this creates one from the target's bounds, so the context counts as
    // clipped even if the rectangle lay outside.
    clip = (clip ? *clip : QRegion(target->bounds())) - qRect(left, top, right, bottom);
    return clipKind(*target);
}

int CDC::ExcludeClipRect(LPCRECT rect)
{
    return rect ? ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom) : ERROR;
}

int CDC::GetClipBox(LPRECT rect) const
{
    auto target = context();
    if (!target || !rect)
        return ERROR;
    // Taken once, so that the box and the returned kind describe the same region. The box of a
    // complex region also covers points that are clipped away.
    QRegion visible = target->drawableRegion();
    *rect = toRect(visible.boundingRect());
    return regionKind(visible);
}

BOOL CDC::PtVisible(int x, int y) const
{
    auto target = context();
    return target && target->drawableRegion().contains(QPoint(x, y));
}

BOOL CDC::RectVisible(LPCRECT rect) const
{
    auto target = context();
    // One shared pixel is enough; true does not mean the whole rectangle shows.
    return target && rect && target->drawableRegion().intersects(qRect(*rect));
}

// --- handle functions ---

namespace lumora::afxgdi {

HDC acquireWindowDC(QWidget* window)
{
    auto context = window ? PainterDeviceContext::createForClient(window)
                          : PainterDeviceContext::createForScreen();
    if (!context)
        return 0;
    // No owner is set, so CDC::FromHandle() gives a module wrapper for this handle, and a CDC may
    // still take it over with Attach().
    HDC hdc = lumora::gdi::registerDeviceContext(context);
    context->setHandle(hdc);
    return hdc;
}

BOOL releaseWindowDC(HDC hdc)
{
    // The local shared_ptr holds the target through the flush, which must come before the handle
    // is unregistered so that the drawing is shown.
    auto context = findPainterContext(hdc);
    if (!context)
        return FALSE;
    context->flush();
    return lumora::gdi::unregisterDeviceContext(hdc) ? TRUE : FALSE;
}

} // namespace lumora::afxgdi

// This and the functions below mirror the CDC methods for callers that have only a handle. They
// search the table on each call and return the same failure values.
int StartDoc(HDC hdc, const DOCINFO* info)
{
    auto context = findPainterContext(hdc);
    return context && info ? context->startDoc(*info) : SP_ERROR;
}

int StartPage(HDC hdc)
{
    auto context = findPainterContext(hdc);
    return context ? context->startPage() : SP_ERROR;
}

int EndPage(HDC hdc)
{
    auto context = findPainterContext(hdc);
    return context ? context->endPage() : SP_ERROR;
}

int EndDoc(HDC hdc)
{
    auto context = findPainterContext(hdc);
    return context ? context->endDoc() : SP_ERROR;
}

int AbortDoc(HDC hdc)
{
    auto context = findPainterContext(hdc);
    return context ? context->abortDoc() : SP_ERROR;
}

int GetDeviceCaps(HDC hdc, int index)
{
    auto context = findPainterContext(hdc);
    return context ? context->deviceCaps(index) : 0;
}
