#pragma once

// A page of a property sheet: a dialog template shown as a child of the sheet under its
// tab. The page object lives as long as its owner wants; its window exists only while the
// sheet runs, made the first time the page is shown. Only pages shown since the sheet
// opened take part in Apply, OK and Cancel.
//
// Steps, each with a default a page may override:
//   OnSetActive   the page is about to show (its window exists; first time after
//                 OnInitDialog); FALSE keeps the earlier page.
//   OnKillActive  the page is about to be left (another tab, Apply, OK): the controls are
//                 read back (UpdateData(TRUE)); FALSE keeps the user on the page.
//   OnApply       Apply or OK: calls OnOK; FALSE keeps the sheet open on this page.
//   OnReset       Cancel: calls OnCancel.
// SetModified marks the page changed, which enables the sheet's Apply button until the
// changes are applied.

#include "platform/afx/ui/CDialog.h"

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
    CPropertyPage();
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);
    ~CPropertyPage() override;

    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset();
    virtual BOOL OnQueryCancel();
    void OnOK() override;
    void OnCancel() override;

    void SetModified(BOOL changed = TRUE);
    bool isModified() const { return m_modified; }
    // The caption of its tab: the caption given, else the template's.
    CString caption() const;

    BOOL PreTranslateMessage(MSG* message) override;

    CString m_strCaption;

private:
    friend class CPropertySheet;
    BOOL createPage(CPropertySheet* sheet, const CRect& place);

    CPropertySheet* m_sheet = nullptr;
    bool m_modified = false;
};
