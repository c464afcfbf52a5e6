#pragma once

// A property sheet: a dialog window with one tab per page, the page area and the buttons
// OK, Cancel and Apply. Its size is that of the largest page. Modal (DoModal, through the
// modal seam) or modeless (Create).
//
// Apply: the active page is left (OnKillActive), then every page whose window exists is
// applied (OnApply) in page order; the first that refuses becomes the active page and the
// sheet stays. OK does the same and ends the sheet with IDOK. Cancel asks every shown page
// (OnQueryCancel), resets them (OnReset) and ends with IDCANCEL. Pages never shown take no
// part in any of these. Apply is enabled while a page is marked modified.
//
// Changing the tab leaves the active page first; a page that refuses to be left keeps its
// tab.

#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/DialogUnits.h"

#include <QEventLoop>
#include <QPointer>

#include <vector>

class CButton;
class CPropertyPage;
class QTabBar;

constexpr int PSBTN_BACK = 0;
constexpr int PSBTN_NEXT = 1;
constexpr int PSBTN_FINISH = 2;
constexpr int PSBTN_OK = 3;
constexpr int PSBTN_APPLYNOW = 4;
constexpr int PSBTN_CANCEL = 5;
constexpr int PSBTN_HELP = 6;

using INT_PTR = LONG_PTR;

class CPropertySheet : public CWnd {
public:
    CPropertySheet();
    explicit CPropertySheet(LPCSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
    explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    void RemovePage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const;
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(CPropertyPage* page) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    // Leaves the active page (it may refuse) and shows this one; FALSE when it did not.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);
    void SetTitle(LPCSTR title, UINT style = 0);

    virtual INT_PTR DoModal();
    BOOL Create(CWnd* parent = nullptr, DWORD style = static_cast<DWORD>(-1), DWORD exStyle = 0);
    // Presses a button (PSBTN_OK, PSBTN_CANCEL, PSBTN_APPLYNOW) as the user would.
    BOOL PressButton(int button);
    void EndDialog(int result);

    BOOL PreTranslateMessage(MSG* message) override;

    afx_msg void OnOK();
    afx_msg void OnCancel();
    afx_msg void OnApplyNow();
    afx_msg void OnClose();

    // For pages.
    void pageModified(CPropertyPage* page);
    bool applyEnabled() const;

    CString m_strCaption;
    CWnd* m_pParentWnd = nullptr;
    UINT m_nStartPage = 0;

    DECLARE_MESSAGE_MAP()

private:
    BOOL createSheetWindow(CWnd* parent, DWORD style, DWORD exStyle);
    bool apply();
    bool activate(int index);
    void updateApply();
    CRect pageArea() const;

    std::vector<CPropertyPage*> m_pages;
    int m_active = -1;
    QPointer<QTabBar> m_tabs;
    CButton* m_ok = nullptr;
    CButton* m_cancel = nullptr;
    CButton* m_apply = nullptr;
    lumora::afx::DialogBaseUnits m_units;
    bool m_modal = false;
    bool m_ended = false;
    int m_result = IDCANCEL;
    QPointer<QEventLoop> m_loop;
};
