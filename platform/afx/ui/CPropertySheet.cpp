/*
 * Runs a set of pages as one tabbed window with OK, Cancel and Apply, either modally (DoModal) or
 * not (Create). Both build the window in createSheetWindow and then call activate, which makes a
 * page's window the first time it is shown and swaps it with the page before. m_active is the
 * index of the page on show, -1 for none, and the tab bar is kept in step with it. OK and Apply
 * both go through apply, and EndDialog records the result and ends the wait. The sheet does not
 * own its pages; it only clears their pointers back to it.
 */
#include "platform/afx/ui/CPropertySheet.h"

#include "platform/afx/ui/CButton.h"
#include "platform/afx/ui/CPropertyPage.h"
#include "platform/afx/ui/CWinApp.h"
#include "platform/afx/ui/FrameworkIds.h"
#include "platform/afx/ui/ModalSeam.h"
#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/VirtualKeys.h"
#include "platform/afx/ui/gdi/GdiConstants.h"
#include "platform/afx/ui/internal/ControlSupport.h"
#include "platform/afx/ui/internal/ModalRun.h"
#include "platform/afx/ui/internal/NonClientArea.h"
#include "platform/afx/ui/internal/WindowState.h"

#include <QTabBar>

#include <algorithm>

using namespace lumora::afx;

namespace {

// Layout in dialog units, as the system's sheets are laid out.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;

} // namespace

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_COMMAND(ID_APPLY_NOW, OnApplyNow)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet() = default;

CPropertySheet::CPropertySheet(LPCSTR caption, CWnd* parent, UINT selectPage)
    : m_strCaption(caption)
    , m_pParentWnd(parent)
    , m_nStartPage(selectPage)
{ }

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
    : m_pParentWnd(parent)
    , m_nStartPage(selectPage)
{
    AfxLoadString(captionId, m_strCaption);
}

// A page may outlive the sheet, and its SetModified calls through m_sheet, so the pointer must not
// be left behind.
CPropertySheet::~CPropertySheet()
{
    for (CPropertyPage* page : m_pages)
        page->m_sheet = nullptr;
}

// Null and a page already in the list are ignored, so each page has one index. On a sheet that is
// already built the tab is added at the end too, which keeps tab indexes equal to page indexes.
void CPropertySheet::AddPage(CPropertyPage* page)
{
    if (!page || std::find(m_pages.begin(), m_pages.end(), page) != m_pages.end())
        return;
    m_pages.push_back(page);
    if (m_tabs)
        m_tabs->addTab(qtext(page->caption().GetString()));
}

// A page that is not in the list gives index -1, which the other overload ignores.
void CPropertySheet::RemovePage(CPropertyPage* page)
{
    RemovePage(GetPageIndex(page));
}

void CPropertySheet::RemovePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return;
    CPropertyPage* page = m_pages[static_cast<size_t>(index)];
    if (page->m_hWnd)
        page->DestroyWindow();
    page->m_sheet = nullptr;
    m_pages.erase(m_pages.begin() + index);
    if (m_tabs) {
        // Removing the current tab makes QTabBar choose another and signal it. The signal is
        // blocked because m_active still holds the old numbering here, and the handler would
        // activate a page from it.
        const QSignalBlocker quiet(m_tabs.data());
        m_tabs->removeTab(index);
    }
    // With three pages and the last active (2), removing the first makes it 1. Removing the active
    // page itself leaves none active until activate is called again.
    if (m_active == index)
        m_active = -1;
    else if (m_active > index)
        --m_active;
}

int CPropertySheet::GetPageCount() const
{
    return static_cast<int>(m_pages.size());
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* page) const
{
    auto found = std::find(m_pages.begin(), m_pages.end(), page);
    return found == m_pages.end() ? -1 : static_cast<int>(found - m_pages.begin());
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(m_active);
}

int CPropertySheet::GetActiveIndex() const
{
    return m_active;
}

// Before the window exists the index is only remembered as the start page. An unknown page (-1)
// becomes 0 here, and an index past the end is caught when the sheet opens.
BOOL CPropertySheet::SetActivePage(int index)
{
    if (!m_hWnd) {
        m_nStartPage = static_cast<UINT>(std::max(0, index));
        return TRUE;
    }
    return activate(index) ? TRUE : FALSE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page)
{
    return SetActivePage(GetPageIndex(page));
}

void CPropertySheet::SetTitle(LPCSTR title, UINT)
{
    m_strCaption = title;
    if (m_hWnd)
        SetWindowText(title);
}

