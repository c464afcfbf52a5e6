#pragma once

// A dialog made from a dialog template (DialogTemplate.h, registered as a resource or given
// directly): a window of the template's caption and size with its controls, all placed
// from dialog units by the template's font (DialogUnits.h). The template's size is the
// client area.
//
// Modal (DoModal): the dialog runs its own loop until EndDialog, through the modal seam
// (ModalSeam.h), so a test answers it; its result is EndDialog's value, -1 when the
// template is missing. The window is made for each run and destroyed at its end, while the
// object (with the members its data exchange filled) lives on. Modeless (Create): the
// window lives until DestroyWindow.
//
// Opening: WM_INITDIALOG calls OnInitDialog, which by default puts the members into the
// controls (UpdateData(FALSE)); when it returns TRUE the first control that takes the
// focus gets it. OK (the IDOK command) reads the controls back and ends the dialog with
// IDOK unless they are refused; Cancel (IDCANCEL: the button, Esc, the close box) ends it
// with IDCANCEL. Enter presses the push button with the focus, else the default button
// (BS_DEFPUSHBUTTON, or IDOK).

#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/DialogTemplate.h"
#include "platform/afx/ui/DialogUnits.h"

#include <QEventLoop>
#include <QPointer>

#include <optional>

using INT_PTR = LONG_PTR;

class CDialog : public CWnd {
public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    // Modeless: the window shows when its template has WS_VISIBLE.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL CreateIndirect(const lumora::afx::DialogResource& dialog, CWnd* parent = nullptr);
    // The next DoModal uses this template instead of the one of its id.
    void InitModalIndirect(const lumora::afx::DialogResource& dialog, CWnd* parent = nullptr);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);

    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id);
    DWORD GetDefID() const;
    // Dialog units to pixels, by this dialog's font.
    void MapDialogRect(LPRECT rect) const;
    lumora::afx::DialogBaseUnits baseUnits() const { return m_units; }

    BOOL PreTranslateMessage(MSG* message) override;
    // The dialog keys: Enter, Esc. TRUE when the message was one and was handled.
    BOOL IsDialogMessage(MSG* message);

    bool runningModal() const { return m_modal && !m_ended; }

    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    afx_msg void OnClose();

    UINT m_nIDHelp = 0;
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

    DECLARE_MESSAGE_MAP()

protected:
    // Makes the dialog window and its controls from `dialog`: a top-level window owned by
    // `parent`, or (asChild) a child window of it, as property pages are.
    BOOL createFromTemplate(const lumora::afx::DialogResource& dialog, CWnd* parent, bool asChild);
    const lumora::afx::DialogResource* dialogTemplate() const;
    // Presses a button of the dialog as a click would (a modal answer).
    virtual void pressAnswer(int answer);

private:
    std::optional<lumora::afx::DialogResource> m_indirect;
    lumora::afx::DialogBaseUnits m_units;
    UINT m_defaultId = 0;
    bool m_modal = false;
    bool m_ended = false;
    int m_result = IDCANCEL;
    QPointer<QEventLoop> m_loop;
};
