#pragma once

// Dialog data exchange: DoDataExchange names, control by control, which member holds its
// value; UpdateData(FALSE) puts the members into the controls, UpdateData(TRUE) reads and
// checks them back.
//
//   void CThumbNailsDlg::DoDataExchange(CDataExchange* dx)
//   {
//       DDX_Check(dx, IDC_DONT_SAVE_SMALL, m_dontSave);
//       DDX_Text(dx, IDC_MIN_HEIGHT, m_minHeight);
//   }
//
// A value that does not read (text that is no integer, a number out of range) is refused:
// a message box says what is wanted, the control gets the focus, the rest of the exchange
// is skipped and UpdateData returns FALSE, so nothing half-read is taken.

#include "platform/afx/core/CString.h"
#include "platform/kernel/WinTypes.h"

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

    // The control of `id` (noted for Fail); 0 when the dialog has none.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Refuses the exchange: the last prepared control gets the focus.
    void Fail();

    bool failed() const { return m_failed; }
    bool succeeded() const { return !m_failed; }

private:
    HWND m_lastControl = 0;
    bool m_failed = false;
};

void DDX_Text(CDataExchange* exchange, int id, CString& value);
void DDX_Text(CDataExchange* exchange, int id, int& value);
void DDX_Text(CDataExchange* exchange, int id, UINT& value);
void DDX_Text(CDataExchange* exchange, int id, double& value);
void DDX_Check(CDataExchange* exchange, int id, int& value);
// The index, in the group that starts at `firstId`, of the checked radio button; -1 none.
void DDX_Radio(CDataExchange* exchange, int firstId, int& value);
void DDX_CBIndex(CDataExchange* exchange, int id, int& index);
void DDX_CBString(CDataExchange* exchange, int id, CString& value);
void DDX_LBIndex(CDataExchange* exchange, int id, int& index);
void DDX_Slider(CDataExchange* exchange, int id, int& value);
// Binds a control object of the program to the dialog's control `id` (see
// CWnd::SubclassWindow).
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);
void DDV_MinMaxInt(CDataExchange* exchange, int value, int minimum, int maximum);
void DDV_MaxChars(CDataExchange* exchange, const CString& value, int count);
