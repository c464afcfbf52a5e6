// The contexts of windows and of the screen.

#include "platform/afx/ui/gdi/CDC.h"

#include "platform/afx/ui/gdi/internal/ClientOverlay.h"
#include "platform/afx/ui/gdi/internal/Geometry.h"
#include "platform/afx/ui/gdi/internal/PainterDeviceContext.h"

#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

using namespace lumora::afxgdi;

namespace {

// Takes the most exact answer at hand: the region of an open PaintRegionScope, then the clip of
// the paint engine, then the whole window.
QRect repaintedArea(QWidget* window, const std::shared_ptr<PainterDeviceContext>& context)
{
    if (!window)
        return {};
    if (auto region = PaintRegionScope::regionOf(window))
        return region->boundingRect();
    QPainter* painter = context ? context->preparedPainter() : nullptr;
    if (!painter || !painter->paintEngine() || painter->paintEngine()->systemClip().isEmpty())
        return window->rect();
    // The engine's clip is in the coordinates of the window's backing store.
    QRegion clip = painter->deviceTransform().inverted().map(painter->paintEngine()->systemClip());
    return clip.boundingRect().intersected(window->rect());
}

} // namespace

CPaintDC::CPaintDC(QWidget* window)
{
    auto context = PainterDeviceContext::createForWidgetPaint(window);
    // Measured before the fallback below, so a window outside its paint event reports its whole
    // area, and before the context is moved into attachContext.
    QRect area = context ? repaintedArea(window, context) : (window ? window->rect() : QRect());
    if (!context)
        context = PainterDeviceContext::createForClient(window);
    attachContext(std::move(context));
    m_ps.hdc = m_hDC;
    m_ps.fErase = FALSE;
    m_ps.rcPaint = toRect(area);
}

CPaintDC::~CPaintDC()
{
    flush();
}

CClientDC::CClientDC(QWidget* window)
{
    // A null window means the screen.
    attachContext(window ? PainterDeviceContext::createForClient(window)
                         : PainterDeviceContext::createForScreen());
}

CClientDC::~CClientDC()
{
    flush();
}

CWindowDC::CWindowDC(QWidget* window)
    : CClientDC(window)
{ }

namespace lumora::afxgdi {

void invalidateWindow(QWidget* window, const QRegion& region)
{
    if (!window)
        return;
    // An empty region stands for the whole window, not for nothing to do.
    QRegion area = region.isEmpty() ? QRegion(window->rect()) : region;
    // find() is used so that no layer is made just to be cleared. Drawing kept in the layer would
    // otherwise stay on top of the fresh painting.
    if (ClientOverlay* overlay = ClientOverlay::find(window))
        overlay->drop(area);
    window->update(area);
}

} // namespace lumora::afxgdi
