/*
 * Carries a command's state from update handlers to a menu item, or into plain fields in
 * CCmdUIState. DoUpdate passes this object to the target's OnCmdMsg as `extra`, and the handler
 * calls the setters on it. Both Enable versions set m_bEnableChanged, which tells DoUpdate whether
 * the default still has to be worked out.
 */
#include "platform/afx/ui/CCmdUI.h"

#include "platform/afx/ui/CCmdTarget.h"
#include "platform/afx/ui/CMenu.h"

#include <QAction>
#include <QMenu>

void CCmdUI::Enable(BOOL on)
{
    if (m_pMenu)
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check)
{
    if (m_pMenu)
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
}

void CCmdUI::SetRadio(BOOL on)
{
    SetCheck(on ? 1 : 0);
}

void CCmdUI::SetText(LPCSTR text)
{
    QMenu* menu = m_pMenu ? m_pMenu->qmenu() : nullptr;
    // A position past the end is ignored.
    if (!menu || m_nIndex >= static_cast<UINT>(menu->actions().size()))
        return;
    QAction* item = menu->actions()[static_cast<int>(m_nIndex)];
    if (!item->isSeparator() && !item->menu())
        item->setText(QString::fromUtf8(text ? text : ""));
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (!target)
        return FALSE;
    m_bEnableChanged = FALSE;
    const BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // No update handler: the item is usable exactly when someone runs its command.
    if (!handled && disableIfNoHandler && !m_bEnableChanged) {
        // Passing `info` makes this a lookup, so the command does not run. A handler that called
        // Enable but let routing continue never gets here, and its choice stands.
        AFX_CMDHANDLERINFO info;
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}

void CCmdUIState::Enable(BOOL on)
{
    enabled = on != FALSE;
    m_bEnableChanged = TRUE;
}

void CCmdUIState::SetCheck(int check)
{
    checked = check;
}

void CCmdUIState::SetRadio(BOOL on)
{
    checked = on ? 1 : 0;
}

void CCmdUIState::SetText(LPCSTR newText)
{
    textSet = true;
    text = newText ? newText : "";
}
