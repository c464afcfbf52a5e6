/*
 * Wraps a QSlider as a track bar. The public getters and setters send TBM_ messages to the window
 * itself, and DefWindowProc carries them out on the Qt widget, so a message sent directly by other
 * code has the same effect as a method call. In the other direction, user actions on the slider
 * are translated by trackCode and sent by report to the parent as WM_HSCROLL or WM_VSCROLL.
 */
#include "platform/afx/ui/CSliderCtrl.h"

#include "platform/user/Messaging.h"
#include "platform/user/WindowQueries.h"

#include <QSlider>

#include <algorithm>

namespace {

UINT trackCode(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return TB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd:
        return TB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return TB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return TB_PAGEDOWN;
    case QAbstractSlider::SliderToMinimum:
        return TB_TOP;
    case QAbstractSlider::SliderToMaximum:
        return TB_BOTTOM;
    }
    // A drag has no case above and lands here, as thumb tracking.
    return TB_THUMBTRACK;
}

} // namespace

CSliderCtrl::CSliderCtrl() = default;

CSliderCtrl::~CSliderCtrl() = default;

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, "msctls_trackbar32", "", style | WS_CHILD, rect, parent, id);
}

void CSliderCtrl::OnCreatingWindow(const CREATESTRUCT& cs)
{
    const DWORD style = static_cast<DWORD>(cs.style);
    auto* slider = new QSlider((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, this);
    // Five page steps of 20 cross this initial range; SetRange and SetPageSize replace the values.
    slider->setRange(0, 100);
    slider->setPageStep(20);
    slider->setTickPosition((style & TBS_NOTICKS) ? QSlider::NoTicks
            : (style & TBS_BOTH)                  ? QSlider::TicksBothSides
                                                  : QSlider::TicksBelow);
    // With WS_TABSTOP the slider takes focus by Tab and by click, otherwise by click alone.
    slider->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    // The value has changed when the parent hears of it, so GetPos answers the new one.
    QObject::connect(slider, &QAbstractSlider::actionTriggered, this, [this, slider](int action) {
        const UINT code = trackCode(action);
        QMetaObject::invokeMethod(
            this,
            [this, code, slider] {
                // The call is queued, so the window may be gone by the time it runs.
                if (!m_hWnd)
                    return;
                report(code);
                // A key press or page click is complete in itself, so the end of tracking follows
                // at once; during a drag it waits for the release. The window is tested again
                // because the parent's handler may have destroyed it during the first report.
                if (code != TB_THUMBTRACK && m_hWnd && !slider->isSliderDown())
                    report(TB_ENDTRACK);
            },
            Qt::QueuedConnection);
    });
    // Letting go of the thumb sends the final position first, then the end of tracking.
    QObject::connect(slider, &QAbstractSlider::sliderReleased, this, [this] {
        report(TB_THUMBPOSITION);
        if (m_hWnd)
            report(TB_ENDTRACK);
    });
    setNativeControl(slider);
}

void CSliderCtrl::report(UINT code)
{
    const HWND parent = ::GetParent(m_hWnd);
    if (!parent)
        return;
    const UINT message = (GetStyle() & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    // Only the two thumb codes carry the position in the high word. For the others it is 0, and a
    // handler has to ask GetPos.
    const bool carriesPosition = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
    ::SendMessage(parent, message,
        MAKEWPARAM(static_cast<int>(code), carriesPosition ? GetPos() : 0),
        static_cast<LPARAM>(m_hWnd));
}

// SendMessage is not callable on a const object, hence the cast; TBM_GETPOS only reads the value.
int CSliderCtrl::GetPos() const
{
    return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETPOS));
}

void CSliderCtrl::SetPos(int position)
{
    SendMessage(TBM_SETPOS, TRUE, position);
}

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL redraw)
{
    // Both limits share one LPARAM at 16 bits each, so they must lie within -32768 to 32767.
    // SetRangeMin and SetRangeMax pass a full int instead.
    SendMessage(TBM_SETRANGE, redraw, MAKELPARAM(minimum, maximum));
}

void CSliderCtrl::SetRangeMin(int minimum, BOOL redraw)
{
    SendMessage(TBM_SETRANGEMIN, redraw, minimum);
}

void CSliderCtrl::SetRangeMax(int maximum, BOOL redraw)
{
    SendMessage(TBM_SETRANGEMAX, redraw, maximum);
}

int CSliderCtrl::GetRangeMin() const
{
    return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETRANGEMIN));
}

int CSliderCtrl::GetRangeMax() const
{
    return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETRANGEMAX));
}

void CSliderCtrl::GetRange(int& minimum, int& maximum) const
{
    minimum = GetRangeMin();
    maximum = GetRangeMax();
}

// Returns the previous page step, as SetLineSize does for the single step.
int CSliderCtrl::SetPageSize(int size)
{
    return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size));
}

int CSliderCtrl::SetLineSize(int size)
{
    return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size));
}

LRESULT CSliderCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* slider = qobject_cast<QSlider*>(nativeControl());
    // Until OnCreatingWindow has registered the slider, messages get the plain window handling.
    if (!slider)
        return CWnd::DefWindowProc(message, wParam, lParam);
    // Changes made through messages emit no Qt signals while this blocker lives, which is until
    // the function returns.
    const QSignalBlocker quiet(slider);
    switch (message) {
    case TBM_GETPOS:
        return slider->value();
    case TBM_SETPOS:
        slider->setValue(static_cast<int>(lParam));
        return 0;
    case TBM_SETRANGE:
        // The casts to SHORT restore the sign: -50 travels as 0xFFCE and would otherwise read as
        // 65486.
        slider->setRange(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
        return 0;
    case TBM_SETRANGEMIN:
        // Qt keeps the range ordered: a minimum above the current maximum raises the maximum with
        // it, and a maximum below the minimum lowers the minimum. The position is clamped to the
        // result.
        slider->setMinimum(static_cast<int>(lParam));
        return 0;
    case TBM_SETRANGEMAX:
        slider->setMaximum(static_cast<int>(lParam));
        return 0;
    case TBM_GETRANGEMIN:
        return slider->minimum();
    case TBM_GETRANGEMAX:
        return slider->maximum();
    case TBM_SETPAGESIZE: {
        const int before = slider->pageStep();
        slider->setPageStep(static_cast<int>(lParam));
        return before;
    }
    case TBM_GETPAGESIZE:
        return slider->pageStep();
    case TBM_SETLINESIZE: {
        const int before = slider->singleStep();
        slider->setSingleStep(static_cast<int>(lParam));
        return before;
    }
    case TBM_GETLINESIZE:
        return slider->singleStep();
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
