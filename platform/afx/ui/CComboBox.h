#pragma once

// A drop-down list (CBS_DROPDOWNLIST) or combo box (CBS_DROPDOWN: with an edit) whose
// items carry a text and a number (item data). The template's height is that of the
// opened list; the closed control takes the height of one line.
//
// Notifications to the parent: CBN_SELCHANGE when the user picks another item (never for
// CB_SETCURSEL), CBN_SELENDOK when a pick ends the list, CBN_SELENDCANCEL when the list
// closes without one, CBN_DROPDOWN and CBN_CLOSEUP as it opens and closes.

#include "platform/afx/ui/CWnd.h"

class CComboBox : public CWnd {
public:
    CComboBox();
    ~CComboBox() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int AddString(LPCSTR text);
    int InsertString(int index, LPCSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetLBText(int index, LPSTR text) const;
    void GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    int FindString(int startAfter, LPCSTR text) const;
    int FindStringExact(int startAfter, LPCSTR text) const;
    int SelectString(int startAfter, LPCSTR text);
    void ShowDropDown(BOOL show = TRUE);
    BOOL GetDroppedState() const;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnCreatingWindow(const CREATESTRUCT& cs) override;
    void OnWindowCreated() override;
    void OnWindowTextChanged() override;
};
