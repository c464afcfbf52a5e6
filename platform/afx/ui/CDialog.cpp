/*
 * Builds a window with its controls from a dialog template and runs it modal or modeless. DoModal
 * and CreateIndirect both go through createFromTemplate, which sends WM_INITDIALOG as its last
 * step, so OnInitDialog finds the controls made and the window still hidden. Enter, Esc, the close
 * box and modal answers are turned into WM_COMMAND messages, so they reach OnOK and OnCancel by
 * the same way as a button click. EndDialog destroys nothing: it stores the result, sets m_ended
 * and hides the window, and DoModal destroys it once the wait is over.
 */
#include "platform/afx/ui/CDialog.h"

#include "platform/afx/ui/CButton.h"
#include "platform/afx/ui/CEdit.h"
#include "platform/afx/ui/CWinApp.h"
#include "platform/afx/ui/ModalSeam.h"
#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/VirtualKeys.h"
#include "platform/afx/ui/gdi/GdiConstants.h"
#include "platform/afx/ui/internal/DialogBuilder.h"
#include "platform/afx/ui/internal/ModalRun.h"
#include "platform/afx/ui/internal/NonClientArea.h"
#include "platform/afx/ui/internal/WindowState.h"
#include "platform/user/Messaging.h"
#include "platform/user/WindowRequests.h"

#include <QApplication>

using namespace lumora::afx;

namespace {

// Check boxes and radio buttons can be CButton objects too, so the style decides; Enter on one of
// those goes to the default button instead.
bool isPushButton(CWnd* window)
{
    auto* button = dynamic_cast<CButton*>(window);
    if (!button)
        return false;
    const DWORD type = button->GetStyle() & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

} // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nIDHelp(templateId)
    , m_nIDTemplate(templateId)
    , m_pParentWnd(parent)
{ }

CDialog::~CDialog() = default;

// A template given directly wins over the id and stays in force for later runs, as nothing here
// resets it. The pointer may lead into m_indirect, so callers copy the template before running
// handlers that could replace it.
const DialogResource* CDialog::dialogTemplate() const
{
    if (m_indirect)
        return &*m_indirect;
    return findDialog(m_nIDTemplate);
}

void CDialog::InitModalIndirect(const DialogResource& dialog, CWnd* parent)
{
    m_indirect = dialog;
    if (parent)
        m_pParentWnd = parent;
}

BOOL CDialog::createFromTemplate(const DialogResource& dialog, CWnd* parent, bool asChild)
{
    const QFont font = dialogFont(dialog.fontName, dialog.pointSize);
    m_units = dialogBaseUnits(font);
    // The object can outlive its window, so a default button chosen in an earlier run is dropped.
    // OnInitDialog runs later and can set a new one.
    m_defaultId = 0;
    // The window is built hidden; the caller shows it after WM_INITDIALOG, so the controls do not
    // appear unfilled.
    DWORD style = dialog.style & ~WS_VISIBLE;
    DWORD exStyle = dialog.exStyle;
    if (asChild) {
        style &= ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_BORDER | WS_DLGFRAME
            | DS_MODALFRAME);
        style |= WS_CHILD;
    } else {
        style &= ~WS_CHILD;
        if (style & DS_MODALFRAME)
            exStyle |= WS_EX_DLGMODALFRAME;
    }
    const CRect client = dialogRectToPixels(dialog.x, dialog.y, dialog.cx, dialog.cy, m_units);
    setFont(font);
    // A background given as a system colour is its index plus one, which keeps colour 0 apart from
    // a null brush.
    LPCSTR windowClass = AfxRegisterWndClass(CS_DBLCLKS, nullptr, COLOR_BTNFACE + 1);
    if (!CreateEx(exStyle, windowClass, dialog.caption.c_str(), style, client.left, client.top,
            client.Width(), client.Height(), parent ? parent->m_hWnd : 0, nullptr))
        return FALSE;
    // The template gives the client area; the window is that plus its frame.
    if (NonClientArea* area = windowState().nonClient) {
        // A client area of 300 by 200 with margins of 4 at the left, right and bottom and 30 at
        // the top makes a window of 308 by 234.
        const QMargins margins = area->clientMargins();
        windowWidget()->resize(client.Width() + margins.left() + margins.right(),
            client.Height() + margins.top() + margins.bottom());
        reportGeometry();
    }
    // Follows the resize, since centring needs the final outer size. A template position of 0, 0
    // is taken as no position given.
    if (!asChild && ((dialog.style & DS_CENTER) || (dialog.x == 0 && dialog.y == 0)))
        CenterWindow(parent);
    buildDialogControls(this, dialog, m_units);
    // The controls must exist by now. The first tab stop travels in wParam, where HandleInitDialog
    // picks it up for the focus.
    CWnd* first = GetNextDlgTabItem(nullptr);
    SendMessage(WM_INITDIALOG, first ? first->m_hWnd : 0, 0);
    // OnInitDialog may have destroyed the window, so success is judged by the handle that is left.
    return m_hWnd != 0;
}

