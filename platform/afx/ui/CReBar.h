#pragma once

// A rebar: a bar at the top of a frame holding other bars (its bands) one below the
// other. A band shows and hides with its bar; the rebar is as tall as its visible bands.

#include "platform/afx/ui/CControlBar.h"

#include <vector>

class CBitmap;

class CReBar : public CControlBar {
public:
    CReBar();
    ~CReBar() override;

    static constexpr UINT AFX_IDW_REBAR_ID = 0xE804;

    BOOL Create(CWnd* parent, DWORD controlStyle = RBS_BANDBORDERS,
        DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_TOP,
        UINT id = AFX_IDW_REBAR_ID);
    // `text` and `background` are taken and not shown; band styles other than hiding
    // with the bar change nothing here.
    BOOL AddBar(CWnd* bar, LPCSTR text = nullptr, CBitmap* background = nullptr,
        DWORD bandStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);
    int bandCount() const { return static_cast<int>(m_bands.size()); }

    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int bandHeight(CWnd* band) const;
    void layoutBands();

    std::vector<CWnd*> m_bands;
};
