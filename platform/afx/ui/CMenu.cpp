/*
 * Provides Windows-style menus on top of QMenu. A menu handle is the address of a QMenu made by
 * newMenu, and a set of live menus tells valid handles from stale ones before they are used. Items
 * are QActions with the command id in their data; findItem locates them by position or by id, and
 * the CMenu methods work on what it returns. Menus with an owner window turn Qt's signals into
 * window messages for it, while trackMenu runs a pop-up and hands the choice back to its caller.
 * CMenu objects either own their menu and delete it, or are temporary wrappers that disappear with
 * it.
 */
#include "platform/afx/ui/CMenu.h"

#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/ModalSeam.h"
#include "platform/afx/ui/Resources.h"
#include "platform/user/Messaging.h"
#include "platform/user/WindowQueries.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace lumora::afx {

namespace {

// Error answer of the query methods; SetDefaultItem also takes it as the request to have no
// default item.
constexpr UINT kNoItem = static_cast<UINT>(-1);
// The owner and the hooked mark are kept as dynamic properties on the QMenu itself, so they live
// as long as the menu does, whatever CMenu objects come and go.
constexpr const char* kOwnerProperty = "lumoraMenuOwner";
constexpr const char* kHookedProperty = "lumoraMenuHooked";
constexpr UINT kIdleMessageId = 0xE001; // AFX_IDS_IDLEMESSAGE
constexpr UINT kSetMessageString = 0x0362; // WM_SETMESSAGESTRING

// While a pop-up is tracked, its choice is returned, not posted by the menu itself.
thread_local int trackingDepth = 0;

// Addresses of the menus made by newMenu that still exist. Looking a handle up here needs no
// access to the memory it points to.
std::set<QMenu*>& liveMenus()
{
    static std::set<QMenu*> menus;
    return menus;
}

// Holds at most one wrapper per menu, so repeated FromHandle calls return the same pointer until
// the menu is destroyed.
std::map<QMenu*, std::unique_ptr<CMenu>>& temporaryWrappers()
{
    static std::map<QMenu*, std::unique_ptr<CMenu>> wrappers;
    return wrappers;
}

// Menus must be made here to be usable as handles, because qmenuOf rejects any QMenu missing from
// the live set.
QMenu* newMenu(QWidget* parent = nullptr)
{
    auto* menu = new QMenu(parent);
    liveMenus().insert(menu);
    // Also runs when Qt deletes a submenu along with its parent. The QMenu part is already gone at
    // this point, so the address serves only as a key.
    QObject::connect(menu, &QObject::destroyed, [menu]() {
        liveMenus().erase(menu);
        auto& wrappers = temporaryWrappers();
        if (auto found = wrappers.find(menu); found != wrappers.end()) {
            // Detaching clears ownership, so the wrapper's destructor does not try to destroy the
            // menu a second time.
            found->second->Detach();
            wrappers.erase(found);
        }
    });
    return menu;
}

// Result of a search. `menu` is the menu that directly holds the action, possibly a submenu of the
// one searched, and `position` counts within it.
struct ItemRef {
    QMenu* menu = nullptr;
    QAction* action = nullptr;
    int position = 0;
};

UINT commandOf(const QAction* action)
{
    return action->data().toUInt();
}

bool isCommand(const QAction* action)
{
    return !action->isSeparator() && !action->menu();
}

// Goes depth first in item order, entering a submenu when it reaches it. If an id occurs twice,
// the first one on this path wins.
std::optional<ItemRef> findByCommand(QMenu* menu, UINT id)
{
    const QList<QAction*> actions = menu->actions();
    for (int position = 0; position < actions.size(); ++position) {
        QAction* action = actions[position];
        if (isCommand(action) && commandOf(action) == id)
            return ItemRef { menu, action, position };
        if (QMenu* sub = action->menu())
            if (auto found = findByCommand(sub, id))
                return found;
    }
    return std::nullopt;
}

// Without MF_BYPOSITION the item is taken as a command id and submenus are searched too. Positions
// refer to this menu alone and count separators and submenus; a position of -1 becomes a huge
// unsigned number and is not found.
std::optional<ItemRef> findItem(QMenu* menu, UINT item, UINT flags)
{
    if (!menu)
        return std::nullopt;
    if (flags & MF_BYPOSITION) {
        const QList<QAction*> actions = menu->actions();
        if (item >= static_cast<UINT>(actions.size()))
            return std::nullopt;
        return ItemRef { menu, actions[static_cast<int>(item)], static_cast<int>(item) };
    }
    return findByCommand(menu, item);
}

// Builds an item but does not insert it; the caller does that. For a pop-up, idOrPopup is a menu
// handle, and null is returned if it is not a live menu. The window flags are passed along with
// the new parent, since Qt would otherwise turn the submenu into an embedded child widget.
QAction* makeItem(QMenu* owner, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    const QString label = QString::fromUtf8(text ? text : "");
    QAction* action = nullptr;
    // A separator ignores id, text and the other flags.
    if (flags & MF_SEPARATOR) {
        action = new QAction(owner);
        action->setSeparator(true);
        return action;
    }
    if (flags & MF_POPUP) {
        QMenu* sub = qmenuOf(reinterpret_cast<HMENU>(idOrPopup));
        if (!sub)
            return nullptr;
        // The submenu belongs to its menu from now on.
        sub->setParent(owner, sub->windowFlags());
        sub->setTitle(label);
        // This action belongs to the submenu and dies with it, so it must not be deleted on its
        // own.
        action = sub->menuAction();
    } else {
        action = new QAction(label, owner);
        action->setData(static_cast<UINT>(idOrPopup));
    }
    action->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
    // The order matters: an action has to be checkable before a check mark can take effect.
    action->setCheckable((flags & MF_CHECKED) != 0);
    action->setChecked((flags & MF_CHECKED) != 0);
    if (flags & MF_DEFAULT)
        owner->setDefaultAction(action);
    return action;
}

// Plain items are deleted in both cases; `destroy` decides only about a submenu. When kept, the
// submenu loses its parent and its handle stays valid, so someone has to destroy it later.
void removeItem(const ItemRef& ref, bool destroy)
{
    ref.menu->removeAction(ref.action);
    if (QMenu* sub = ref.action->menu()) {
        if (destroy)
            delete sub;
        else
            sub->setParent(nullptr, sub->windowFlags());
    } else {
        delete ref.action;
    }
}

void buildFromResource(QMenu* menu, const MenuResource& items)
{
    for (const MenuItemResource& item : items) {
        if (item.flags & MF_POPUP) {
            // Created without a parent and filled first; makeItem then finds it through its handle
            // and gives it to `menu`.
            QMenu* sub = newMenu();
            buildFromResource(sub, item.items);
            menu->addAction(makeItem(menu, item.flags,
                reinterpret_cast<UINT_PTR>(menuHandleOf(sub)), item.text.c_str()));
        } else {
            menu->addAction(makeItem(menu, item.flags, item.id, item.text.c_str()));
        }
    }
}

// Flattens the tree into one list of commands. Submenus contribute their items but no entry of
// their own, and disabled items are included with their state.
void collectChoices(QMenu* menu, std::vector<MenuChoice>& choices)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu())
            collectChoices(sub, choices);
        else if (!action->isSeparator())
            choices.push_back({ commandOf(action), action->text().toStdString(),
                action->isEnabled(), action->isChecked() });
    }
}