// Each template is measured in the units of its own font, and width and height are maximized
// separately: pages of 200 x 100 and 150 x 180 pixels need 200 x 180. m_units must be set before
// this is called, and the tabs added, since their height moves the area down.
CRect CPropertySheet::pageArea() const
{
    QSize largest(0, 0);
    for (CPropertyPage* page : m_pages) {
        const DialogResource* resource = findDialog(page->m_nIDTemplate);
        if (!resource)
            continue;
        const DialogBaseUnits units
            = dialogBaseUnits(dialogFont(resource->fontName, resource->pointSize));
        largest = largest.expandedTo(QSize(
            dialogUnitsToPixelsX(resource->cx, units), dialogUnitsToPixelsY(resource->cy, units)));
    }
    const int margin = dialogUnitsToPixelsX(kMargin, m_units);
    const int tabHeight = m_tabs ? m_tabs->sizeHint().height() : 0;
    return CRect(margin, margin + tabHeight, margin + largest.width(),
        margin + tabHeight + largest.height());
}

BOOL CPropertySheet::createSheetWindow(CWnd* parent, DWORD style, DWORD exStyle)
{
    // The first page's template decides the font, and so the dialog units, of the sheet's own
    // margins and buttons.
    const DialogResource* first
        = m_pages.empty() ? nullptr : findDialog(m_pages.front()->m_nIDTemplate);
    const QFont font
        = first ? dialogFont(first->fontName, first->pointSize) : dialogFont("MS Sans Serif", 8);
    m_units = dialogBaseUnits(font);
    if (style == static_cast<DWORD>(-1))
        style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    setFont(font);
    LPCSTR windowClass = AfxRegisterWndClass(CS_DBLCLKS, nullptr, COLOR_BTNFACE + 1);
    // The window starts hidden at a provisional 100 x 100, because its real size depends on the
    // tabs made below. The callers show it once a page is active.
    if (!CreateEx(exStyle | WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, windowClass,
            m_strCaption.GetString(), style & ~WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, 100, 100,
            parent ? parent->m_hWnd : 0, nullptr))
        return FALSE;
    m_tabs = new QTabBar(this);
    m_tabs->setDrawBase(true);
    m_tabs->setFocusPolicy(Qt::StrongFocus);
    for (CPropertyPage* page : m_pages)
        m_tabs->addTab(qtext(page->caption().GetString()));
    // Connected only after the tabs are added, as QTabBar signals a change when it gets its first
    // tab, before the layout is ready. When activate refuses, the tab is put back with signals
    // blocked, so that the handler does not run again.
    QObject::connect(m_tabs.data(), &QTabBar::currentChanged, this, [this](int index) {
        if (index != m_active && !activate(index)) {
            const QSignalBlocker quiet(m_tabs.data());
            m_tabs->setCurrentIndex(m_active);
        }
    });
    const CRect area = pageArea();
    const int margin = dialogUnitsToPixelsX(kMargin, m_units);
    const int buttonWidth = dialogUnitsToPixelsX(kButtonWidth, m_units);
    const int buttonHeight = dialogUnitsToPixelsY(kButtonHeight, m_units);
    const int gap = dialogUnitsToPixelsX(kButtonGap, m_units);
    // Wide enough for the pages or for the three buttons, whichever needs more: with buttons of
    // 75, gaps of 6 and margins of 10 pixels, the row needs 225 + 12 + 20 = 257.
    const int clientWidth = std::max(area.right + margin, 3 * buttonWidth + 2 * gap + 2 * margin);
    const int clientHeight = area.bottom + margin + buttonHeight + margin;
    m_tabs->setGeometry(margin, margin, area.Width(), m_tabs->sizeHint().height());
    m_tabs->show();
    const int buttonTop = area.bottom + margin;
    int right = clientWidth - margin;
    // Buttons are placed from the right edge leftwards, each call moving `right`, so the order of
    // the calls is the order on screen. In a client width of 300 with the sizes above, Apply takes
    // 215 to 290, Cancel 134 to 209 and OK 53 to 128.
    auto makeButton = [&](LPCSTR text, UINT id, DWORD extra) {
        auto* button = new CButton;
        button->windowState().frameworkControl = true;
        const CRect place(right - buttonWidth, buttonTop, right, buttonTop + buttonHeight);
        right -= buttonWidth + gap;
        button->Create(text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | extra, place, this, id);
        return button;
    };
    m_apply = makeButton("&Apply", ID_APPLY_NOW, BS_PUSHBUTTON | WS_DISABLED);
    m_cancel = makeButton("Cancel", IDCANCEL, BS_PUSHBUTTON);
    m_ok = makeButton("OK", IDOK, BS_DEFPUSHBUTTON);
    QMargins frame;
    // The widget's size includes the margins of the non-client area, so they are added to leave
    // the client area at the size worked out above.
    if (NonClientArea* nonClient = windowState().nonClient)
        frame = nonClient->clientMargins();
    windowWidget()->resize(
        clientWidth + frame.left() + frame.right(), clientHeight + frame.top() + frame.bottom());
    reportGeometry();
    CenterWindow(parent);
    return TRUE;
}

