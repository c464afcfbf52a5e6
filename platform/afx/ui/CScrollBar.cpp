/*
 * Wraps a QScrollBar in a window and turns the user's actions on it into WM_HSCROLL or WM_VSCROLL
 * messages to the parent. OnCreatingWindow builds the Qt widget and registers it as the native
 * control; the position and range methods look it up there, and read zero or change nothing while
 * there is none.
 */
#include "platform/afx/ui/CScrollBar.h"

#include "platform/user/Messaging.h"
#include "platform/user/WindowQueries.h"

#include <QScrollBar>

namespace {

constexpr DWORD SBS_VERT = 0x0001;

} // namespace

CScrollBar::CScrollBar() = default;

CScrollBar::~CScrollBar() = default;

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, "SCROLLBAR", "", style | WS_CHILD, rect, parent, id);
}

void CScrollBar::OnCreatingWindow(const CREATESTRUCT& cs)
{
    const bool vertical = (static_cast<DWORD>(cs.style) & SBS_VERT) != 0;
    auto* bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, this);
    bar->setRange(0, 0);
    // Qt emits actionTriggered after sliderPosition has moved but before value follows. The
    // message therefore carries sliderPosition, while GetScrollPos called from the parent's
    // handler still answers the old position.
    QObject::connect(
        bar, &QAbstractSlider::actionTriggered, this, [this, bar, vertical](int action) {
            // Actions without a case below, such as a drag or a jump to either end, go out as
            // thumb tracking.
            UINT code = SB_THUMBTRACK;
            switch (action) {
            case QAbstractSlider::SliderSingleStepSub:
                code = SB_LINEUP;
                break;
            case QAbstractSlider::SliderSingleStepAdd:
                code = SB_LINEDOWN;
                break;
            case QAbstractSlider::SliderPageStepSub:
                code = SB_PAGEUP;
                break;
            case QAbstractSlider::SliderPageStepAdd:
                code = SB_PAGEDOWN;
                break;
            }
            if (const HWND parent = ::GetParent(m_hWnd))
                ::SendMessage(parent, vertical ? WM_VSCROLL : WM_HSCROLL,
                    MAKEWPARAM(static_cast<int>(code), bar->sliderPosition()),
                    static_cast<LPARAM>(m_hWnd));
        });
    setNativeControl(bar);
}

int CScrollBar::GetScrollPos() const
{
    auto* bar = qobject_cast<QScrollBar*>(nativeControl());
    return bar ? bar->value() : 0;
}

// Returns the position held before the call. Qt clamps the new one to the range, so 15 in a range
// of 0 to 10 is stored as 10.
int CScrollBar::SetScrollPos(int position, BOOL)
{
    auto* bar = qobject_cast<QScrollBar*>(nativeControl());
    if (!bar)
        return 0;
    const int before = bar->value();
    const QSignalBlocker quiet(bar);
    bar->setValue(position);
    return before;
}

void CScrollBar::SetScrollRange(int minimum, int maximum, BOOL)
{
    if (auto* bar = qobject_cast<QScrollBar*>(nativeControl())) {
        const QSignalBlocker quiet(bar);
        bar->setRange(minimum, maximum);
    }
}

void CScrollBar::GetScrollRange(LPINT minimum, LPINT maximum) const
{
    auto* bar = qobject_cast<QScrollBar*>(nativeControl());
    if (minimum)
        *minimum = bar ? bar->minimum() : 0;
    if (maximum)
        *maximum = bar ? bar->maximum() : 0;
}
