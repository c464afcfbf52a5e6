/*
 * Stacks child bars from top to bottom across the full width of the rebar. AddBar takes a window
 * in as a band and bandHeight measures it; layoutBands and CalcFixedLayout both sum those heights,
 * so placement and reported size agree. When bands change, they are placed first and the docking
 * frame recalculates after.
 */
#include "platform/afx/ui/CReBar.h"

#include "platform/afx/ui/CFrameWnd.h"

#include <algorithm>

CReBar::CReBar()
{
    m_dwStyle = CBRS_TOP;
}

CReBar::~CReBar() = default;

BOOL CReBar::Create(CWnd* parent, DWORD, DWORD style, UINT id)
{
    m_dwStyle = style & (CBRS_ALIGN_ANY | CBRS_BORDER_TOP | CBRS_BORDER_BOTTOM);
    if (!(m_dwStyle & CBRS_ALIGN_ANY))
        m_dwStyle |= CBRS_ALIGN_TOP;
    // The low word holds the control-bar bits, kept in m_dwStyle, so only the high word goes on as
    // window style.
    const DWORD windowStyle = (style & ~static_cast<DWORD>(0xFFFF)) | WS_CHILD;
    return CWnd::CreateEx(0, nullptr, nullptr, windowStyle, CRect(0, 0, 0, 0), parent, id);
}

BOOL CReBar::AddBar(CWnd* bar, LPCSTR, CBitmap*, DWORD)
{
    if (!bar || !bar->m_hWnd || !m_hWnd)
        return FALSE;
    bar->SetParent(this);
    m_bands.push_back(bar);
    layoutBands();
    if (CFrameWnd* frame = GetDockingFrame())
        frame->RecalcLayout();
    return TRUE;
}

int CReBar::bandHeight(CWnd* band) const
{
    // A hidden band takes no room: heights 26, hidden and 22 give tops 0 and 26 and a total of 48.
    if (!band->m_hWnd || band->windowWidget()->isHidden())
        return 0;
    if (auto* bar = dynamic_cast<CControlBar*>(band))
        return bar->CalcFixedLayout(TRUE, TRUE).cy;
    return band->windowWidget()->height();
}

void CReBar::layoutBands()
{
    int top = 0;
    for (CWnd* band : m_bands) {
        const int height = bandHeight(band);
        if (height > 0)
            band->MoveWindow(0, top, width(), height, TRUE);
        top += height;
    }
}

CSize CReBar::CalcFixedLayout(BOOL, BOOL)
{
    int total = 0;
    for (CWnd* band : m_bands)
        total += bandHeight(band);
    return CSize(width(), total);
}

LRESULT CReBar::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        layoutBands();
        break;
    case WM_SIZEPARENT:
        // A band changed its size or showed or hid itself.
        layoutBands();
        if (CFrameWnd* frame = GetDockingFrame())
            frame->RecalcLayout();
        return 0;
    }
    return CControlBar::DefWindowProc(message, wParam, lParam);
}
