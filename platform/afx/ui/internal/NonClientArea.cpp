/*
 * Wraps a client window in a frame widget that supplies what lies around the client area: border,
 * menu bar, scroll bars and sizing by mouse. The frame takes the client's place in the widget
 * tree, and relayout() divides its rectangle among the parts when one of them or the frame's size
 * changes. Scrolling, sizing and closing go to the client as window messages, so that its handlers
 * decide the outcome. A handler may destroy the client, so m_client is tested again before it is
 * used after a message.
 */
#include "platform/afx/ui/internal/NonClientArea.h"

#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/internal/Metrics.h"
#include "platform/afx/ui/internal/SystemMenu.h"
#include "platform/afx/ui/internal/WindowPlacement.h"
#include "platform/afx/ui/internal/WindowState.h"
#include "platform/user/WindowRequests.h"
#include "platform/user/WindowState.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace lumora::afx {

namespace {

// How far along an edge a corner reaches, so that corners are easy to take.
constexpr int kCornerReach = 12;

Qt::CursorShape cursorForEdge(UINT edge)
{
    switch (edge) {
    case WMSZ_LEFT:
    case WMSZ_RIGHT:
        return Qt::SizeHorCursor;
    case WMSZ_TOP:
    case WMSZ_BOTTOM:
        return Qt::SizeVerCursor;
    case WMSZ_TOPLEFT:
    case WMSZ_BOTTOMRIGHT:
        return Qt::SizeFDiagCursor;
    case WMSZ_TOPRIGHT:
    case WMSZ_BOTTOMLEFT:
        return Qt::SizeBDiagCursor;
    }
    // An edge of 0, which hitTest() gives away from the sizing edges, ends here.
    return Qt::ArrowCursor;
}

// A corner counts for both of its sides, so dragging WMSZ_TOPLEFT moves the left and the top edge
// in one step.
bool movesLeft(UINT edge)
{
    return edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
}

bool movesRight(UINT edge)
{
    return edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
}

bool movesTop(UINT edge)
{
    return edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
}

bool movesBottom(UINT edge)
{
    return edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
}

UINT scrollCode(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd:
        return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return SB_PAGEDOWN;
    case QAbstractSlider::SliderToMinimum:
        return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
        return SB_BOTTOM;
    case QAbstractSlider::SliderMove:
        return SB_THUMBTRACK;
    }
    return SB_ENDSCROLL;
}

} // namespace

int scrollBarExtent()
{
    // Without an application object there is no style to ask.
    if (!qApp)
        return 16;
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

// The frame is made on first need and remembered in the client's WindowState, so later calls
// return the same one.
NonClientArea* NonClientArea::ensure(CWnd* client)
{
    WindowState& state = client->windowState();
    if (state.nonClient)
        return state.nonClient;
    auto* area = new NonClientArea(client);
    state.nonClient = area;
    return area;
}

NonClientArea::NonClientArea(CWnd* client)
    : QWidget(client->parentWidget(), client->windowFlags())
    , m_client(client)
{
    // Take the client's place: its parent, geometry, title and visibility.
    const QRect place = client->geometry();
    // setParent() hides a widget, so the visibility is read before it. The client is then shown
    // again inside the frame, and from there on the frame's own visibility decides whether it is
    // seen.
    const bool shown = !client->isHidden();
    setWindowTitle(client->windowTitle());
    setGeometry(place);
    client->setParent(this, Qt::Widget);
    client->show();
    setMouseTracking(true);
    // paintEvent() fills the whole rectangle, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    relayout();
    setVisible(shown);
}

void NonClientArea::releaseClient()
{
    if (!m_client)
        return;
    CWnd* client = m_client;
    // Cleared before the reparenting, so that events the frame gets from here on no longer reach
    // the client. Taking the client out of the frame also keeps it from being deleted with the
    // frame as a Qt child.
    m_client = nullptr;
    if (client->parentWidget() == this)
        client->setParent(nullptr);
}

void NonClientArea::setMenuBar(QMenuBar* menuBar)
{
    // The old bar is deleted later, from the event loop, because the call may come from a handler
    // of that very bar. Passing the current bar again does not delete it.
    if (m_menuBar && m_menuBar != menuBar)
        m_menuBar->deleteLater();
    m_menuBar = menuBar;
    if (menuBar) {
        menuBar->setParent(this);
        // Keeps the bar inside the frame on platforms that would otherwise show it as a global
        // menu bar; clientMargins() reserves its height here.
        menuBar->setNativeMenuBar(false);
        menuBar->show();
    }
    relayout();
}

void NonClientArea::setBorder(int thickness, bool sizingEdges)
{
    m_border = thickness;
    m_sizingEdges = sizingEdges;
    relayout();
    update();
}

// Makes the bar on first use, as a child of the frame. It takes no focus, so a click on it leaves
// the keyboard with the client. A value other than SB_HORZ means the vertical bar.
QScrollBar* NonClientArea::scrollBar(int bar)
{
    QPointer<QScrollBar>& slot = bar == SB_HORZ ? m_horizontal : m_vertical;
    if (!slot) {
        slot = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, this);
        slot->setFocusPolicy(Qt::NoFocus);
        QObject::connect(slot.data(), &QAbstractSlider::actionTriggered, this,
            [this, bar](int action) { onScrollAction(bar, action); });
        QObject::connect(slot.data(), &QAbstractSlider::sliderReleased, this,
            [this, bar]() { onScrollReleased(bar); });
    }
    return slot;
}

