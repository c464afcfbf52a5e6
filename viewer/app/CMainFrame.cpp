/*
 * Shapes the viewer window before it is made, answers the commands that show either window, and
 * carries out the program's exit. The show commands share one helper that passes over a frame that
 * is null or has no window. The exit sets the worker's stop flag before it destroys anything.
 */
#include "viewer/app/CMainFrame.h"

#include "platform/afx/ui/CCmdUI.h"
#include "viewer/app/CThumbMainFrame.h"
#include "viewer/app/CViewerApp.h"
#include "viewer/app/ViewerIds.h"

namespace {

constexpr char viewerTitle[] = "Lumora - Viewer";

void showInNormalState(CWnd* frame)
{
    if (frame && frame->m_hWnd) {
        frame->ShowWindow(SW_SHOWNORMAL);
        frame->SetForegroundWindow();
    }
}

CThumbMainFrame* thumbnailFrame()
{
    CViewerApp* app = GetViewerApp();
    return app ? app->thumbFrame : nullptr;
}

} // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_COMMAND(ID_SHOW_VIEWER, OnShowViewer)
ON_COMMAND(ID_SHOW_THUMBNAIL, OnShowThumbnail)
ON_COMMAND(ID_EXIT_ALL, OnExitAll)
ON_UPDATE_COMMAND_UI(ID_SHOW_VIEWER, OnUpdateShowViewer)
ON_UPDATE_COMMAND_UI(ID_SHOW_THUMBNAIL, OnUpdateShowThumbnail)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // The title stays fixed: the document's name is never added.
    cs.style
        = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    cs.lpszName = viewerTitle;
    SetTitle(viewerTitle);
    // The framework's default rectangle leaves the size to the desktop.
    if (cs.cx <= 0 || cs.cy <= 0) {
        // One missing extent replaces both: 640 by 0 also becomes the system's default size.
        cs.cx = CW_USEDEFAULT;
        cs.cy = CW_USEDEFAULT;
    }
    return TRUE;
}

void CMainFrame::ExitAll()
{
    CViewerApp* app = GetViewerApp();
    if (app)
        app->downloadStopRequested = 1;
    // The frame deletes itself once its window is gone, so after this call no member may be
    // touched. The code below uses only the local app pointer, fetched beforehand.
    DestroyWindow();
    if (app && app->thumbFrame && app->thumbFrame->m_hWnd)
        app->thumbFrame->DestroyWindow();
}

void CMainFrame::OnShowViewer()
{
    showInNormalState(this);
}

void CMainFrame::OnShowThumbnail()
{
    showInNormalState(thumbnailFrame());
}

void CMainFrame::OnExitAll()
{
    ExitAll();
}

void CMainFrame::OnUpdateShowViewer(CCmdUI* cmdUI)
{
    cmdUI->Enable(!IsWindowVisible());
}

void CMainFrame::OnUpdateShowThumbnail(CCmdUI* cmdUI)
{
    CThumbMainFrame* frame = thumbnailFrame();
    // Disabled also when there is no thumbnail window, since the command would then do nothing.
    cmdUI->Enable(frame && frame->m_hWnd && !frame->IsWindowVisible());
}
