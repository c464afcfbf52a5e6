#include "viewer/app/CCompactProcessDlg.h"

#include "platform/afx/ui/ControlStyles.h"
#include "platform/afx/ui/MessagePump.h"
#include "platform/user/MessageLoop.h"
#include "viewer/app/ViewerIds.h"
#include "viewer/app/WindowCaptures.h"

CCompactProcessDlg::CCompactProcessDlg()
    : CDialog(IDD_COMPACT_PROCESS, nullptr)
{ }

CCompactProcessDlg::~CCompactProcessDlg()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CCompactProcessDlg::Create()
{
    return CDialog::Create(IDD_COMPACT_PROCESS, nullptr);
}

BOOL CCompactProcessDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        GotoDlgCtrl(cancel);
    // The focus is set here, not by the framework.
    return FALSE;
}

// The button, Esc and the close box all end up here.
void CCompactProcessDlg::OnCancel()
{
    if (m_cancelDisabled)
        return;
    m_cancelRequested = 1;
    ShowWindow(SW_HIDE);
}

// The bar is reached by its messages, as any control of a template.
LRESULT CCompactProcessDlg::sendToBar(UINT message, WPARAM wParam, LPARAM lParam) const
{
    CWnd* bar = GetDlgItem(IDC_COMPACT_PROGRESS);
    return bar ? bar->SendMessage(message, wParam, lParam) : 0;
}

void CCompactProcessDlg::setCaption(const CString& caption)
{
    SetWindowText(caption);
}

void CCompactProcessDlg::setRange(int lower, int upper)
{
    sendToBar(PBM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}

void CCompactProcessDlg::setStep(int step)
{
    sendToBar(PBM_SETSTEP, static_cast<WPARAM>(step), 0);
}

int CCompactProcessDlg::stepIt()
{
    sendToBar(PBM_STEPIT, 0, 0);
    return position();
}

int CCompactProcessDlg::position() const
{
    return static_cast<int>(sendToBar(PBM_GETPOS, 0, 0));
}

void CCompactProcessDlg::setPosition(int position)
{
    sendToBar(PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void CCompactProcessDlg::show()
{
    ShowWindow(SW_SHOW);
    UpdateWindow();
}

// The picture is taken as the run ends, when it shows what the run set up.
void CCompactProcessDlg::hide()
{
    if (IsWindowVisible()) {
        CString caption;
        GetWindowText(caption);
        CaptureWindowNow(this, CaptureNameOf(caption).c_str());
    }
    ShowWindow(SW_HIDE);
}

void CCompactProcessDlg::disableCancel()
{
    m_cancelDisabled = 1;
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->EnableWindow(FALSE);
}

// The dialog keys (Esc) pass the dialog first, as in any modeless dialog.
void CCompactProcessDlg::pumpMessages()
{
    MSG message {};
    while (!m_cancelRequested && PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (!lumora::afx::preTranslateMessage(message)) {
            TranslateMessage(&message);
            DispatchMessage(&message);
        }
    }
}
