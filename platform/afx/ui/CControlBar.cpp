/*
 * Ties a bar to the frame window that lays it out: the bar registers itself once its window exists
 * and leaves when the window is destroyed. In between, idle messages refresh its commands while it
 * is visible.
 */
#include "platform/afx/ui/CControlBar.h"

#include "platform/afx/ui/CFrameWnd.h"

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CControlBar::CControlBar() = default;

CControlBar::~CControlBar()
{
    // Without a window GetDockingFrame returns null, so this acts only if the window still exists.
    if (CFrameWnd* frame = GetDockingFrame())
        frame->removeControlBar(this);
}

CSize CControlBar::CalcFixedLayout(BOOL, BOOL)
{
    return CSize(width(), height());
}

void CControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL)
{ }

BOOL CControlBar::IsVisible() const
{
    return m_hWnd && !windowWidget()->isHidden();
}

CFrameWnd* CControlBar::GetDockingFrame() const
{
    if (!m_hWnd)
        return nullptr;
    if (auto* frame = dynamic_cast<CFrameWnd*>(GetParent()))
        return frame;
    return GetParentFrame();
}

void CControlBar::OnWindowCreated()
{
    CWnd::OnWindowCreated();
    if (CFrameWnd* frame = GetDockingFrame())
        frame->addControlBar(this);
}

void CControlBar::layoutChanged()
{
    // A bar that holds this one is told first, before the frame lays out everything again.
    if (auto* holder = dynamic_cast<CControlBar*>(GetParent()))
        holder->SendMessage(WM_SIZEPARENT, 0, 0);
    if (CFrameWnd* frame = GetDockingFrame())
        frame->RecalcLayout();
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    if (!IsVisible())
        return 0;
    if (CFrameWnd* frame = GetDockingFrame())
        OnUpdateCmdUI(frame, static_cast<BOOL>(wParam));
    return 0;
}

void CControlBar::OnDestroy()
{
    // Done before the base class handles the message, while the parent chain still leads to the
    // frame.
    if (CFrameWnd* frame = GetDockingFrame())
        frame->removeControlBar(this);
    CWnd::OnDestroy();
}
