#pragma once

// Dialog templates as C++ tables: the dialog's caption, size and font, and its controls,
// all positions and sizes in dialog units as a resource script gives them. The framework
// turns dialog units into pixels from the dialog's font (DialogUnits.h), so a table can be
// written straight from the dialog's definition:
//
//   DialogResource about { "About", 0, 0, 246, 199, DS_MODALFRAME | WS_POPUP, 0,
//       "MS Sans Serif", 8, {
//           defPushButton("Close", IDOK, 168, 171, 50, 14),
//           groupBox("", IDC_STATIC, 17, 14, 213, 55),
//           ltext("Lumora", IDC_STATIC, 117, 31, 71, 8),
//       } };
//
// Control classes: "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR",
// "msctls_progress32", "msctls_trackbar32", "SysAnimate32". Every control is a visible
// child (WS_CHILD | WS_VISIBLE are added unless the item says otherwise through
// `hidden`).

#include "platform/afx/ui/ControlStyles.h"
#include "platform/afx/ui/FrameworkIds.h"
#include "platform/afx/ui/WindowStyles.h"

#include <string>
#include <vector>

namespace lumora::afx {

struct DialogItemTemplate {
    std::string className;
    std::string text;
    UINT id = IDC_STATIC;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    bool hidden = false;
};

struct DialogResource {
    std::string caption;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    DWORD exStyle = 0;
    std::string fontName = "MS Sans Serif";
    int pointSize = 8;
    std::vector<DialogItemTemplate> items;
};

inline DialogItemTemplate control(std::string text, UINT id, std::string className, DWORD style,
    int x, int y, int cx, int cy, DWORD exStyle = 0)
{
    return { std::move(className), std::move(text), id, x, y, cx, cy, style, exStyle };
}
inline DialogItemTemplate pushButton(
    std::string text, UINT id, int x, int y, int cx, int cy, DWORD style = WS_TABSTOP)
{
    return control(std::move(text), id, "BUTTON", BS_PUSHBUTTON | style, x, y, cx, cy);
}
inline DialogItemTemplate defPushButton(
    std::string text, UINT id, int x, int y, int cx, int cy, DWORD style = WS_TABSTOP)
{
    return control(std::move(text), id, "BUTTON", BS_DEFPUSHBUTTON | style, x, y, cx, cy);
}
inline DialogItemTemplate autoCheckBox(
    std::string text, UINT id, int x, int y, int cx, int cy, DWORD style = WS_TABSTOP)
{
    return control(std::move(text), id, "BUTTON", BS_AUTOCHECKBOX | style, x, y, cx, cy);
}
inline DialogItemTemplate autoRadioButton(
    std::string text, UINT id, int x, int y, int cx, int cy, DWORD style = 0)
{
    return control(std::move(text), id, "BUTTON", BS_AUTORADIOBUTTON | style, x, y, cx, cy);
}
inline DialogItemTemplate groupBox(
    std::string text, UINT id, int x, int y, int cx, int cy, DWORD style = 0)
{
    return control(std::move(text), id, "BUTTON", BS_GROUPBOX | style, x, y, cx, cy);
}
inline DialogItemTemplate ltext(
    std::string text, UINT id, int x, int y, int cx, int cy, DWORD style = 0)
{
    return control(std::move(text), id, "STATIC", SS_LEFT | style, x, y, cx, cy);
}
inline DialogItemTemplate rtext(
    std::string text, UINT id, int x, int y, int cx, int cy, DWORD style = 0)
{
    return control(std::move(text), id, "STATIC", SS_RIGHT | style, x, y, cx, cy);
}
inline DialogItemTemplate ctext(
    std::string text, UINT id, int x, int y, int cx, int cy, DWORD style = 0)
{
    return control(std::move(text), id, "STATIC", SS_CENTER | style, x, y, cx, cy);
}
inline DialogItemTemplate editText(
    UINT id, int x, int y, int cx, int cy, DWORD style = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP)
{
    return control("", id, "EDIT", style, x, y, cx, cy);
}
inline DialogItemTemplate comboBox(
    UINT id, int x, int y, int cx, int cy, DWORD style = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP)
{
    return control("", id, "COMBOBOX", style, x, y, cx, cy);
}
inline DialogItemTemplate listBox(UINT id, int x, int y, int cx, int cy,
    DWORD style = LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP)
{
    return control("", id, "LISTBOX", style, x, y, cx, cy);
}

} // namespace lumora::afx
