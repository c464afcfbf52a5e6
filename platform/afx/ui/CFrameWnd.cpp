/*
 * Runs a top-level window: it loads the frame's resources, creates the view, lays out bars and
 * view, and passes on commands, focus and closing. LoadFrame or Create hands the creation context
 * through CreateEx to OnCreate, which makes the view before the first layout; InitialUpdateFrame
 * then lets the views fill themselves before the frame is shown. The active view pointer is the
 * hinge of the rest, since commands, the title, focus and the closing question all start from it.
 * The list of bars serves layout, the show and hide commands and the status text.
 */
#include "platform/afx/ui/CFrameWnd.h"

#include "platform/afx/ui/Accelerators.h"
#include "platform/afx/ui/CCmdUI.h"
#include "platform/afx/ui/CControlBar.h"
#include "platform/afx/ui/CCreateContext.h"
#include "platform/afx/ui/CDocument.h"
#include "platform/afx/ui/CMenu.h"
#include "platform/afx/ui/CView.h"
#include "platform/afx/ui/CWinApp.h"
#include "platform/afx/ui/Cursors.h"
#include "platform/afx/ui/FrameworkIds.h"
#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/gdi/GdiConstants.h"
#include "platform/afx/ui/internal/WindowState.h"

#include <algorithm>

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_INITMENUPOPUP()
ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd()
{
    windowState().autoDelete = true;
}

CFrameWnd::~CFrameWnd() = default;

// The one resource id serves for the string, menu, accelerators and icon. A string such as
// "Editor\nText" gives the title "Editor". m_menu owns the menu, and m_hMenuDefault is only its
// handle, so m_menu has to stay alive while the handle is in use.
BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_nIDHelp = resourceId;
    CString title;
    if (AfxLoadString(resourceId, title)) {
        const int end = title.Find('\n');
        m_strTitle = end < 0 ? title : title.Left(end);
    }
    if (lumora::afx::findMenu(resourceId)) {
        m_menu = std::make_unique<CMenu>();
        m_menu->LoadMenu(resourceId);
        m_hMenuDefault = m_menu->m_hMenu;
    }
    m_hAccelTable = LoadAccelerators(AfxGetResourceHandle(), resourceId);
    HICON icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(resourceId));
    LPCSTR windowClass = AfxRegisterWndClass(CS_DBLCLKS, nullptr, COLOR_BTNFACE + 1, icon);
    // The context travels as the creation parameter and is read back in OnCreate.
    if (!CreateEx(0, windowClass, m_strTitle.GetString(), style, rectDefault.left, rectDefault.top,
            rectDefault.right, rectDefault.bottom, parent ? parent->m_hWnd : 0, m_hMenuDefault,
            context))
        return FALSE;
    if (icon) {
        SetIcon(icon, TRUE);
        SetIcon(icon, FALSE);
    }
    return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent,
    LPCSTR menuName, DWORD exStyle, CCreateContext* context)
{
    HMENU menu = nullptr;
    // Only a menu given as a resource number is loaded; with a name in text form, or when loading
    // fails, the window is created without a menu handle.
    if (menuName && IS_INTRESOURCE(menuName)) {
        m_menu = std::make_unique<CMenu>();
        if (m_menu->LoadMenu(static_cast<UINT>(reinterpret_cast<UINT_PTR>(menuName))))
            menu = m_hMenuDefault = m_menu->m_hMenu;
    }
    m_strTitle = title;
    return CreateEx(exStyle, className, title, style, rect.left, rect.top, rect.right - rect.left,
        rect.bottom - rect.top, parent ? parent->m_hWnd : 0, menu, context);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // A caller that names no window class gets one that reports double clicks and has the
    // button-face background; a system colour used as a class brush is written as its index plus
    // 1.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, nullptr, COLOR_BTNFACE + 1);
    return CWnd::PreCreateWindow(cs);
}

// Returning -1 makes the creation of the window fail. The client view is made before RecalcLayout
// because it starts with an empty rectangle and gets its size there.
int CFrameWnd::OnCreate(LPCREATESTRUCT createStruct)
{
    if (CWnd::OnCreate(createStruct) == -1)
        return -1;
    auto* context
        = createStruct ? static_cast<CCreateContext*>(createStruct->lpCreateParams) : nullptr;
    if (!OnCreateClient(createStruct, context))
        return -1;
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    // A missing context or view class is no error: the frame is then created without a view.
    if (context && context->m_pNewViewClass)
        return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    // The context must not be null here; OnCreateClient tests it first. An object that is not a
    // window is deleted at once, as nobody else holds it.
    CObject* made = context->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CWnd*>(made);
    if (!view) {
        delete made;
        return nullptr;
    }
    // A view that fails to be created deletes itself.
    if (!view->Create(
            nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, id, context))
        return nullptr;
    // The first view made becomes the active one; later views do not take its place.
    if (auto* asView = dynamic_cast<CView*>(view); asView && !m_pViewActive)
        m_pViewActive = asView;
    return view;
}