void initSubmenus(QMenu* menu, bool systemMenu)
{
    const QList<QAction*> actions = menu->actions();
    for (int position = 0; position < actions.size(); ++position)
        if (QMenu* sub = actions[position]->menu()) {
            // The owner hears about a submenu before its children are visited, so items it adds in
            // response are covered by the recursive call.
            initMenuPopup(sub, static_cast<UINT>(position), systemMenu);
            initSubmenus(sub, systemMenu);
        }
}

// Returns 0 for a menu without a parent menu, and -1 if the parent does not list it, which is why
// the caller limits the value to 0 and above.
int indexInParent(QMenu* menu)
{
    auto* parent = qobject_cast<QMenu*>(menu->parent());
    return parent ? static_cast<int>(parent->actions().indexOf(menu->menuAction())) : 0;
}

} // namespace

// Sets the owner for a menu and all submenus it has now. It can be called repeatedly: signals are
// connected once, and each handler reads the owner when it runs, so a new owner needs no new
// connections.
void setMenuOwner(QMenu* menu, HWND owner)
{
    if (!menu)
        return;
    menu->setProperty(kOwnerProperty, static_cast<unsigned>(owner));
    if (!menu->property(kHookedProperty).toBool()) {
        menu->setProperty(kHookedProperty, true);
        // The message is sent, not posted, so the owner can update the items before they are
        // shown.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu]() {
            initMenuPopup(menu, static_cast<UINT>(std::max(0, indexInParent(menu))), false);
        });
        // Each menu answers for its own items; submenus have their own connections.
        QObject::connect(menu, &QMenu::triggered, menu, [menu](QAction* action) {
            const HWND target = menuOwner(menu);
            // Qt also emits `triggered` on the menus above the one holding the item. The
            // `contains` test leaves a single menu to post the command, and items with id 0 post
            // nothing.
            if (trackingDepth == 0 && target && menu->actions().contains(action)
                && isCommand(action) && commandOf(action) != 0)
                ::PostMessage(target, WM_COMMAND, commandOf(action), 0);
        });
        QObject::connect(menu, &QMenu::hovered, menu, [menu](QAction* action) {
            const HWND target = menuOwner(menu);
            if (target && menu->actions().contains(action) && isCommand(action))
                ::SendMessage(target, kSetMessageString, commandOf(action), 0);
        });
        // When the menu closes, the text for the last item pointed at is replaced by the idle
        // message.
        QObject::connect(menu, &QMenu::aboutToHide, menu, [menu]() {
            if (const HWND target = menuOwner(menu))
                ::PostMessage(target, kSetMessageString, kIdleMessageId, 0);
        });
    }
    for (QAction* action : menu->actions())
        if (QMenu* sub = action->menu())
            setMenuOwner(sub, owner);
}

