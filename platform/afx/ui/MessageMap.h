#pragma once

// Message maps: per class, a static table that says which member function handles which
// message, command or control notification. Each table names its base class's table;
// lookup walks from the most derived class to CCmdTarget and takes the first entry that
// matches, so a derived class overrides a base entry simply by listing the same message.
//
//   class CThumbView : public CView {
//       ...
//       afx_msg void OnSize(UINT type, int cx, int cy);
//       afx_msg LRESULT OnImageEvent(WPARAM wParam, LPARAM lParam);
//       DECLARE_MESSAGE_MAP()
//   };
//
//   BEGIN_MESSAGE_MAP(CThumbView, CView)
//       ON_WM_SIZE()
//       ON_MESSAGE(WM_IMAGE_EVENT, OnImageEvent)
//       ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
//       ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
//   END_MESSAGE_MAP()
//
// Every entry holds a small function ("cracker") that unpacks wParam and lParam into the
// handler's parameters, so the handler's type is checked where the entry is written.
// Handlers of window messages carry the framework's names (OnSize, OnTimer, ...); the
// base classes' versions run the default handling, so "call the base class" means what
// it says.
//
// Commands (WM_COMMAND from menus, accelerators and tool bars) are routed by OnCmdMsg:
// a frame offers them to its active view, the view to its document, then the frame
// itself, then the application (see CFrameWnd.h). Update handlers (ON_UPDATE_COMMAND_UI)
// take the same road with a CCmdUI that enables, checks or labels the menu item, tool-bar
// button or status pane.

#include "platform/afx/ui/CPoint.h"
#include "platform/afx/ui/WindowMessages.h"
#include "platform/afx/ui/WindowStructs.h"

#include <type_traits>

class CCmdTarget;
class CCmdUI;
class CWnd;
class CMenu;
class CScrollBar;
class CListBox;
class CDC;

#define afx_msg

// Codes of command routing: a command, or the question of its state.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

namespace lumora::afx {

struct MessageCall {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    UINT id = 0; // commands and notifications: the command or control id
    void* extra = nullptr; // the CCmdUI of an update; the NMHDR of a notification
    LRESULT* result = nullptr;
};

// Returns the handler's answer; for ON_COMMAND_EX entries 0 means "not handled, go on".
using MessageCracker = LRESULT (*)(CCmdTarget* target, const MessageCall& call);

struct MessageMapEntry {
    UINT message; // WM_COMMAND for commands and control notifications
    UINT code; // notification code; (UINT)CN_UPDATE_COMMAND_UI for update handlers
    UINT firstId;
    UINT lastId;
    MessageCracker cracker;
    bool continues = false; // ON_COMMAND_EX: an answer of 0 lets routing go on
};

struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries; // ends with an entry whose cracker is null
};

// The first entry of `map` or its bases for (message, code, id); null when none.
const MessageMapEntry* findMessageEntry(
    const MessageMap* map, UINT message, UINT code, UINT id, const MessageMap** owner = nullptr);

// Helpers the crackers call; defined with the classes they return.
CWnd* windowFromHandle(HWND hwnd);
CMenu* menuFromHandle(HMENU menu);
CDC* dcFromHandle(HDC hdc);

template <typename Pointer> struct MemberOf;
template <typename Class, typename Result, typename... Args>
struct MemberOf<Result (Class::*)(Args...)> {
    using Type = Class;
};

template <auto Handler> auto* handlerObject(CCmdTarget* target)
{
    return static_cast<typename MemberOf<decltype(Handler)>::Type*>(target);
}