// Every step that can fail comes before the old page is hidden, so a refusal leaves that page on
// show and m_active unchanged. Activating the page already on show succeeds without asking it
// anything.
bool CPropertySheet::activate(int index)
{
    CPropertyPage* next = GetPage(index);
    if (!next || !m_hWnd)
        return false;
    if (index == m_active)
        return true;
    // The page being left may refuse (its data does not read).
    if (CPropertyPage* current = GetActivePage();
        current && current->m_hWnd && !current->OnKillActive())
        return false;
    if (!next->m_hWnd && !next->createPage(this, pageArea()))
        return false;
    if (!next->OnSetActive())
        return false;
    if (CPropertyPage* current = GetActivePage(); current && current->m_hWnd)
        current->ShowWindow(SW_HIDE);
    // m_active is set before the tab bar moves, so the two agree by the time the tab handler could
    // compare them.
    m_active = index;
    next->ShowWindow(SW_SHOW);
    if (m_tabs && m_tabs->currentIndex() != index) {
        const QSignalBlocker quiet(m_tabs.data());
        m_tabs->setCurrentIndex(index);
    }
    updateApply();
    return true;
}

// Only the active page needs OnKillActive here, since a page left earlier was read back when
// activate left it. Pages never shown have no window and are skipped.
bool CPropertySheet::apply()
{
    CPropertyPage* current = GetActivePage();
    if (current && current->m_hWnd && !current->OnKillActive())
        return false;
    for (int index = 0; index < GetPageCount(); ++index) {
        CPropertyPage* page = m_pages[static_cast<size_t>(index)];
        if (!page->m_hWnd)
            continue;
        if (!page->OnApply()) {
            // The page that refused is brought forward so that the user sees it. Pages before it
            // in the list have already run OnApply by then.
            activate(index);
            return false;
        }
    }
    // The marks are cleared only when every page has accepted, so after a refusal Apply stays
    // enabled for the changes still marked.
    for (CPropertyPage* page : m_pages)
        page->m_modified = false;
    updateApply();
    return true;
}

void CPropertySheet::pageModified(CPropertyPage*)
{
    updateApply();
}

bool CPropertySheet::applyEnabled() const
{
    return m_apply && m_apply->m_hWnd && m_apply->IsWindowEnabled();
}

void CPropertySheet::updateApply()
{
    if (!m_apply || !m_apply->m_hWnd)
        return;
    const bool modified = std::any_of(m_pages.begin(), m_pages.end(),
        [](CPropertyPage* page) { return page->m_hWnd && page->m_modified; });
    m_apply->EnableWindow(modified ? TRUE : FALSE);
}

void CPropertySheet::OnOK()
{
    if (apply())
        EndDialog(IDOK);
}

// The command can also come from PressButton, which does not look at the button's state, so it is
// checked here.
void CPropertySheet::OnApplyNow()
{
    if (applyEnabled())
        apply();
}

// All pages are asked before any is reset: if one refuses, the sheet stays open and no page has
// lost its edits.
void CPropertySheet::OnCancel()
{
    for (CPropertyPage* page : m_pages)
        if (page->m_hWnd && !page->OnQueryCancel())
            return;
    for (CPropertyPage* page : m_pages)
        if (page->m_hWnd)
            page->OnReset();
    EndDialog(IDCANCEL);
}

void CPropertySheet::OnClose()
{
    OnCancel();
}

// The window is only hidden here, as this can run inside a handler of the sheet or its buttons;
// DoModal destroys it after the wait. m_ended is what the wait tests, and quitting m_loop, when
// there is one, lets the wait return.
void CPropertySheet::EndDialog(int result)
{
    m_result = result;
    m_ended = true;
    if (m_hWnd)
        ShowWindow(SW_HIDE);
    if (m_loop)
        m_loop->quit();
}

