#pragma once

// The state of one command in one place — a menu item, a tool-bar button, a status-bar
// pane — as update handlers set it (ON_UPDATE_COMMAND_UI):
//
//   void CViewerView::OnUpdateZoomIn(CCmdUI* cmdUI) { cmdUI->Enable(!busy && valid); }
//
// The base class applies to the menu item m_nIndex of m_pMenu; tool bars and status bars
// use their own kinds. DoUpdate routes the question through a command target; when no
// update handler answers and `disableIfNoHandler` is set, the item is enabled exactly when
// some target handles the command itself.

#include "platform/kernel/WinTypes.h"

#include <string>

class CCmdTarget;
class CMenu;
class CWnd;

class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL on = TRUE);
    // 0 unchecked, 1 checked, 2 indeterminate.
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(BOOL on = TRUE);
    virtual void SetText(LPCSTR text);

    // Lets the command's next target answer the question as well.
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // TRUE when an update handler answered.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    CMenu* m_pParentMenu = nullptr;
    CWnd* m_pOther = nullptr;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
};

// Records what an update handler said, without applying it anywhere: the framework asks
// it before running a command from a menu or an accelerator (a disabled command is not
// run), and tests use it to read a command's state.
class CCmdUIState : public CCmdUI {
public:
    explicit CCmdUIState(UINT id) { m_nID = id; }

    void Enable(BOOL on = TRUE) override;
    void SetCheck(int check = 1) override;
    void SetRadio(BOOL on = TRUE) override;
    void SetText(LPCSTR text) override;

    bool enabled = true;
    int checked = 0;
    bool textSet = false;
    std::string text;
};