// One cracker per handler shape.
namespace crack {

template <auto H> LRESULT noArgs(CCmdTarget* t, const MessageCall&)
{
    (handlerObject<H>(t)->*H)();
    return 0;
}
template <auto H> LRESULT boolNoArgs(CCmdTarget* t, const MessageCall&)
{
    return (handlerObject<H>(t)->*H)();
}
template <auto H> LRESULT create(CCmdTarget* t, const MessageCall& c)
{
    return (handlerObject<H>(t)->*H)(reinterpret_cast<LPCREATESTRUCT>(c.lParam));
}
template <auto H> LRESULT size(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));
    return 0;
}
template <auto H> LRESULT move(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam));
    return 0;
}
template <auto H> LRESULT timer(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(static_cast<UINT_PTR>(c.wParam));
    return 0;
}
template <auto H> LRESULT key(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));
    return 0;
}
template <auto H> LRESULT mouse(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(static_cast<UINT>(c.wParam), CPoint(c.lParam));
    return 0;
}
template <auto H> LRESULT wheel(CCmdTarget* t, const MessageCall& c)
{
    return (handlerObject<H>(t)->*H)(
        GET_KEYSTATE_WPARAM(c.wParam), GET_WHEEL_DELTA_WPARAM(c.wParam), CPoint(c.lParam));
}
template <auto H> LRESULT focus(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(windowFromHandle(static_cast<HWND>(c.wParam)));
    return 0;
}
template <auto H> LRESULT minMax(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(reinterpret_cast<MINMAXINFO*>(c.lParam));
    return 0;
}
template <auto H> LRESULT sizing(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(static_cast<UINT>(c.wParam), reinterpret_cast<RECT*>(c.lParam));
    return TRUE;
}
template <auto H> LRESULT sysCommand(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(static_cast<UINT>(c.wParam), c.lParam);
    return 0;
}
template <auto H> LRESULT initMenuPopup(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(
        menuFromHandle(reinterpret_cast<HMENU>(c.wParam)), LOWORD(c.lParam), HIWORD(c.lParam) != 0);
    return 0;
}
template <auto H> LRESULT activate(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(
        LOWORD(c.wParam), windowFromHandle(static_cast<HWND>(c.lParam)), HIWORD(c.wParam) != 0);
    return 0;
}
template <auto H> LRESULT setCursor(CCmdTarget* t, const MessageCall& c)
{
    return (handlerObject<H>(t)->*H)(
        windowFromHandle(static_cast<HWND>(c.wParam)), LOWORD(c.lParam), HIWORD(c.lParam));
}
template <auto H> LRESULT scroll(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(LOWORD(c.wParam), HIWORD(c.wParam),
        reinterpret_cast<CScrollBar*>(windowFromHandle(static_cast<HWND>(c.lParam))));
    return 0;
}
template <auto H> LRESULT contextMenu(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(windowFromHandle(static_cast<HWND>(c.wParam)), CPoint(c.lParam));
    return 0;
}
template <auto H> LRESULT showWindow(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam));
    return 0;
}
template <auto H> LRESULT eraseBackground(CCmdTarget* t, const MessageCall& c)
{
    return (handlerObject<H>(t)->*H)(dcFromHandle(static_cast<HDC>(c.wParam)));
}
template <auto H> LRESULT drawItem(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(
        static_cast<int>(c.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam));
    return TRUE;
}
template <auto H> LRESULT measureItem(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(
        static_cast<int>(c.wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam));
    return TRUE;
}
template <auto H> LRESULT keyToItem(CCmdTarget* t, const MessageCall& c)
{
    return (handlerObject<H>(t)->*H)(LOWORD(c.wParam),
        reinterpret_cast<CListBox*>(windowFromHandle(static_cast<HWND>(c.lParam))),
        HIWORD(c.wParam));
}
template <auto H> LRESULT enable(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(static_cast<BOOL>(c.wParam));
    return 0;
}
template <auto H> LRESULT hitTest(CCmdTarget* t, const MessageCall& c)
{
    return (handlerObject<H>(t)->*H)(CPoint(c.lParam));
}
template <auto H> LRESULT mouseActivate(CCmdTarget* t, const MessageCall& c)
{
    return (handlerObject<H>(t)->*H)(
        windowFromHandle(static_cast<HWND>(c.wParam)), LOWORD(c.lParam), HIWORD(c.lParam));
}
template <auto H> LRESULT ncActivate(CCmdTarget* t, const MessageCall& c)
{
    return (handlerObject<H>(t)->*H)(static_cast<BOOL>(c.wParam));
}
template <auto H> LRESULT userMessage(CCmdTarget* t, const MessageCall& c)
{
    return (handlerObject<H>(t)->*H)(c.wParam, c.lParam);
}
template <auto H> LRESULT command(CCmdTarget* t, const MessageCall&)
{
    (handlerObject<H>(t)->*H)();
    return TRUE;
}
template <auto H> LRESULT commandRange(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(c.id);
    return TRUE;
}
template <auto H> LRESULT commandEx(CCmdTarget* t, const MessageCall& c)
{
    return (handlerObject<H>(t)->*H)(c.id);
}
template <auto H> LRESULT update(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(static_cast<CCmdUI*>(c.extra));
    return TRUE;
}
template <auto H> LRESULT updateRange(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(static_cast<CCmdUI*>(c.extra));
    return TRUE;
}
template <auto H> LRESULT notify(CCmdTarget* t, const MessageCall& c)
{
    (handlerObject<H>(t)->*H)(static_cast<NMHDR*>(c.extra), c.result);
    return TRUE;
}

} // namespace crack
} // namespace lumora::afx

