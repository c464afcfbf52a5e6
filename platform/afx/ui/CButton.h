#pragma once

// Buttons by style (BS_): push buttons (BS_DEFPUSHBUTTON marks the default one), check
// boxes, radio buttons and group boxes. A click tells the parent BN_CLICKED. Automatic
// check boxes flip themselves; automatic radio buttons check themselves and uncheck the
// other radio buttons of their group (from the first button with WS_GROUP to the next);
// the plain kinds change only when the program says so (BM_SETCHECK).

#include "platform/afx/ui/CWnd.h"

class CButton : public CWnd {
public:
    CButton();
    ~CButton() override;

    BOOL Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetCheck() const;
    void SetCheck(int check);
    UINT GetState() const;
    void SetState(BOOL highlight);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
    void Click();

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnCreatingWindow(const CREATESTRUCT& cs) override;
    void OnWindowTextChanged() override;

private:
    void clicked();
    void uncheckGroupPeers();
};
