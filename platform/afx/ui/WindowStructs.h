#pragma once

// The records that window messages carry by pointer (CREATESTRUCT with WM_CREATE,
// MINMAXINFO with WM_GETMINMAXINFO, DRAWITEMSTRUCT and MEASUREITEMSTRUCT for owner
// drawing, NMHDR with WM_NOTIFY, SCROLLINFO for scroll bars) and the handles of menus,
// cursors, icons and accelerator tables. Field order follows the system's records, since
// code fills them by name and the order documents the meaning; pointers in them are valid
// only inside the process and for the duration of the message.

#include "platform/gdi/Gdi.h"
#include "platform/kernel/WinTypes.h"

// Opaque handles of this process. A null handle is none.
struct MenuHandle;
struct CursorHandle;
struct IconHandle;
struct AcceleratorHandle;
using HMENU = MenuHandle*;
using HCURSOR = CursorHandle*;
using HICON = IconHandle*;
using HACCEL = AcceleratorHandle*;

struct tagCREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu; // for a child window: its control id, as the system packs it
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
using CREATESTRUCT = tagCREATESTRUCTA;
using LPCREATESTRUCT = tagCREATESTRUCTA*;

// The default position or size of a top-level window.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};
using MINMAXINFO = tagMINMAXINFO;

struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID; // (UINT)-1 for an empty list that only draws its focus
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    UINT_PTR itemData;
};
using DRAWITEMSTRUCT = tagDRAWITEMSTRUCT;
using LPDRAWITEMSTRUCT = tagDRAWITEMSTRUCT*;

struct tagMEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    UINT_PTR itemData;
};
using MEASUREITEMSTRUCT = tagMEASUREITEMSTRUCT;
using LPMEASUREITEMSTRUCT = tagMEASUREITEMSTRUCT*;

struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using NMHDR = tagNMHDR;
using LPNMHDR = tagNMHDR*;

struct tagSCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
using SCROLLINFO = tagSCROLLINFO;
using LPSCROLLINFO = tagSCROLLINFO*;

struct tagWINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};
using WINDOWPLACEMENT = tagWINDOWPLACEMENT;