// clang-format off
#define DECLARE_MESSAGE_MAP()                                                     \
protected:                                                                        \
    static const lumora::afx::MessageMap* GetThisMessageMap();                    \
    const lumora::afx::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                    \
    const lumora::afx::MessageMap* theClass::GetMessageMap() const                \
    {                                                                             \
        return GetThisMessageMap();                                               \
    }                                                                             \
    const lumora::afx::MessageMap* theClass::GetThisMessageMap()                  \
    {                                                                             \
        using ThisClass [[maybe_unused]] = theClass;                              \
        using TheBaseClass = baseClass;                                           \
        static const lumora::afx::MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                         \
            { 0, 0, 0, 0, nullptr }                                               \
        };                                                                        \
        static const lumora::afx::MessageMap map { &TheBaseClass::GetThisMessageMap, entries }; \
        return &map;                                                              \
    }
// clang-format on

#define AFX_WM_ENTRY(msg, shape, handler)                                                          \
    { msg, 0, 0, 0, &lumora::afx::crack::shape<&ThisClass::handler> },

#define ON_WM_CREATE() AFX_WM_ENTRY(WM_CREATE, create, OnCreate)
#define ON_WM_DESTROY() AFX_WM_ENTRY(WM_DESTROY, noArgs, OnDestroy)
#define ON_WM_NCDESTROY() AFX_WM_ENTRY(WM_NCDESTROY, noArgs, OnNcDestroy)
#define ON_WM_CLOSE() AFX_WM_ENTRY(WM_CLOSE, noArgs, OnClose)
#define ON_WM_PAINT() AFX_WM_ENTRY(WM_PAINT, noArgs, OnPaint)
#define ON_WM_ERASEBKGND() AFX_WM_ENTRY(WM_ERASEBKGND, eraseBackground, OnEraseBkgnd)
#define ON_WM_SIZE() AFX_WM_ENTRY(WM_SIZE, size, OnSize)
#define ON_WM_MOVE() AFX_WM_ENTRY(WM_MOVE, move, OnMove)
#define ON_WM_SIZING() AFX_WM_ENTRY(WM_SIZING, sizing, OnSizing)
#define ON_WM_GETMINMAXINFO() AFX_WM_ENTRY(WM_GETMINMAXINFO, minMax, OnGetMinMaxInfo)
#define ON_WM_TIMER() AFX_WM_ENTRY(WM_TIMER, timer, OnTimer)
#define ON_WM_KEYDOWN() AFX_WM_ENTRY(WM_KEYDOWN, key, OnKeyDown)
#define ON_WM_KEYUP() AFX_WM_ENTRY(WM_KEYUP, key, OnKeyUp)
#define ON_WM_CHAR() AFX_WM_ENTRY(WM_CHAR, key, OnChar)
#define ON_WM_SYSKEYDOWN() AFX_WM_ENTRY(WM_SYSKEYDOWN, key, OnSysKeyDown)
#define ON_WM_LBUTTONDOWN() AFX_WM_ENTRY(WM_LBUTTONDOWN, mouse, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_WM_ENTRY(WM_LBUTTONUP, mouse, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_WM_ENTRY(WM_LBUTTONDBLCLK, mouse, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_WM_ENTRY(WM_RBUTTONDOWN, mouse, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_WM_ENTRY(WM_RBUTTONUP, mouse, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_WM_ENTRY(WM_RBUTTONDBLCLK, mouse, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_WM_ENTRY(WM_MBUTTONDOWN, mouse, OnMButtonDown)
#define ON_WM_MOUSEMOVE() AFX_WM_ENTRY(WM_MOUSEMOVE, mouse, OnMouseMove)
#define ON_WM_MOUSEWHEEL() AFX_WM_ENTRY(WM_MOUSEWHEEL, wheel, OnMouseWheel)
#define ON_WM_SETFOCUS() AFX_WM_ENTRY(WM_SETFOCUS, focus, OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_WM_ENTRY(WM_KILLFOCUS, focus, OnKillFocus)
#define ON_WM_SYSCOMMAND() AFX_WM_ENTRY(WM_SYSCOMMAND, sysCommand, OnSysCommand)
#define ON_WM_INITMENUPOPUP() AFX_WM_ENTRY(WM_INITMENUPOPUP, initMenuPopup, OnInitMenuPopup)
#define ON_WM_ACTIVATE() AFX_WM_ENTRY(WM_ACTIVATE, activate, OnActivate)
#define ON_WM_NCACTIVATE() AFX_WM_ENTRY(WM_NCACTIVATE, ncActivate, OnNcActivate)
#define ON_WM_MOUSEACTIVATE() AFX_WM_ENTRY(WM_MOUSEACTIVATE, mouseActivate, OnMouseActivate)
#define ON_WM_SETCURSOR() AFX_WM_ENTRY(WM_SETCURSOR, setCursor, OnSetCursor)
#define ON_WM_HSCROLL() AFX_WM_ENTRY(WM_HSCROLL, scroll, OnHScroll)
#define ON_WM_VSCROLL() AFX_WM_ENTRY(WM_VSCROLL, scroll, OnVScroll)
#define ON_WM_CONTEXTMENU() AFX_WM_ENTRY(WM_CONTEXTMENU, contextMenu, OnContextMenu)
#define ON_WM_SHOWWINDOW() AFX_WM_ENTRY(WM_SHOWWINDOW, showWindow, OnShowWindow)
#define ON_WM_DRAWITEM() AFX_WM_ENTRY(WM_DRAWITEM, drawItem, OnDrawItem)
#define ON_WM_MEASUREITEM() AFX_WM_ENTRY(WM_MEASUREITEM, measureItem, OnMeasureItem)
#define ON_WM_VKEYTOITEM() AFX_WM_ENTRY(WM_VKEYTOITEM, keyToItem, OnVKeyToItem)
#define ON_WM_ENABLE() AFX_WM_ENTRY(WM_ENABLE, enable, OnEnable)
#define ON_WM_NCHITTEST() AFX_WM_ENTRY(WM_NCHITTEST, hitTest, OnNcHitTest)

