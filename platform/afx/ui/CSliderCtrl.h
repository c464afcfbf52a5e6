#pragma once

// A track bar: a thumb on a range (0 .. 100 at first). Moving it with the mouse or keys
// reports to the parent as WM_HSCROLL (WM_VSCROLL for TBS_VERT) with TB_ codes and the
// control's window in lParam; TB_ENDTRACK ends each move. Setting the position from the
// program reports nothing.

#include "platform/afx/ui/CWnd.h"

class CSliderCtrl : public CWnd {
public:
    CSliderCtrl();
    ~CSliderCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetPos() const;
    void SetPos(int position);
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    void SetRangeMin(int minimum, BOOL redraw = FALSE);
    void SetRangeMax(int maximum, BOOL redraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void GetRange(int& minimum, int& maximum) const;
    int SetPageSize(int size);
    int SetLineSize(int size);

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnCreatingWindow(const CREATESTRUCT& cs) override;

private:
    void report(UINT code);
};
