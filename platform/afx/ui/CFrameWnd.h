#pragma once

// A frame: the top-level window around a view, with its menu bar, accelerators and
// control bars (tool bars, a status bar, rebars).
//
// Made from a resource id (LoadFrame): the menu, the accelerator table, the icon and the
// title (the first part of the string resource) of that id. WM_CREATE makes the view of
// the creation context; the control bars the frame's OnCreate makes take the top and
// bottom of the client area (RecalcLayout) and the view fills what is left.
//
// Command routing: a command (menu, accelerator, tool bar) goes to the active view, which
// offers it to its document (and that to its template), then to the frame itself, then
// to the application; update handlers take the same road. A menu pop-up runs the update
// handler of each item when it opens; an item without handler is disabled when nobody
// handles its command (m_bAutoMenuEnable). Tool bars and status panes refresh while the
// application is idle.
//
// Closing: WM_CLOSE asks the active document CanCloseFrame, runs PreCloseFrame and
// destroys the frame; destroying the application's main window ends the message loop.
//
// The framework's bar commands: ID_VIEW_TOOLBAR and ID_VIEW_STATUS_BAR show and hide the
// bar of that id (checked while it shows). The message pane of the status bar shows the
// prompt of the menu item or tool-bar button under the mouse (the string resource of its
// command up to the first '\n') and "Ready" otherwise.
//
// Frames delete themselves when their window is destroyed: make them with new.

#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/FrameworkIds.h"

#include <QImage>
#include <QPointer>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class CControlBar;
class CDocument;
class CView;
struct CCreateContext;

class CFrameWnd : public CWnd {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    static const CRect rectDefault;

    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
        CWnd* parent = nullptr, CCreateContext* context = nullptr);
    BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_OVERLAPPEDWINDOW,
        const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCSTR menuName = nullptr,
        DWORD exStyle = 0, CCreateContext* context = nullptr);

    CView* GetActiveView() const;
    void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();
    // -1: shown normally if hidden, restored if minimised, else as it is.
    virtual void ActivateFrame(int showCommand = -1);
    void InitialUpdateFrame(CDocument* document, BOOL makeVisible);
    virtual void RecalcLayout(BOOL notify = TRUE);
    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    void SetTitle(LPCSTR title);
    CString GetTitle() const { return m_strTitle; }

    CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
    virtual BOOL OnCreateClient(LPCREATESTRUCT createStruct, CCreateContext* context);

    // Control bars of this frame (found also inside a rebar).
    CControlBar* GetControlBar(UINT id) const;
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    void SetMessageText(LPCSTR text);
    void SetMessageText(UINT id);

    // Pictures of a command in every menu of this frame (menu bar and pop-ups it owns):
    // `normal`, and `highlighted` for the item under the mouse.
    void SetMenuImages(UINT command, const QImage& normal, const QImage& highlighted);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* message) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

    afx_msg int OnCreate(LPCREATESTRUCT createStruct);
    afx_msg void OnClose();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* oldWindow);
    afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL systemMenu);
    afx_msg BOOL OnBarCheck(UINT id);
    afx_msg void OnUpdateControlBarMenu(CCmdUI* cmdUI);
    afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

    BOOL m_bAutoMenuEnable = TRUE;
    HACCEL m_hAccelTable = nullptr;
    HMENU m_hMenuDefault = nullptr;
    UINT m_nIDHelp = 0;
    CString m_strTitle;

    // For control bars: they announce themselves to the frame they belong to.
    void addControlBar(CControlBar* bar);
    void removeControlBar(CControlBar* bar);

    DECLARE_MESSAGE_MAP()

private:
    void applyMenuImages(CMenu* menu);

    QPointer<CView> m_pViewActive;
    std::unique_ptr<CMenu> m_menu;
    std::vector<CControlBar*> m_bars;
    std::map<UINT, std::pair<QImage, QImage>> m_menuImages;
};
