/*
 * Shows a QProgressBar as a window that answers the PBM_ messages. Apart from GetRange, which
 * reads the bar directly, the public range, position and step methods pack their arguments into a
 * message to the window itself, so a method call and a message sent from elsewhere share the code
 * in DefWindowProc. The bar holds the range and the position; only the step size is kept in this
 * object.
 */
#include "platform/afx/ui/CProgressCtrl.h"

#include <QProgressBar>

#include <algorithm>

CProgressCtrl::CProgressCtrl() = default;

CProgressCtrl::~CProgressCtrl() = default;

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, "msctls_progress32", "", style | WS_CHILD, rect, parent, id);
}

void CProgressCtrl::OnCreatingWindow(const CREATESTRUCT& cs)
{
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setOrientation(
        (static_cast<DWORD>(cs.style) & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
    bar->setFocusPolicy(Qt::NoFocus);
    // From here on nativeControl() finds the bar; before that, messages fall through to CWnd and
    // GetRange gives 0 and 0.
    setNativeControl(bar);
}

void CProgressCtrl::SetRange(short lower, short upper)
{
    SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper));
}

void CProgressCtrl::SetRange32(int lower, int upper)
{
    SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    auto* bar = qobject_cast<QProgressBar*>(nativeControl());
    lower = bar ? bar->minimum() : 0;
    upper = bar ? bar->maximum() : 0;
}

int CProgressCtrl::SetPos(int position)
{
    return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position)));
}

int CProgressCtrl::GetPos() const
{
    return static_cast<int>(const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETPOS));
}

int CProgressCtrl::OffsetPos(int offset)
{
    return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(offset)));
}

int CProgressCtrl::SetStep(int step)
{
    return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step)));
}

int CProgressCtrl::StepIt()
{
    return static_cast<int>(SendMessage(PBM_STEPIT));
}

// QProgressBar ignores a value outside its range, so the position is clamped first: with 0 to 100,
// asking for 130 moves the bar to 100 instead of leaving it where it was.
int CProgressCtrl::setClamped(int position)
{
    auto* bar = qobject_cast<QProgressBar*>(nativeControl());
    if (!bar)
        return 0;
    const int before = bar->value();
    bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
    return before;
}

LRESULT CProgressCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* bar = qobject_cast<QProgressBar*>(nativeControl());
    if (!bar)
        return CWnd::DefWindowProc(message, wParam, lParam);
    switch (message) {
    case PBM_SETRANGE: {
        const int before
            = MAKELONG(static_cast<WORD>(bar->minimum()), static_cast<WORD>(bar->maximum()));
        // The casts to SHORT bring back the sign: a lower bound of -10 arrives as the word 0xFFF6,
        // which would otherwise read as 65526.
        bar->setRange(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
        return before;
    }
    case PBM_SETRANGE32: {
        const int before
            = MAKELONG(static_cast<WORD>(bar->minimum()), static_cast<WORD>(bar->maximum()));
        bar->setRange(static_cast<int>(static_cast<LONG>(wParam)), static_cast<int>(lParam));
        return before;
    }
    case PBM_GETRANGE:
        return wParam ? bar->minimum() : bar->maximum();
    case PBM_SETPOS:
        return setClamped(static_cast<int>(static_cast<LONG>(wParam)));
    case PBM_GETPOS:
        return bar->value();
    case PBM_DELTAPOS:
        return setClamped(bar->value() + static_cast<int>(static_cast<LONG>(wParam)));
    case PBM_SETSTEP: {
        const int before = m_step;
        m_step = static_cast<int>(static_cast<LONG>(wParam));
        return before;
    }
    case PBM_STEPIT: {
        const int before = bar->value();
        // With range 0 to 100 and step 10, position 95 gives 105, which wraps to 5. A negative
        // step does not wrap: from 5, a step of -10 gives -5, and the clamp below makes it 0.
        int next = before + m_step;
        // Past the end the bar starts over, as the system's does.
        if (next > bar->maximum())
            next = bar->minimum() + (next - bar->maximum());
        bar->setValue(std::clamp(next, bar->minimum(), bar->maximum()));
        return before;
    }
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
