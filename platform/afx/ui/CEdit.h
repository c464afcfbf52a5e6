#pragma once

// An edit control: one line (a QLineEdit) or, with ES_MULTILINE, several (a
// QPlainTextEdit). ES_READONLY, ES_NUMBER (digits only), ES_PASSWORD, ES_CENTER and
// ES_RIGHT are honoured. Every change of a one-line edit's text, typed or set, tells the
// parent EN_CHANGE, as the system's edit does; a multi-line edit tells it for typing only.

#include "platform/afx/ui/CWnd.h"

class CEdit : public CWnd {
public:
    CEdit();
    ~CEdit() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    void LimitText(int maximum = 0);
    void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE);
    int GetLineCount() const;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnCreatingWindow(const CREATESTRUCT& cs) override;
    void OnWindowTextChanged() override;

private:
    std::string currentText() const;
};
