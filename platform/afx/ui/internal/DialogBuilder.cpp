/*
 * Turns the items of a dialog template into live child controls: the class name picks a C++
 * object, dialog units become pixels, and CreateEx makes the window inside the dialog. The loop
 * carries one piece of state from item to item, the label whose mnemonic still needs a control to
 * lead to, so the order of the items matters.
 */
#include "platform/afx/ui/internal/DialogBuilder.h"

#include "platform/afx/ui/CAnimateCtrl.h"
#include "platform/afx/ui/CButton.h"
#include "platform/afx/ui/CComboBox.h"
#include "platform/afx/ui/CEdit.h"
#include "platform/afx/ui/CListBox.h"
#include "platform/afx/ui/CProgressCtrl.h"
#include "platform/afx/ui/CScrollBar.h"
#include "platform/afx/ui/CSliderCtrl.h"
#include "platform/afx/ui/CStatic.h"
#include "platform/afx/ui/internal/WindowState.h"

#include <QString>

namespace lumora::afx {

CWnd* makeControlObject(const std::string& className)
{
    // Upper-casing first makes the match ignore letter case, so "Button" and "BUTTON" both give a
    // CButton.
    const QString name = QString::fromStdString(className).toUpper();
    if (name == "BUTTON")
        return new CButton;
    if (name == "EDIT")
        return new CEdit;
    if (name == "STATIC")
        return new CStatic;
    if (name == "LISTBOX")
        return new CListBox;
    if (name == "COMBOBOX")
        return new CComboBox;
    if (name == "SCROLLBAR")
        return new CScrollBar;
    if (name == "MSCTLS_PROGRESS32")
        return new CProgressCtrl;
    if (name == "MSCTLS_TRACKBAR32")
        return new CSliderCtrl;
    if (name == "SYSANIMATE32")
        return new CAnimateCtrl;
    return new CWnd;
}

bool buildDialogControls(CWnd* dialog, const DialogResource& resource, const DialogBaseUnits& units)
{
    CStatic* waitingLabel = nullptr;
    for (const DialogItemTemplate& item : resource.items) {
        CWnd* control = makeControlObject(item.className);
        control->windowState().frameworkControl = true;
        const CRect place = dialogRectToPixels(item.x, item.y, item.cx, item.cy, units);
        const DWORD style = item.style | WS_CHILD | (item.hidden ? 0 : WS_VISIBLE);
        if (!control->CreateEx(item.exStyle, item.className.c_str(), item.text.c_str(), style,
                place.left, place.top, place.Width(), place.Height(), dialog->m_hWnd,
                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)))) {
            // A control that cannot be made has ended itself; the dialog goes on without it.
            continue;
        }
        // A label waits for the next control that is really created, because a failed CreateEx
        // skips these lines. It is used up before the current item is looked at, so of two labels
        // in a row with '&' the first gets the second as its buddy.
        if (waitingLabel)
            waitingLabel->setBuddy(control);
        waitingLabel = nullptr;
        if (auto* label = dynamic_cast<CStatic*>(control);
            label && item.text.find('&') != std::string::npos)
            waitingLabel = label;
    }
    return true;
}

} // namespace lumora::afx