// Sends the same command as a click, so the message map handles both alike. TRUE means that the
// button is known, not that the pages accepted.
BOOL CPropertySheet::PressButton(int button)
{
    switch (button) {
    case PSBTN_OK:
        SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), m_ok ? m_ok->m_hWnd : 0);
        return TRUE;
    case PSBTN_CANCEL:
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), m_cancel ? m_cancel->m_hWnd : 0);
        return TRUE;
    case PSBTN_APPLYNOW:
        SendMessage(
            WM_COMMAND, MAKEWPARAM(ID_APPLY_NOW, BN_CLICKED), m_apply ? m_apply->m_hWnd : 0);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CPropertySheet::DoModal()
{
    CWnd* owner = m_pParentWnd ? m_pParentWnd->GetTopLevelParent() : nullptr;
    if (owner && !owner->m_hWnd)
        owner = nullptr;
    m_modal = true;
    m_ended = false;
    // Cancel is the result unless EndDialog records another.
    m_result = IDCANCEL;
    m_active = -1;
    for (CPropertyPage* page : m_pages)
        page->m_modified = false;
    if (m_pages.empty() || !createSheetWindow(owner, static_cast<DWORD>(-1), 0)) {
        m_modal = false;
        return -1;
    }
    // A start page past the end falls back to the first. If the chosen page refuses to show, the
    // first is tried as well.
    const int start = m_nStartPage < m_pages.size() ? static_cast<int>(m_nStartPage) : 0;
    if (!activate(start))
        activate(0);
    windowWidget()->setWindowModality(Qt::ApplicationModal);
    ShowWindow(SW_SHOW);
    ModalPrompt prompt;
    prompt.kind = ModalKind::PropertySheet;
    prompt.owner = owner ? owner->m_hWnd : 0;
    prompt.caption = m_strCaption.str();
    prompt.window = this;
    // The answer callback turns a button id into the WM_COMMAND of that button, so an answered
    // prompt runs the same handlers as a user's click. The last argument is the real wait, which
    // runs until EndDialog sets m_ended.
    runModalWindow(prompt,
        { [this] { return m_ended; },
            [this](int answer) {
                CWnd* button = GetDlgItem(answer);
                SendMessage(
                    WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), button ? button->m_hWnd : 0);
            },
            [this] { EndDialog(IDCANCEL); } },
        [this] {
            waitUntilEnded([this] { return m_ended; }, [this] { EndDialog(IDCANCEL); }, m_loop);
        });
    if (m_hWnd)
        DestroyWindow();
    // The page objects stay in the list, so the sheet can be run again; the next run makes their
    // windows anew.
    for (CPropertyPage* page : m_pages)
        page->m_sheet = nullptr;
    m_active = -1;
    m_modal = false;
    return m_result;
}

// Unlike DoModal this returns as soon as the sheet is shown, with the pages and the window still
// in place.
BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle)
{
    m_modal = false;
    m_ended = false;
    m_pParentWnd = parent;
    if (m_pages.empty() || !createSheetWindow(parent, style, exStyle))
        return FALSE;
    const int start = m_nStartPage < m_pages.size() ? static_cast<int>(m_nStartPage) : 0;
    if (!activate(start))
        activate(0);
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CPropertySheet::PreTranslateMessage(MSG* message)
{
    if (!m_hWnd || message->message != WM_KEYDOWN)
        return CWnd::PreTranslateMessage(message);
    CWnd* target = FromHandlePermanent(message->hwnd);
    // Keys meant for windows outside the sheet are left alone.
    if (!target || (target != this && !IsChild(target)))
        return CWnd::PreTranslateMessage(message);
    if (message->wParam == VK_ESCAPE) {
        PressButton(PSBTN_CANCEL);
        return TRUE;
    }
    if (message->wParam == VK_RETURN) {
        CWnd* focus = GetFocus();
        auto* button = dynamic_cast<CButton*>(focus);
        // The button types up to BS_DEFPUSHBUTTON are the plain push buttons, so Enter on a
        // focused Cancel clicks Cancel. On a check box, a radio button or another control it means
        // OK.
        if (button && IsChild(button) && (button->GetStyle() & BS_TYPEMASK) <= BS_DEFPUSHBUTTON) {
            button->Click();
            return TRUE;
        }
        PressButton(PSBTN_OK);
        return TRUE;
    }
    return CWnd::PreTranslateMessage(message);
}
