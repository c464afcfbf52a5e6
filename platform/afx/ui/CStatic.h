#pragma once

// Static text (SS_LEFT, SS_CENTER, SS_RIGHT; words wrap except with SS_LEFTNOWORDWRAP),
// a picture (SS_BITMAP, SS_ICON) or a frame. A '&' in the text marks the mnemonic of the
// control that follows the label, as on the system, unless SS_NOPREFIX is set.

#include "platform/afx/ui/CWnd.h"

class QImage;

class CStatic : public CWnd {
public:
    CStatic();
    ~CStatic() override;

    BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = IDC_STATIC_ID);
    static constexpr UINT IDC_STATIC_ID = static_cast<UINT>(-1);

    void SetPicture(const QImage& picture);
    // The control whose focus this label's mnemonic gives (dialogs set the next control).
    void setBuddy(CWnd* control);

protected:
    void OnCreatingWindow(const CREATESTRUCT& cs) override;
    void OnWindowTextChanged() override;

private:
    void showText();
    bool m_hasBuddy = false;
};
