#pragma once

// A scroll-bar control (SB_CTL). Windows' own scroll bars are parts of their windows
// (CWnd::SetScrollRange); this class names the control that WM_HSCROLL and WM_VSCROLL
// handlers receive, which for a track bar is the track bar itself.

#include "platform/afx/ui/CWnd.h"

class CScrollBar : public CWnd {
public:
    CScrollBar();
    ~CScrollBar() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetScrollPos() const;
    int SetScrollPos(int position, BOOL redraw = TRUE);
    void SetScrollRange(int minimum, int maximum, BOOL redraw = TRUE);
    void GetScrollRange(LPINT minimum, LPINT maximum) const;

protected:
    void OnCreatingWindow(const CREATESTRUCT& cs) override;
};