HWND menuOwner(QMenu* menu)
{
    return menu ? static_cast<HWND>(menu->property(kOwnerProperty).toUInt()) : 0;
}

void initMenuPopup(QMenu* menu, UINT index, bool systemMenu)
{
    const HWND owner = menuOwner(menu);
    if (owner && ::IsWindow(owner))
        ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menuHandleOf(menu)),
            MAKELPARAM(static_cast<int>(index), systemMenu ? 1 : 0));
}

// Shows a pop-up and returns the chosen id, or 0 if nothing was chosen. The owner is set and told
// about the menu and its submenus before the choices are collected, so these reflect the changes
// its handlers make.
UINT trackMenu(QMenu* menu, UINT flags, int x, int y, HWND owner, bool systemMenu)
{
    if (!menu)
        return 0;
    setMenuOwner(menu, owner);
    initMenuPopup(menu, 0, systemMenu);
    initSubmenus(menu, systemMenu);
    ModalPrompt prompt;
    prompt.kind = ModalKind::PopupMenu;
    prompt.owner = owner;
    prompt.caption = menu->title().toStdString();
    prompt.flags = flags;
    collectChoices(menu, prompt.choices);
    const int answer = runModal(prompt, [menu, x, y](ModalPrompt&) {
        // A counter rather than a flag, so that a pop-up tracked inside another does not switch
        // command posting back on when it ends.
        ++trackingDepth;
        QAction* chosen = menu->exec(QPoint(x, y));
        --trackingDepth;
        return chosen && isCommand(chosen) ? static_cast<int>(commandOf(chosen)) : 0;
    });
    // Only an enabled command of this menu counts as a choice.
    for (const MenuChoice& choice : prompt.choices)
        if (answer != 0 && choice.id == static_cast<UINT>(answer) && choice.enabled)
            return choice.id;
    return 0;
}

} // namespace lumora::afx

