/*
 * Takes the thumbnail strip's style, place and topmost state from the stored settings before its
 * window is made, and turns closing into hiding.
 */
#include "viewer/app/CThumbMainFrame.h"

#include "qelcom1/QelCom1.h"
#include "viewer/app/CViewerApp.h"

namespace {

constexpr char thumbnailTitle[] = "Lumora - Viewer";

} // namespace

BEGIN_MESSAGE_MAP(CThumbMainFrame, CFrameWnd)
ON_WM_CLOSE()
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

CThumbMainFrame::CThumbMainFrame() = default;

CThumbMainFrame::~CThumbMainFrame()
{
    // Cleared only while it still names this frame, so the end of another instance cannot wipe a
    // valid pointer.
    if (CViewerApp* app = GetViewerApp(); app && app->thumbFrame == this)
        app->thumbFrame = nullptr;
}

BOOL CThumbMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    cs.style = WS_POPUP | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
    cs.hMenu = nullptr;
    alwaysOnTop = GetComSaveThumbOptions()->AlwaysOntop;
    if (alwaysOnTop == 1)
        cs.dwExStyle |= WS_EX_TOPMOST;
    // When nothing is stored the rectangle keeps the defaults the library wrote.
    tagRECT rect = DefaultThumbRect;
    ComRegLoadUserInfo(&rect, nullptr);
    cs.x = rect.left;
    cs.y = rect.top;
    // The store gives edges, CREATESTRUCT wants extents: left 100 and right 400 make cx 300.
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.lpszName = thumbnailTitle;
    SetTitle(thumbnailTitle);
    return TRUE;
}

// The frame has no document to ask, so it hides itself here.
void CThumbMainFrame::OnClose()
{
    ShowWindow(SW_HIDE);
}

void CThumbMainFrame::OnSysCommand(UINT id, LPARAM lParam)
{
    // Windows uses the low four bits of a system command itself, so they are masked off: 0xF063
    // still counts as SC_CLOSE (0xF060).
    if ((id & 0xFFF0) == SC_CLOSE) {
        ShowWindow(SW_HIDE);
        return;
    }
    CFrameWnd::OnSysCommand(id, lParam);
}
