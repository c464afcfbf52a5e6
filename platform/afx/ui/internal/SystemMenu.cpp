/*
 * Builds the standard menu and runs it for a top-level window. Item states are worked out afresh
 * from style and window state at each showing, and the choice is posted as WM_SYSCOMMAND, not
 * carried out here.
 */
#include "platform/afx/ui/internal/SystemMenu.h"

#include "platform/afx/ui/CMenu.h"
#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/WindowMessages.h"

namespace lumora::afx {

std::unique_ptr<CMenu> makeSystemMenu()
{
    auto menu = std::make_unique<CMenu>();
    menu->CreatePopupMenu();
    menu->AppendMenu(MF_STRING, SC_RESTORE, "&Restore");
    menu->AppendMenu(MF_STRING, SC_MOVE, "&Move");
    menu->AppendMenu(MF_STRING, SC_SIZE, "&Size");
    menu->AppendMenu(MF_STRING, SC_MINIMIZE, "Mi&nimize");
    menu->AppendMenu(MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    return menu;
}

void showSystemMenu(CWnd* window)
{
    CWnd* top = window->GetTopLevelParent();
    if (!top || !top->m_hWnd)
        return;
    CMenu* menu = top->GetSystemMenu(FALSE);
    const DWORD style = top->GetStyle();
    const bool minimized = top->IsIconic();
    const bool maximized = top->IsZoomed();
    auto enable = [menu](UINT id, bool on) {
        menu->EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    // A maximized window can be restored but not moved or sized; a minimized one can still be
    // moved.
    enable(SC_RESTORE, minimized || maximized);
    enable(SC_MOVE, !maximized);
    enable(SC_SIZE, (style & WS_THICKFRAME) && !minimized && !maximized);
    enable(SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !minimized);
    enable(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !maximized);
    CRect place;
    top->GetWindowRect(&place);
    const UINT choice
        = trackMenu(menu->qmenu(), TPM_RETURNCMD, place.left, place.top, top->m_hWnd, true);
    // Zero means nothing was chosen. Posting lets this function return before the command, which
    // may close the window, is handled.
    if (choice != 0)
        top->PostMessage(WM_SYSCOMMAND, choice, 0);
}

} // namespace lumora::afx