using namespace lumora::afx;

// Turns a handle into a menu, or null for a null handle and for one whose menu has been destroyed.
QMenu* qmenuOf(HMENU menu)
{
    auto* candidate = reinterpret_cast<QMenu*>(menu);
    return candidate && liveMenus().count(candidate) ? candidate : nullptr;
}

HMENU menuHandleOf(QMenu* menu)
{
    return reinterpret_cast<HMENU>(menu);
}

CMenu* lumora::afx::menuFromHandle(HMENU menu)
{
    return CMenu::FromHandle(menu);
}

CMenu::CMenu() = default;

// Deletes the menu only if this object owns it; wrappers from FromHandle leave it alone.
CMenu::~CMenu()
{
    if (m_owned)
        DestroyMenu();
}

// Returns a borrowed wrapper: do not delete it, and do not keep it beyond the life of the menu.
CMenu* CMenu::FromHandle(HMENU menu)
{
    QMenu* target = qmenuOf(menu);
    if (!target)
        return nullptr;
    auto& wrapper = temporaryWrappers()[target];
    if (!wrapper) {
        wrapper = std::make_unique<CMenu>();
        wrapper->m_hMenu = menu;
        wrapper->m_temporary = true;
    }
    return wrapper.get();
}

// The handle is checked anew at each call, so an object whose menu was destroyed elsewhere sees
// null here instead of a dangling pointer.
QMenu* CMenu::qmenu() const
{
    return qmenuOf(m_hMenu);
}

BOOL CMenu::CreateMenu()
{
    return CreatePopupMenu();
}

BOOL CMenu::CreatePopupMenu()
{
    if (m_hMenu)
        return FALSE;
    m_hMenu = menuHandleOf(newMenu());
    m_owned = true;
    return TRUE;
}

BOOL CMenu::LoadMenu(UINT id)
{
    const MenuResource* resource = findMenu(id);
    if (!resource || m_hMenu)
        return FALSE;
    QMenu* menu = newMenu();
    buildFromResource(menu, *resource);
    m_hMenu = menuHandleOf(menu);
    m_owned = true;
    return TRUE;
}

// Takes ownership as well as the handle, so the menu is destroyed with this object unless Detach
// comes first. It fails if a handle is already held.
BOOL CMenu::Attach(HMENU menu)
{
    if (m_hMenu || !qmenuOf(menu))
        return FALSE;
    m_hMenu = menu;
    m_owned = true;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    m_owned = false;
    return menu;
}

BOOL CMenu::DestroyMenu()
{
    QMenu* menu = qmenu();
    // The members are cleared before the delete because this object may be the menu's temporary
    // wrapper, which the `destroyed` handler frees. Nothing of `this` may be touched after that.
    m_hMenu = nullptr;
    m_owned = false;
    if (!menu)
        return FALSE;
    delete menu;
    return TRUE;
}

UINT CMenu::GetMenuItemCount() const
{
    QMenu* menu = qmenu();
    return menu ? static_cast<UINT>(menu->actions().size()) : kNoItem;
}