void NonClientArea::syncScrollBar(int bar)
{
    if (!m_client)
        return;
    WindowState& state = m_client->windowState();
    const ScrollBarState& bars = bar == SB_HORZ ? state.horizontal : state.vertical;
    QScrollBar* widget = scrollBar(bar);
    const int page = static_cast<int>(bars.page);
    {
        // Changes made by the program must not come back as signals of the widget.
        const QSignalBlocker quiet(widget);
        // The system's range includes the page and Qt's does not: minimum 0, maximum 99 and page
        // 10 give a highest value of 99 - 9 = 90. A page larger than the range leaves just the
        // minimum. The range is set before the value, because setValue() clamps to the range in
        // force.
        widget->setRange(
            bars.minimum, std::max(bars.minimum, bars.maximum - std::max(page - 1, 0)));
        widget->setPageStep(std::max(page, 1));
        widget->setSingleStep(1);
        widget->setValue(bars.position);
        widget->setEnabled(bars.maximum > bars.minimum);
    }
    const DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    // isVisibleTo() tells whether the bar would show with the frame, so the test also works while
    // the frame itself is hidden. Without a change there is no need for a new layout.
    if (bars.shown == widget->isVisibleTo(this))
        return;
    widget->setVisible(bars.shown);
    // As on the system, the style tells whether the bar shows.
    if (bars.shown)
        state.style |= bit;
    else
        state.style &= ~bit;
    relayout();
}

bool NonClientArea::scrollBarShown(int bar) const
{
    const QPointer<QScrollBar>& slot = bar == SB_HORZ ? m_horizontal : m_vertical;
    return slot && slot->isVisibleTo(this);
}

int NonClientArea::scrollBarExtent() const
{
    return lumora::afx::scrollBarExtent();
}

QMargins NonClientArea::clientMargins() const
{
    // With a border of 4, a menu bar 22 high and a vertical bar 16 wide, the margins are left 4,
    // top 26, right 20 and bottom 4.
    QMargins margins(m_border, m_border, m_border, m_border);
    if (m_menuBar)
        margins.setTop(margins.top() + m_menuBar->sizeHint().height());
    if (scrollBarShown(SB_VERT))
        margins.setRight(margins.right() + scrollBarExtent());
    if (scrollBarShown(SB_HORZ))
        margins.setBottom(margins.bottom() + scrollBarExtent());
    return margins;
}

void NonClientArea::relayout()
{
    if (!m_client)
        return;
    const QMargins margins = clientMargins();
    const QRect inside = rect().marginsRemoved(margins);
    if (m_menuBar)
        m_menuBar->setGeometry(
            m_border, m_border, width() - 2 * m_border, m_menuBar->sizeHint().height());
    const int extent = scrollBarExtent();
    // QRect's right() and bottom() name the last pixel inside, so the bars start one further. They
    // run along the client area only and leave the corner between them free.
    if (scrollBarShown(SB_VERT))
        m_vertical->setGeometry(inside.right() + 1, inside.top(), extent, inside.height());
    if (scrollBarShown(SB_HORZ))
        m_horizontal->setGeometry(inside.left(), inside.bottom() + 1, inside.width(), extent);
    // A frame smaller than its margins gives an invalid rectangle; the client then gets size 0 by
    // 0 instead of a negative one.
    m_client->setGeometry(inside.isValid() ? inside : QRect(inside.topLeft(), QSize(0, 0)));
    m_client->reportGeometry();
}

void NonClientArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void NonClientArea::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // A move leaves the layout inside the frame as it is, but the client's place on the screen
    // changes with it and has to be reported.
    if (m_client)
        m_client->reportGeometry();
}

void NonClientArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Button));
    if (m_border <= 0)
        return;
    // A raised frame: light on the top and left, dark on the bottom and right.
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    painter.setPen(colours.color(QPalette::Light));
    painter.drawLine(outer.topLeft(), outer.topRight());
    painter.drawLine(outer.topLeft(), outer.bottomLeft());
    // Drawn second, so the two corners shared with the light lines end up dark.
    painter.setPen(colours.color(QPalette::Dark));
    painter.drawLine(outer.bottomLeft(), outer.bottomRight());
    painter.drawLine(outer.topRight(), outer.bottomRight());
}