// A message of the program's own range: LRESULT handler(WPARAM, LPARAM).
#define ON_MESSAGE(msg, handler) AFX_WM_ENTRY(msg, userMessage, handler)

// Commands: void handler(); ranges: void handler(UINT id); _EX: BOOL handler(UINT id),
// FALSE lets the next target see the command too.
#define ON_COMMAND(id, handler)                                                                    \
    { WM_COMMAND, static_cast<UINT>(CN_COMMAND), static_cast<UINT>(id), static_cast<UINT>(id),     \
        &lumora::afx::crack::command<&ThisClass::handler> },
#define ON_COMMAND_RANGE(first, last, handler)                                                     \
    { WM_COMMAND, static_cast<UINT>(CN_COMMAND), static_cast<UINT>(first),                         \
        static_cast<UINT>(last), &lumora::afx::crack::commandRange<&ThisClass::handler> },
#define ON_COMMAND_EX(id, handler)                                                                 \
    { WM_COMMAND, static_cast<UINT>(CN_COMMAND), static_cast<UINT>(id), static_cast<UINT>(id),     \
        &lumora::afx::crack::commandEx<&ThisClass::handler>, true },
// Update handlers: void handler(CCmdUI*).
#define ON_UPDATE_COMMAND_UI(id, handler)                                                          \
    { WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), static_cast<UINT>(id),                  \
        static_cast<UINT>(id), &lumora::afx::crack::update<&ThisClass::handler> },
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, handler)                                           \
    { WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), static_cast<UINT>(first),               \
        static_cast<UINT>(last), &lumora::afx::crack::updateRange<&ThisClass::handler> },