CView* CFrameWnd::GetActiveView() const
{
    // The member is a QPointer and turns null when the view object is destroyed, so callers have
    // to test the result.
    return m_pViewActive;
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    CView* previous = m_pViewActive;
    // The pointer changes before the notifications, so a view that asks for the active view inside
    // OnActivateView already sees the new one. The old view is told first. Activating the same
    // view again sends it only the activating call.
    m_pViewActive = view;
    if (!notify)
        return;
    if (previous && previous != view)
        previous->OnActivateView(FALSE, view, previous);
    if (view)
        view->OnActivateView(TRUE, view, previous);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

void CFrameWnd::ActivateFrame(int showCommand)
{
    if (showCommand == -1) {
        if (!IsWindowVisible())
            showCommand = SW_SHOWNORMAL;
        else if (IsIconic())
            showCommand = SW_RESTORE;
        else
            showCommand = SW_SHOW;
    }
    ShowWindow(showCommand);
    // Hiding must not raise the window, and the handle is tested again after ShowWindow.
    if (showCommand != SW_HIDE && m_hWnd)
        BringWindowToTop();
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL makeVisible)
{
    // Picks up a view that did not become active through CreateView, provided it has the first
    // pane's id.
    if (!m_pViewActive)
        if (auto* view = dynamic_cast<CView*>(GetDlgItem(AFX_IDW_PANE_FIRST)))
            m_pViewActive = view;
    // Sent before the frame is shown and before the view is activated, so the views are set up by
    // the time either happens.
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    CWinApp* app = AfxGetApp();
    // The application shows its main window itself, with the show state it was started with.
    if (makeVisible && m_hWnd && !(app && app->m_pMainWnd == this))
        ActivateFrame(-1);
    if (CView* view = GetActiveView())
        view->OnActivateView(TRUE, view, view);
    if (m_hWnd)
        OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    // Without FWS_ADDTOTITLE the title is the one the frame was made with.
    if (!(GetStyle() & FWS_ADDTOTITLE))
        return;
    CString title = m_strTitle;
    CDocument* document = GetActiveDocument();
    // A document titled "Report" in a frame titled "Editor" gives "Report - Editor". Without a
    // document, or with an untitled one, only "Editor" remains.
    if (addToTitle && (GetStyle() & FWS_ADDTOTITLE) && document && !document->GetTitle().IsEmpty())
        title = document->GetTitle() + " - " + m_strTitle;
    SetWindowText(title.GetString());
}

void CFrameWnd::SetTitle(LPCSTR title)
{
    // Only the stored title changes; the caption follows at the next OnUpdateFrameTitle, and only
    // in a frame with FWS_ADDTOTITLE.
    m_strTitle = title;
}

// Bars take their strips in the order they were added, bottom ones upwards from the lower edge and
// others downwards from the top. In a client area 600 high, a tool bar of 30 and a status bar of
// 20 put the status bar at 580 and leave the view 550 from y = 30.
void CFrameWnd::RecalcLayout(BOOL)
{
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    int top = 0;
    int bottom = client.Height();
    for (CControlBar* bar : m_bars) {
        // A bar inside another bar is in the list too, but its parent is not this frame, so its
        // holder places it.
        if (bar->GetParent() != this || !bar->m_hWnd || !bar->IsVisible())
            continue;
        const CSize wanted = bar->CalcFixedLayout(TRUE, TRUE);
        if (bar->GetBarStyle() & CBRS_ALIGN_BOTTOM) {
            bottom -= wanted.cy;
            bar->MoveWindow(0, bottom, client.Width(), wanted.cy, TRUE);
        } else {
            bar->MoveWindow(0, top, client.Width(), wanted.cy, TRUE);
            top += wanted.cy;
        }
    }
    // The height is held at 0 when the bars need more room than the window has.
    if (CWnd* view = GetDlgItem(AFX_IDW_PANE_FIRST))
        view->MoveWindow(0, top, client.Width(), std::max(0, bottom - top), TRUE);
}

void CFrameWnd::addControlBar(CControlBar* bar)
{
    // Adding a bar twice has no effect, which keeps it from taking two strips. The list does not
    // own its bars: each must be removed before it is destroyed, or layout and lookup would follow
    // a dead pointer.
    if (std::find(m_bars.begin(), m_bars.end(), bar) == m_bars.end())
        m_bars.push_back(bar);
}

void CFrameWnd::removeControlBar(CControlBar* bar)
{
    m_bars.erase(std::remove(m_bars.begin(), m_bars.end(), bar), m_bars.end());
}

CControlBar* CFrameWnd::GetControlBar(UINT id) const
{
    for (CControlBar* bar : m_bars)
        if (bar->m_hWnd && static_cast<UINT>(bar->GetDlgCtrlID()) == id)
            return bar;
    return nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL)
{
    if (!bar || !bar->m_hWnd)
        return;
    // SW_SHOWNA shows the bar without activating it, so the focus stays where the user is working.
    bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    // A bar inside another bar (a tool bar in a rebar) changes that bar's size first.
    if (auto* holder = dynamic_cast<CControlBar*>(bar->GetParent()))
        holder->SendMessage(WM_SIZEPARENT, 0, 0);
    RecalcLayout();
}

void CFrameWnd::SetMessageText(LPCSTR text)
{
    // Without a status bar the text is dropped.
    if (CControlBar* bar = GetControlBar(AFX_IDW_STATUS_BAR))
        bar->SetWindowText(text);
}

void CFrameWnd::SetMessageText(UINT id)
{
    CString text;
    AfxLoadString(id, text);
    const int end = text.Find('\n');
    SetMessageText((end < 0 ? text : text.Left(end)).GetString());
}

void CFrameWnd::SetMenuImages(UINT command, const QImage& normal, const QImage& highlighted)
{
    // Kept as well as applied, because pop-ups get their pictures from this map when they open.
    m_menuImages[command] = { normal, highlighted };
    applyMenuImages(m_menu.get());
}

void CFrameWnd::applyMenuImages(CMenu* menu)
{
    if (!menu)
        return;
    for (const auto& [command, images] : m_menuImages)
        menu->SetItemImages(command, images.first, images.second);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* message)
{
    // TRUE tells the message loop that the key was used up as an accelerator, so it is not
    // dispatched as ordinary input as well.
    if (message->message >= WM_KEYDOWN && message->message <= 0x0109 && m_hAccelTable
        && ::TranslateAccelerator(m_hWnd, m_hAccelTable, message))
        return TRUE;
    return CWnd::PreTranslateMessage(message);
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // The active view first (it asks its document), then this frame, then the application.
    if (CView* view = GetActiveView())
        if (view->OnCmdMsg(id, code, extra, handlerInfo))
            return TRUE;
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, extra, handlerInfo);
}