// Returns the WMSZ_ code of the sizing edge under a point in frame coordinates, or 0 when there is
// none. No WMSZ_ code is 0, so callers can use the result as a condition.
UINT NonClientArea::hitTest(QPoint point) const
{
    if (!m_sizingEdges || m_border <= 0)
        return 0;
    const bool left = point.x() < m_border;
    const bool right = point.x() >= width() - m_border;
    const bool top = point.y() < m_border;
    const bool bottom = point.y() >= height() - m_border;
    if (!left && !right && !top && !bottom)
        return 0;
    // The point must lie on the border, but a corner reaches further along it than the border is
    // thick. With a border of 4, point (8, 2) is on the top edge and within 12 of the left side,
    // so it counts as the top left corner.
    const bool nearLeft = point.x() < kCornerReach;
    const bool nearRight = point.x() >= width() - kCornerReach;
    const bool nearTop = point.y() < kCornerReach;
    const bool nearBottom = point.y() >= height() - kCornerReach;
    if ((top && nearLeft) || (left && nearTop))
        return WMSZ_TOPLEFT;
    if ((top && nearRight) || (right && nearTop))
        return WMSZ_TOPRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom))
        return WMSZ_BOTTOMLEFT;
    if ((bottom && nearRight) || (right && nearBottom))
        return WMSZ_BOTTOMRIGHT;
    if (left)
        return WMSZ_LEFT;
    if (right)
        return WMSZ_RIGHT;
    return top ? WMSZ_TOP : WMSZ_BOTTOM;
}

void NonClientArea::mousePressEvent(QMouseEvent* event)
{
    const UINT edge = hitTest(event->position().toPoint());
    // Only a top-level frame is sized by mouse; in a child frame the press goes on to the base
    // class.
    if (edge && event->button() == Qt::LeftButton && isWindow()) {
        startSizing(edge, event->globalPosition().toPoint());
        return;
    }
    if (event->button() == Qt::RightButton && isWindow() && m_client
        && (m_client->GetStyle() & WS_SYSMENU)) {
        showSystemMenu(m_client);
        return;
    }
    QWidget::mousePressEvent(event);
}

void NonClientArea::mouseMoveEvent(QMouseEvent* event)
{
    // During a drag the pointer may leave the border, so the edge taken at the press counts and
    // not the one under the pointer.
    if (m_sizingEdge) {
        continueSizing(event->globalPosition().toPoint());
        return;
    }
    setCursor(cursorForEdge(hitTest(event->position().toPoint())));
    QWidget::mouseMoveEvent(event);
}

