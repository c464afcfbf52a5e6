/*
 * Ties a window to a document: the view joins it when its window is created, passes it the
 * commands it does not handle itself, and leaves it in the destructor. Painting and the initial
 * update arrive as messages and are turned into the overridable OnDraw, OnPrepareDC and
 * OnInitialUpdate.
 */
#include "platform/afx/ui/CView.h"

#include "platform/afx/ui/CCreateContext.h"
#include "platform/afx/ui/CDocument.h"
#include "platform/afx/ui/CFrameWnd.h"
#include "platform/afx/ui/gdi/CDC.h"
#include "platform/afx/ui/internal/WindowState.h"

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::CView()
{
    windowState().autoDelete = true;
}

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView* sender, LPARAM, CObject*)
{
    // The view that made a change is taken to show it already. A null sender, as from
    // OnInitialUpdate, repaints every view asked.
    if (sender != this)
        Invalidate(TRUE);
}

void CView::OnActivateView(BOOL activate, CView* activated, CView*)
{
    if (activate && activated == this && m_hWnd && windowWidget()->isVisible())
        SetFocus();
}

void CView::OnPrepareDC(CDC*, CPrintInfo*)
{ }

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style |= WS_CLIPSIBLINGS;
    if (!cs.lpszClass)
        cs.lpszClass
            = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, nullptr, COLOR_WINDOW + 1);
    return CWnd::PreCreateWindow(cs);
}

BOOL CView::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(id, code, extra, handlerInfo);
}

int CView::OnCreate(LPCREATESTRUCT createStruct)
{
    if (CWnd::OnCreate(createStruct) == -1)
        return -1;
    // The cast is unchecked: the creation parameter must be null or a CCreateContext.
    auto* context
        = createStruct ? static_cast<CCreateContext*>(createStruct->lpCreateParams) : nullptr;
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy()
{
    // Done before the base class handles the destruction, so the frame does not go on holding this
    // view as its active one.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    // Comes before OnDraw so that an override's changes to the device context apply to the
    // drawing.
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}