void CFrameWnd::OnClose()
{
    CDocument* document = GetActiveDocument();
    if (document && !document->CanCloseFrame(this))
        return;
    if (document)
        document->PreCloseFrame(this);
    // Has to stay the last step, since a frame deletes itself once its window is destroyed.
    DestroyWindow();
}

void CFrameWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // A minimised window has no useful client area; skipping the layout leaves bars and view at
    // their former sizes.
    if (type != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* oldWindow)
{
    // The focus belongs to the view inside.
    if (CView* view = GetActiveView(); view && view->m_hWnd)
        view->SetFocus();
    else
        CWnd::OnSetFocus(oldWindow);
}

void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL systemMenu)
{
    if (systemMenu || !popup)
        return;
    applyMenuImages(popup);
    CCmdUI state;
    state.m_pMenu = popup;
    // The item count is read again on each pass because an update handler may add or remove items.
    for (UINT index = 0; index < popup->GetMenuItemCount(); ++index) {
        const UINT id = popup->GetMenuItemID(static_cast<int>(index));
        // Separators have id 0 and items that open a submenu report -1; neither stands for a
        // command.
        if (id == 0 || id == static_cast<UINT>(-1))
            continue;
        state.m_nIndex = index;
        state.m_nIndexMax = popup->GetMenuItemCount();
        state.m_nID = id;
        // System commands are the window's own; they are not routed.
        state.DoUpdate(this, m_bAutoMenuEnable && id < 0xF000);
    }
}

BOOL CFrameWnd::OnBarCheck(UINT id)
{
    // The bar's control id equals the command id, which lets one handler serve both commands.
    // FALSE passes the command on along the route when this frame has no such bar.
    CControlBar* bar = GetControlBar(id);
    if (!bar)
        return FALSE;
    ShowControlBar(bar, !bar->IsVisible(), FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* cmdUI)
{
    if (CControlBar* bar = GetControlBar(cmdUI->m_nID)) {
        cmdUI->SetCheck(bar->IsVisible() ? 1 : 0);
        return;
    }
    // Leaves the item to the next handler on the route, just as OnBarCheck does for the command
    // itself.
    cmdUI->ContinueRouting();
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    const UINT id = static_cast<UINT>(wParam);
    // Two forms arrive here: id 0 with a pointer to the text itself, or a command id whose string
    // resource holds the prompt. From "Open a file\nOpen" only "Open a file" is shown.
    if (id == 0 && lParam != 0) {
        SetMessageText(reinterpret_cast<LPCSTR>(lParam));
        return 0;
    }
    CString text;
    // System commands and ids without a prompt show the idle message.
    if (id >= 0xF000 || !AfxLoadString(id, text))
        AfxLoadString(AFX_IDS_IDLEMESSAGE, text);
    const int end = text.Find('\n');
    SetMessageText((end < 0 ? text : text.Left(end)).GetString());
    return 0;
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    return 0;
}