INT_PTR CDialog::DoModal()
{
    const DialogResource* resource = dialogTemplate();
    if (!resource)
        return -1;
    CWnd* owner = m_pParentWnd ? m_pParentWnd->GetTopLevelParent() : AfxGetMainWnd();
    if (owner && !owner->m_hWnd)
        owner = nullptr;
    // These are set before the window is made because OnInitDialog may already call EndDialog;
    // setting them later would wipe out its result. IDCANCEL stands if the wait ends without
    // EndDialog.
    m_modal = true;
    m_ended = false;
    m_result = IDCANCEL;
    const DialogResource copy = *resource;
    if (!createFromTemplate(copy, owner, false)) {
        m_modal = false;
        return -1;
    }
    // A dialog ended from OnInitDialog skips the loop and is not shown here, but its result is
    // still returned.
    if (!m_ended) {
        windowWidget()->setWindowModality(Qt::ApplicationModal);
        ShowWindow(SW_SHOW);
        ModalPrompt prompt;
        prompt.kind = ModalKind::Dialog;
        prompt.owner = owner ? owner->m_hWnd : 0;
        prompt.caption = copy.caption;
        prompt.resourceId = m_nIDTemplate;
        prompt.window = this;
        // The callbacks let the seam ask whether the dialog has ended, press a button or cancel.
        // The last argument is the real wait, which keeps its event loop in m_loop so that
        // EndDialog can stop it.
        runModalWindow(prompt,
            { [this] { return m_ended; }, [this](int answer) { pressAnswer(answer); },
                [this] { EndDialog(IDCANCEL); } },
            [this] {
                waitUntilEnded([this] { return m_ended; }, [this] { EndDialog(IDCANCEL); }, m_loop);
            });
    }
    if (m_hWnd)
        DestroyWindow();
    m_modal = false;
    return m_result;
}

// The command is sent even when the dialog has no control with this id; the handle in lParam is
// then 0.
void CDialog::pressAnswer(int answer)
{
    CWnd* button = GetDlgItem(answer);
    SendMessage(WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), button ? button->m_hWnd : 0);
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    const DialogResource* resource = dialogTemplate();
    if (!resource)
        return FALSE;
    const DialogResource copy = *resource;
    return CreateIndirect(copy, parent);
}