// Submenus and invalid positions answer -1 as an unsigned number, separators answer 0.
UINT CMenu::GetMenuItemID(int position) const
{
    auto ref = findItem(qmenu(), static_cast<UINT>(position), MF_BYPOSITION);
    if (!ref || ref->action->menu())
        return kNoItem;
    return ref->action->isSeparator() ? 0 : commandOf(ref->action);
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const
{
    auto ref = findItem(qmenu(), item, flags);
    if (!ref)
        return kNoItem;
    UINT state = 0;
    if (ref->action->isSeparator())
        state |= MF_SEPARATOR;
    // For a submenu, the number of its items sits above the low eight bits: 3 items add 0x300 to
    // the flags.
    if (QMenu* sub = ref->action->menu())
        state |= MF_POPUP | (static_cast<UINT>(sub->actions().size()) << 8);
    if (!ref->action->isEnabled())
        state |= MF_GRAYED;
    if (ref->action->isChecked())
        state |= MF_CHECKED;
    if (ref->menu->defaultAction() == ref->action)
        state |= MF_DEFAULT;
    return state;
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    auto ref = findItem(qmenu(), item, flags);
    text = ref ? CString(ref->action->text().toStdString()) : CString();
    return text.GetLength();
}

// Without a usable buffer it returns the full length. Otherwise it cuts the text to leave room for
// the terminator: 7 characters with `maximum` 5 copy 4 and return 4.
int CMenu::GetMenuString(UINT item, LPSTR text, int maximum, UINT flags) const
{
    CString found;
    GetMenuString(item, found, flags);
    if (!text || maximum <= 0)
        return found.GetLength();
    const int length = std::min(found.GetLength(), maximum - 1);
    std::copy(found.GetString(), found.GetString() + length, text);
    text[length] = '\0';
    return length;
}

CMenu* CMenu::GetSubMenu(int position) const
{
    auto ref = findItem(qmenu(), static_cast<UINT>(position), MF_BYPOSITION);
    return ref && ref->action->menu() ? FromHandle(menuHandleOf(ref->action->menu())) : nullptr;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    QMenu* menu = qmenu();
    QAction* action = menu ? makeItem(menu, flags, idOrPopup, text) : nullptr;
    if (!action)
        return FALSE;
    menu->addAction(action);
    return TRUE;
}

// An id found in a submenu puts the new item there, in front of the one found. If nothing matches,
// the item is appended to this menu.
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    QMenu* menu = qmenu();
    if (!menu)
        return FALSE;
    auto before = findItem(menu, position, flags);
    QMenu* target = before ? before->menu : menu;
    QAction* action = makeItem(target, flags, idOrPopup, text);
    if (!action)
        return FALSE;
    target->insertAction(before ? before->action : nullptr, action);
    return TRUE;
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    auto ref = findItem(qmenu(), position, flags);
    if (!ref)
        return FALSE;
    // The replacement is made before the old item is touched, so a bad pop-up handle leaves the
    // menu as it was. It is then inserted in front of the old item, which keeps the position.
    QAction* replacement = makeItem(ref->menu, flags, idOrPopup, text);
    if (!replacement)
        return FALSE;
    ref->menu->insertAction(ref->action, replacement);
    removeItem(*ref, true);
    return TRUE;
}

// Takes the item out but leaves its submenu alive for reuse; DeleteMenu destroys the submenu as
// well.
BOOL CMenu::RemoveMenu(UINT position, UINT flags)
{
    auto ref = findItem(qmenu(), position, flags);
    if (!ref)
        return FALSE;
    removeItem(*ref, false);
    return TRUE;
}

BOOL CMenu::DeleteMenu(UINT position, UINT flags)
{
    auto ref = findItem(qmenu(), position, flags);
    if (!ref)
        return FALSE;
    removeItem(*ref, true);
    return TRUE;
}

// `check` carries both the new state and the way `item` is to be read. Returns the previous state,
// or -1 as an unsigned number if there is no such item.
UINT CMenu::CheckMenuItem(UINT item, UINT check)
{
    auto ref = findItem(qmenu(), item, check & MF_BYPOSITION);
    if (!ref)
        return kNoItem;
    const UINT before = ref->action->isChecked() ? MF_CHECKED : MF_UNCHECKED;
    const bool checked = (check & MF_CHECKED) != 0;
    // An unchecked item shows no box at all, as on the system.
    ref->action->setCheckable(checked);
    ref->action->setChecked(checked);
    return before;
}

UINT CMenu::EnableMenuItem(UINT item, UINT enable)
{
    auto ref = findItem(qmenu(), item, enable & MF_BYPOSITION);
    if (!ref)
        return kNoItem;
    const UINT before = ref->action->isEnabled() ? MF_ENABLED : MF_GRAYED;
    // Qt has one disabled state, so MF_GRAYED and MF_DISABLED have the same effect, and a later
    // query reports MF_GRAYED for both.
    ref->action->setEnabled(!(enable & (MF_GRAYED | MF_DISABLED)));
    return before;
}