// Control notifications to the parent: void handler().
#define ON_CONTROL(code, id, handler)                                                              \
    { WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),           \
        &lumora::afx::crack::command<&ThisClass::handler> },
#define ON_BN_CLICKED(id, handler) ON_CONTROL(BN_CLICKED, id, handler)
#define ON_BN_DOUBLECLICKED(id, handler) ON_CONTROL(BN_DOUBLECLICKED, id, handler)
#define ON_EN_CHANGE(id, handler) ON_CONTROL(EN_CHANGE, id, handler)
#define ON_EN_KILLFOCUS(id, handler) ON_CONTROL(EN_KILLFOCUS, id, handler)
#define ON_EN_SETFOCUS(id, handler) ON_CONTROL(EN_SETFOCUS, id, handler)
#define ON_CBN_SELCHANGE(id, handler) ON_CONTROL(CBN_SELCHANGE, id, handler)
#define ON_CBN_SELENDOK(id, handler) ON_CONTROL(CBN_SELENDOK, id, handler)
#define ON_CBN_SELENDCANCEL(id, handler) ON_CONTROL(CBN_SELENDCANCEL, id, handler)
#define ON_CBN_DROPDOWN(id, handler) ON_CONTROL(CBN_DROPDOWN, id, handler)
#define ON_CBN_CLOSEUP(id, handler) ON_CONTROL(CBN_CLOSEUP, id, handler)
#define ON_LBN_SELCHANGE(id, handler) ON_CONTROL(LBN_SELCHANGE, id, handler)
#define ON_LBN_DBLCLK(id, handler) ON_CONTROL(LBN_DBLCLK, id, handler)

// The same notifications handled by the control itself ("reflected"): void handler().
#define ON_CONTROL_REFLECT(code, handler)                                                          \
    { WM_COMMAND + WM_REFLECT_BASE, static_cast<UINT>(code), 0, 0,                                 \
        &lumora::afx::crack::command<&ThisClass::handler> },

// WM_NOTIFY: void handler(NMHDR*, LRESULT*).
#define ON_NOTIFY(code, id, handler)                                                               \
    { WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),            \
        &lumora::afx::crack::notify<&ThisClass::handler> },
#define ON_NOTIFY_REFLECT(code, handler)                                                           \
    { WM_NOTIFY + WM_REFLECT_BASE, static_cast<UINT>(code), 0, 0,                                  \
        &lumora::afx::crack::notify<&ThisClass::handler> },
