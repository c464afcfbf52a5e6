/*
 * Announces the thumbnail view to QelCom1 and tells it whether an image event may come now; it
 * paints nothing itself.
 */
#include "viewer/app/CThumbView.h"

#include "qelcom1/QelCom1.h"
#include "viewer/app/CViewerApp.h"

BEGIN_MESSAGE_MAP(CThumbView, CView)
ON_WM_CREATE()
ON_MESSAGE(WM_CAN_PUSH_IMAGE, OnCanPushImage)
END_MESSAGE_MAP()

CThumbView::CThumbView() = default;
CThumbView::~CThumbView() = default;

void CThumbView::OnDraw(CDC*)
{ }

int CThumbView::OnCreate(LPCREATESTRUCT createStruct)
{
    if (CView::OnCreate(createStruct) == -1)
        return -1;
    ComRegisterThumbWindow(m_hWnd);
    // Comes after the registration, so the flag falls only once there is a window to push to.
    ComSetCompactStatus(false);
    return 0;
}

LRESULT CThumbView::OnCanPushImage(WPARAM, LPARAM)
{
    const CViewerApp* app = GetViewerApp();
    return app && app->pendingMaintenance == MAINTENANCE_NONE ? 1 : 0;
}