// Checks one item and unchecks the others in the range; with 100 to 103 and item 102, the items
// 100, 101 and 103 lose their mark. Gaps in the range are skipped, and the result is FALSE only if
// no item exists in it.
BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags)
{
    bool found = false;
    for (UINT each = first; each <= last; ++each) {
        if (!findItem(qmenu(), each, flags))
            continue;
        found = true;
        CheckMenuItem(each, (flags & MF_BYPOSITION) | (each == item ? MF_CHECKED : MF_UNCHECKED));
    }
    return found ? TRUE : FALSE;
}

BOOL CMenu::SetDefaultItem(UINT item, BOOL byPosition)
{
    QMenu* menu = qmenu();
    if (!menu)
        return FALSE;
    if (item == kNoItem) {
        menu->setDefaultAction(nullptr);
        return TRUE;
    }
    auto ref = findItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!ref)
        return FALSE;
    ref->menu->setDefaultAction(ref->action);
    return TRUE;
}

UINT CMenu::GetDefaultItem(UINT, BOOL byPosition) const
{
    QMenu* menu = qmenu();
    QAction* chosen = menu ? menu->defaultAction() : nullptr;
    if (!chosen)
        return kNoItem;
    return byPosition ? static_cast<UINT>(menu->actions().indexOf(chosen)) : commandOf(chosen);
}

// With TPM_RETURNCMD the result is the chosen id, or 0. Otherwise the choice is posted to the
// owner from here, as the menu's own handler stays silent during tracking, and the result is TRUE
// even if the menu was dismissed.
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT)
{
    const HWND ownerWindow = owner ? owner->m_hWnd : 0;
    const UINT chosen = trackMenu(qmenu(), flags, x, y, ownerWindow, false);
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    if (chosen != 0 && ownerWindow)
        ::PostMessage(ownerWindow, WM_COMMAND, chosen, 0);
    return TRUE;
}

BOOL CMenu::SetItemImages(UINT id, const QImage& normal, const QImage& highlighted)
{
    auto ref = findByCommand(qmenu() ? qmenu() : nullptr, id);
    if (!ref)
        return FALSE;
    // The icon is built anew, so earlier images are dropped, and two null images remove the icon.
    QIcon icon;
    if (!normal.isNull())
        icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    if (!highlighted.isNull())
        icon.addPixmap(QPixmap::fromImage(highlighted), QIcon::Active);
    ref->action->setIcon(icon);
    // Overrides an application or platform setting that hides icons in menus.
    ref->action->setIconVisibleInMenu(true);
    return TRUE;
}

// Works on any live handle, owned or not. CMenu objects still holding it need no notice, since
// their next lookup finds no menu.
BOOL DestroyMenu(HMENU menu)
{
    QMenu* target = qmenuOf(menu);
    if (!target)
        return FALSE;
    delete target;
    return TRUE;
}

HMENU LoadMenu(HINSTANCE, UINT id)
{
    CMenu menu;
    if (!menu.LoadMenu(id))
        return nullptr;
    // Detaching keeps the local object's destructor from deleting the menu; the caller has to
    // destroy it.
    return menu.Detach();
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, LPCRECT)
{
    CMenu* wrapper = CMenu::FromHandle(menu);
    return wrapper ? wrapper->TrackPopupMenu(flags, x, y, CWnd::FromHandle(owner)) : FALSE;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition)
{
    CMenu* wrapper = CMenu::FromHandle(menu);
    return wrapper ? wrapper->SetDefaultItem(item, byPosition) : FALSE;
}

// The returned handle still belongs to the parent menu and becomes invalid when that is destroyed.
HMENU GetSubMenu(HMENU menu, int position)
{
    CMenu* wrapper = CMenu::FromHandle(menu);
    CMenu* sub = wrapper ? wrapper->GetSubMenu(position) : nullptr;
    return sub ? sub->m_hMenu : nullptr;
}
