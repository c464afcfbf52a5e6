#pragma once

// Menus: a menu bar, a pop-up, or a window's system menu, as a list of items. An item is
// a command (text and command id), a separator, or a pop-up (a submenu). Positions count
// every item from 0; by command (MF_BYCOMMAND) looks through submenus as well.
//
// Model: a menu is a QMenu (HMENU names it); its items are QActions whose data is the
// command id. A frame shows its menu in a menu bar; choosing an item posts WM_COMMAND to
// the window that owns the menu. When a pop-up opens, its owner first receives
// WM_INITMENUPOPUP, where frames run the update handlers of its items (CCmdUI), so every
// item shows the enabled and checked state of the moment.
//
// TrackPopupMenu shows a pop-up and waits for a choice: it goes through the modal seam
// (ModalSeam.h), so a test answers it with a command id.
//
// Ownership: CreateMenu, CreatePopupMenu and LoadMenu make a menu this object owns and
// destroys; Attach takes one over; FromHandle gives a temporary wrapper that owns nothing.
// A submenu belongs to the menu it was added to.

#include "platform/afx/core/CString.h"
#include "platform/afx/ui/CObject.h"
#include "platform/afx/ui/CRect.h"
#include "platform/afx/ui/WindowStructs.h"

class QMenu;
class QImage;
class CWnd;

// Item flags.
constexpr UINT MF_INSERT = 0x0000;
constexpr UINT MF_CHANGE = 0x0080;
constexpr UINT MF_APPEND = 0x0100;
constexpr UINT MF_DELETE = 0x0200;
constexpr UINT MF_REMOVE = 0x1000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_DEFAULT = 0x1000;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MFS_GRAYED = 0x0003;
constexpr UINT MFS_CHECKED = MF_CHECKED;
constexpr UINT MFS_DEFAULT = MF_DEFAULT;
constexpr UINT GMDI_USEDISABLED = 0x0001;
constexpr UINT GMDI_GOINTOPOPUPS = 0x0002;

// TrackPopupMenu flags.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

class CMenu : public CObject {
public:
    CMenu();
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }

    // A temporary wrapper (owning nothing) for any menu; null for null.
    static CMenu* FromHandle(HMENU menu);

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    // From the menu resource `id`; FALSE when there is none.
    BOOL LoadMenu(UINT id);
    BOOL Attach(HMENU menu);
    HMENU Detach();
    BOOL DestroyMenu();

    UINT GetMenuItemCount() const;
    // The command id at a position: 0 for a separator, (UINT)-1 for a pop-up or no item.
    UINT GetMenuItemID(int position) const;
    // MF_ flags of an item (checked, grayed, separator, pop-up), or (UINT)-1 for none.
    UINT GetMenuState(UINT item, UINT flags) const;
    int GetMenuString(UINT item, CString& text, UINT flags) const;
    int GetMenuString(UINT item, LPSTR text, int maximum, UINT flags) const;
    CMenu* GetSubMenu(int position) const;

    // `idOrPopup` is the command id, or for MF_POPUP the HMENU of the submenu.
    BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, LPCSTR text = nullptr);
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, LPCSTR text = nullptr);
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, LPCSTR text = nullptr);
    // RemoveMenu keeps a removed submenu alive; DeleteMenu destroys it.
    BOOL RemoveMenu(UINT position, UINT flags);
    BOOL DeleteMenu(UINT position, UINT flags);

    // The previous state (MF_CHECKED / MF_UNCHECKED, MF_ENABLED / MF_GRAYED), or
    // (UINT)-1 when there is no such item.
    UINT CheckMenuItem(UINT item, UINT check);
    UINT EnableMenuItem(UINT item, UINT enable);
    BOOL CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags);
    BOOL SetDefaultItem(UINT item, BOOL byPosition = FALSE);
    UINT GetDefaultItem(UINT flags, BOOL byPosition = FALSE) const;

    // Shows the pop-up at screen point (x, y) and waits for a choice. Without
    // TPM_RETURNCMD the chosen command is posted to `owner` as WM_COMMAND and the result is
    // non-zero; with it the result is the chosen id, 0 for none.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);

    // Pictures of a command item: `normal`, and `highlighted` while the item is under the
    // mouse (null images leave a slot empty). FALSE when the menu has no such command.
    BOOL SetItemImages(UINT id, const QImage& normal, const QImage& highlighted);

    QMenu* qmenu() const;

private:
    bool m_owned = false;
    bool m_temporary = false;
};

// The menu behind a handle; null for null.
QMenu* qmenuOf(HMENU menu);
HMENU menuHandleOf(QMenu* menu);

BOOL DestroyMenu(HMENU menu);
HMENU LoadMenu(HINSTANCE instance, UINT id);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, LPCRECT rect);
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
HMENU GetSubMenu(HMENU menu, int position);

namespace lumora::afx {

// The window that receives the commands and WM_INITMENUPOPUP of a menu (its frame, or
// the owner of a tracked pop-up); set when a window shows the menu.
void setMenuOwner(QMenu* menu, HWND owner);
HWND menuOwner(QMenu* menu);
// Runs WM_INITMENUPOPUP for `menu` at its owner, as when it opens.
void initMenuPopup(QMenu* menu, UINT index, bool systemMenu);
// Shows `menu` at screen point (x, y) for `owner` through the modal seam and returns the
// chosen enabled command, 0 for none. Nothing is sent for the choice.
UINT trackMenu(QMenu* menu, UINT flags, int x, int y, HWND owner, bool systemMenu);

} // namespace lumora::afx
