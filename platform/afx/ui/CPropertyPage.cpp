#include "platform/afx/ui/CPropertyPage.h"

#include "platform/afx/ui/CPropertySheet.h"
#include "platform/afx/ui/Resources.h"

using namespace lumora::afx;

namespace {

// Set while a page's window is made: its first activation follows OnInitDialog, which has
// already put the members into the controls.
constexpr const char* kFreshProperty = "lumoraFreshPage";

} // namespace

CPropertyPage::CPropertyPage() = default;

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId)
    : CDialog(templateId)
{
    if (captionId)
        AfxLoadString(captionId, m_strCaption);
}

CPropertyPage::~CPropertyPage() = default;

BOOL CPropertyPage::createPage(CPropertySheet* sheet, const CRect& place)
{
    m_sheet = sheet;
    m_modified = false;
    const DialogResource* resource = dialogTemplate();
    if (!resource)
        return FALSE;
    const DialogResource copy = *resource;
    if (!createFromTemplate(copy, sheet, true))
        return FALSE;
    MoveWindow(place.left, place.top, place.Width(), place.Height(), TRUE);
    setProperty(kFreshProperty, true);
    return TRUE;
}

CString CPropertyPage::caption() const
{
    if (!m_strCaption.IsEmpty())
        return m_strCaption;
    const DialogResource* resource = dialogTemplate();
    return resource ? CString(resource->caption) : CString();
}

BOOL CPropertyPage::OnSetActive()
{
    // Coming back to a page shows the members as they are now.
    if (property(kFreshProperty).toBool())
        setProperty(kFreshProperty, false);
    else
        UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset()
{
    OnCancel();
}

BOOL CPropertyPage::OnQueryCancel()
{
    return TRUE;
}

void CPropertyPage::OnOK()
{ }

void CPropertyPage::OnCancel()
{ }

void CPropertyPage::SetModified(BOOL changed)
{
    m_modified = changed != FALSE;
    if (m_sheet)
        m_sheet->pageModified(this);
}

BOOL CPropertyPage::PreTranslateMessage(MSG* message)
{
    // The sheet answers the dialog keys (Enter is its OK, Esc its Cancel).
    return CWnd::PreTranslateMessage(message);
}
