#pragma once

// A control bar: a child of a frame that sits along one of its edges (CBRS_ALIGN_TOP,
// CBRS_ALIGN_BOTTOM) — tool bars, status bars, rebars. The frame asks each visible bar for
// its size (CalcFixedLayout) when it lays out; while the application is idle each bar
// refreshes its command states through the frame (OnUpdateCmdUI with a CCmdUI of its own
// kind).

#include "platform/afx/ui/CWnd.h"

class CControlBar : public CWnd {
public:
    CControlBar();
    ~CControlBar() override;

    // The size the bar wants: its height (top, bottom) across `available` pixels.
    virtual CSize CalcFixedLayout(BOOL stretch, BOOL horizontal);
    virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler);

    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD style) { m_dwStyle = style; }
    void EnableDocking(DWORD) { }
    BOOL IsVisible() const;
    // The frame whose commands the bar shows.
    CFrameWnd* GetDockingFrame() const;

    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()

protected:
    // Tells the frame (or the rebar holding the bar) to place its bars again.
    void layoutChanged();
    void OnWindowCreated() override;

    DWORD m_dwStyle = 0;
};
