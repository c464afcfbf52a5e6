#pragma once

// A progress bar: a position within a range (0 .. 100 at first) that steps by a step size
// (10 at first). Stepping past the end starts again at the beginning, as the system's bar
// does.

#include "platform/afx/ui/CWnd.h"

class CProgressCtrl : public CWnd {
public:
    CProgressCtrl();
    ~CProgressCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    // Each returns the position before.
    int SetPos(int position);
    int GetPos() const;
    int OffsetPos(int offset);
    int SetStep(int step);
    int StepIt();

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnCreatingWindow(const CREATESTRUCT& cs) override;

private:
    int setClamped(int position);
    int m_step = 10;
};