BOOL CDialog::CreateIndirect(const DialogResource& dialog, CWnd* parent)
{
    m_modal = false;
    m_ended = false;
    if (!createFromTemplate(dialog, parent, false))
        return FALSE;
    // Comes after WM_INITDIALOG has run, so OnInitDialog works on a hidden window here too.
    if (dialog.style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

LRESULT CDialog::HandleInitDialog(WPARAM wParam, LPARAM)
{
    const BOOL focusFirst = OnInitDialog();
    // FALSE from OnInitDialog means it has placed the focus itself. The handle is tested because
    // OnInitDialog may have destroyed the window.
    if (focusFirst && wParam && m_hWnd)
        ::SetFocus(static_cast<HWND>(wParam));
    return focusFirst;
}

void CDialog::OnOK()
{
    // A refused value keeps the dialog open, with the focus already on the control concerned.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::OnClose()
{
    // The close box is Cancel, as for every dialog.
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

// For a modeless dialog this only hides the window; DestroyWindow is still needed to end it.
void CDialog::EndDialog(int result)
{
    m_result = result;
    m_ended = true;
    if (m_hWnd)
        ShowWindow(SW_HIDE);
    // m_loop is a QPointer and turns null when its loop is deleted, so no stale loop is told to
    // quit.
    if (m_loop)
        m_loop->quit();
}

void CDialog::NextDlgCtrl() const
{
    if (CWnd* next = GetNextDlgTabItem(GetFocus(), FALSE))
        next->SetFocus();
}

void CDialog::PrevDlgCtrl() const
{
    if (CWnd* previous = GetNextDlgTabItem(GetFocus(), TRUE))
        previous->SetFocus();
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    if (!control)
        return;
    control->SetFocus();
    if (auto* edit = dynamic_cast<CEdit*>(control))
        edit->SetSel(0, -1);
}

void CDialog::SetDefID(UINT id)
{
    m_defaultId = id;
}

// An id from SetDefID comes first, then the first child styled BS_DEFPUSHBUTTON, then IDOK.
// SetDefID(0) therefore returns to the template's own default.
DWORD CDialog::GetDefID() const
{
    if (m_defaultId)
        return m_defaultId;
    for (QObject* child : children())
        if (auto* button = dynamic_cast<CButton*>(child);
            button && button->m_hWnd && (button->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return static_cast<DWORD>(button->GetDlgCtrlID());
    return IDOK;
}

// Passes a corner and a size, not two corners: 10, 20, 60, 34 goes in as x 10, y 20, width 50,
// height 14. The units are those of the last createFromTemplate, so the dialog must have been
// created first.
void CDialog::MapDialogRect(LPRECT rect) const
{
    const CRect mapped = dialogRectToPixels(
        rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, m_units);
    *rect = mapped;
}

BOOL CDialog::PreTranslateMessage(MSG* message)
{
    if (IsDialogMessage(message))
        return TRUE;
    return CWnd::PreTranslateMessage(message);
}

BOOL CDialog::IsDialogMessage(MSG* message)
{
    if (!m_hWnd || message->message != WM_KEYDOWN)
        return FALSE;
    // Keys aimed at windows outside this dialog are left to their own handling.
    CWnd* target = FromHandlePermanent(message->hwnd);
    if (!target || (target != this && !IsChild(target)))
        return FALSE;
    CWnd* focus = GetFocus();
    if (message->wParam == VK_ESCAPE) {
        CWnd* cancel = GetDlgItem(IDCANCEL);
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), cancel ? cancel->m_hWnd : 0);
        return TRUE;
    }
    if (message->wParam != VK_RETURN)
        return FALSE;
    if (focus && IsChild(focus) && isPushButton(focus)) {
        SendMessage(WM_COMMAND, MAKEWPARAM(focus->GetDlgCtrlID(), BN_CLICKED), focus->m_hWnd);
        return TRUE;
    }
    // A multi-line edit that wants Enter keeps it.
    if (auto* edit = dynamic_cast<CEdit*>(focus);
        edit && (edit->GetStyle() & ES_MULTILINE) && (edit->GetStyle() & ES_WANTRETURN))
        return FALSE;
    const int id = static_cast<int>(LOWORD(GetDefID()));
    CWnd* button = GetDlgItem(id);
    // A disabled default button still uses up Enter, so the key does not go on to the focused
    // control.
    if (button && !button->IsWindowEnabled())
        return TRUE;
    // Sent even without such a button, so Enter reaches OnOK in a dialog that has no OK button.
    SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), button ? button->m_hWnd : 0);
    return TRUE;
}
