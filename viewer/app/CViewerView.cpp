/*
 * Registers the viewer's view window and hands the menu's maintenance commands to the application.
 * No picture is touched here: the request ends the program, and the next process does the work.
 */
#include "viewer/app/CViewerView.h"

#include "qelcom1/QelCom1.h"
#include "viewer/app/CViewerApp.h"

BEGIN_MESSAGE_MAP(CViewerView, CView)
ON_WM_CREATE()
ON_COMMAND(ID_OPTIMIZE_COMPACT, OnOptimizeCompact)
ON_COMMAND(ID_OPTIMIZE_DELETE_REPEATED, OnOptimizeDeleteRepeated)
END_MESSAGE_MAP()

CViewerView::CViewerView() = default;
CViewerView::~CViewerView() = default;

void CViewerView::OnDraw(CDC*)
{ }

int CViewerView::OnCreate(LPCREATESTRUCT createStruct)
{
    if (CView::OnCreate(createStruct) == -1)
        return -1;
    // Reached only when the base class succeeded; -1 makes the creation fail, and such a window is
    // not registered.
    ComRegisterViewerWindow(m_hWnd);
    return 0;
}

void CViewerView::OnOptimizeCompact()
{
    if (CViewerApp* app = GetViewerApp())
        app->RequestMaintenance(MAINTENANCE_COMPACT);
}

void CViewerView::OnOptimizeDeleteRepeated()
{
    if (CViewerApp* app = GetViewerApp())
        app->RequestMaintenance(MAINTENANCE_REPEAT);
}
