#pragma once

// A status bar: a row of panes along the bottom of a frame. The first pane (ID_SEPARATOR)
// is the message pane — the menu and tool-bar prompts, else "Ready" — and takes the room
// the others leave; every other pane shows the string resource of its id to begin with
// and is as wide as that text. While the application is idle each pane's command (its id)
// is asked for its state: SetText sets the pane's text, Enable(FALSE) empties it.

#include "platform/afx/ui/CControlBar.h"

#include <vector>

class CStatusBar : public CControlBar {
public:
    CStatusBar();
    ~CStatusBar() override;

    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
        UINT id = AFX_IDW_STATUS_BAR_ID);
    BOOL CreateEx(CWnd* parent, DWORD controlStyle = 0,
        DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR_ID);
    static constexpr UINT AFX_IDW_STATUS_BAR_ID = 0xE801;

    BOOL SetIndicators(const UINT* ids, int count);
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    BOOL SetPaneText(int index, LPCSTR text, BOOL update = TRUE);
    CString GetPaneText(int index) const;
    void GetPaneText(int index, CString& text) const;
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    void GetItemRect(int index, LPRECT rect) const;

    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Pane {
        UINT id = 0;
        UINT style = 0;
        int width = 0;
        CString text;
    };
    void layoutPanes();
    void paintPanes();
    std::vector<Pane> m_panes;
    std::vector<CRect> m_places;
};