void NonClientArea::mouseReleaseEvent(QMouseEvent* event)
{
    // The last step's rectangle stands, as the window's own rule left it.
    if (m_sizingEdge && event->button() == Qt::LeftButton) {
        finishSizing();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void NonClientArea::startSizing(UINT edge, QPoint globalPosition)
{
    m_sizingEdge = edge;
    m_sizingStart = globalPosition;
    // The drag is measured from this rectangle and the press position in screen coordinates, which
    // stay fixed while the frame moves under the pointer.
    m_sizingStartRect = geometry();
    if (m_client)
        m_client->SendMessage(WM_ENTERSIZEMOVE);
}

void NonClientArea::continueSizing(QPoint globalPosition)
{
    if (!m_client)
        return;
    const QPoint delta = globalPosition - m_sizingStart;
    // Each step starts from the first rectangle with the whole distance moved, so limits or a
    // handler's corrections in one step do not add up in the next.
    QRect proposed = m_sizingStartRect;
    if (movesLeft(m_sizingEdge))
        proposed.setLeft(proposed.left() + delta.x());
    if (movesRight(m_sizingEdge))
        proposed.setRight(proposed.right() + delta.x());
    if (movesTop(m_sizingEdge))
        proposed.setTop(proposed.top() + delta.y());
    if (movesBottom(m_sizingEdge))
        proposed.setBottom(proposed.bottom() + delta.y());
    // The window's limits first, keeping the edge opposite the dragged one in place...
    const MINMAXINFO limits = trackingLimits(m_client);
    const int width
        = std::clamp<int>(proposed.width(), limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x);
    const int height
        = std::clamp<int>(proposed.height(), limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y);
    // Take a left edge dragged from 100 to 250 with the last pixel at 299 and a minimum width of
    // 120. The width of 50 becomes 120 and the left edge 299 + 1 - 120 = 180, so the right side
    // stays. Setting the width alone would push the right side out.
    if (movesLeft(m_sizingEdge))
        proposed.setLeft(proposed.right() + 1 - width);
    else
        proposed.setWidth(width);
    if (movesTop(m_sizingEdge))
        proposed.setTop(proposed.bottom() + 1 - height);
    else
        proposed.setHeight(height);
    // ...then the window's own rule for the rectangle being dragged.
    RECT rect { proposed.left(), proposed.top(), proposed.left() + proposed.width(),
        proposed.top() + proposed.height() };
    // SendMessage returns after the handler has run, so it may change this local rectangle in
    // place, and the result is what the frame takes. Its right and bottom lie one past the last
    // pixel, unlike QRect's. Negative sizes become 0.
    m_client->SendMessage(WM_SIZING, m_sizingEdge, reinterpret_cast<LPARAM>(&rect));
    setGeometry(rect.left, rect.top, std::max<LONG>(0, rect.right - rect.left),
        std::max<LONG>(0, rect.bottom - rect.top));
}

void NonClientArea::finishSizing()
{
    // Cleared before the message, so mouse moves that arrive while the handler runs no longer size
    // the frame.
    m_sizingEdge = 0;
    if (m_client)
        m_client->SendMessage(WM_EXITSIZEMOVE);
}

// Qt emits the action after it has moved the slider position but before it takes that as the
// value. Putting the old position back here therefore cancels the bar's own step, and it must
// happen before the message, or it would undo the position the client sets in its handler.
void NonClientArea::onScrollAction(int bar, int action)
{
    if (!m_client || !m_client->m_hWnd)
        return;
    WindowState& state = m_client->windowState();
    ScrollBarState& bars = bar == SB_HORZ ? state.horizontal : state.vertical;
    QScrollBar* widget = scrollBar(bar);
    const UINT code = scrollCode(action);
    const UINT message = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    if (code == SB_THUMBTRACK) {
        bars.trackPosition = widget->sliderPosition();
    } else {
        // The bar does not move by itself: the window moves it when it scrolls.
        widget->setSliderPosition(bars.position);
    }
    // The message has room for 16 bits of the position; trackPosition keeps the full value.
    const int position = code == SB_THUMBTRACK ? bars.trackPosition : bars.position;
    m_client->SendMessage(message, MAKEWPARAM(static_cast<int>(code), position), 0);
    // A thumb drag goes on after this message, so its SB_ENDSCROLL waits for onScrollReleased().
    // Other actions end at once.
    if (code != SB_THUMBTRACK && m_client && m_client->m_hWnd)
        m_client->SendMessage(message, SB_ENDSCROLL, 0);
}

void NonClientArea::onScrollReleased(int bar)
{
    if (!m_client || !m_client->m_hWnd)
        return;
    WindowState& state = m_client->windowState();
    ScrollBarState& bars = bar == SB_HORZ ? state.horizontal : state.vertical;
    const UINT message = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    m_client->SendMessage(message, MAKEWPARAM(SB_THUMBPOSITION, bars.trackPosition), 0);
    if (m_client && m_client->m_hWnd)
        m_client->SendMessage(message, SB_ENDSCROLL, 0);
    // Puts the thumb where the client's stored position says, so it jumps back if the client did
    // not follow the drag.
    if (m_client)
        syncScrollBar(bar);
}

void NonClientArea::closeEvent(QCloseEvent* event)
{
    // The frame does not close by itself. The request is posted, so the client decides on it after
    // this event handler has returned.
    event->ignore();
    if (m_client && m_client->m_hWnd)
        m_client->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void NonClientArea::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Minimizing, maximizing and restoring reach the frame, as it is the top-level widget, and are
    // passed on for the client's window.
    if (event->type() == QEvent::WindowStateChange && isWindow() && m_client && m_client->m_hWnd)
        noteWindowStateChange(m_client);
}

bool NonClientArea::event(QEvent* event)
{
    if (m_client && m_client->m_hWnd) {
        switch (event->type()) {
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            if (isWindow())
                noteActivation(m_client, event->type() == QEvent::WindowActivate);
            break;
        case QEvent::Show:
            lumora::user::noteWindowState(m_client->m_hWnd, lumora::user::WINDOW_VISIBLE, 0);
            break;
        case QEvent::Hide:
            // Qt also sends Hide when the window system takes the window off the screen, for
            // instance on minimizing. isHidden() holds only when the program hid the frame, and
            // just then the visible flag is cleared.
            if (isHidden())
                lumora::user::noteWindowState(m_client->m_hWnd, 0, lumora::user::WINDOW_VISIBLE);
            break;
        default:
            break;
        }
    }
    // The cases above only take note; the event still goes on to Qt's own handling.
    return QWidget::event(event);
}

} // namespace lumora::afx
