#pragma once

// What the standard controls share: telling the parent (WM_COMMAND with the control's id
// and a notification code), and answering WM_GETTEXT from a text the control holds.

#include "platform/afx/core/CString.h"
#include "platform/user/Messages.h"

#include <QString>

#include <string>

class CWnd;

namespace lumora::afx {

void notifyParent(CWnd* control, UINT code);

inline QString qtext(LPCSTR text)
{
    return QString::fromUtf8(text ? text : "");
}

inline std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// WM_GETTEXT into (bufferSize, buffer); returns the bytes copied.
LRESULT copyText(const std::string& text, WPARAM bufferSize, LPARAM buffer);

// A label's text without its mnemonic marks ("&&" stays one '&').
QString withoutMnemonic(const QString& text);

} // namespace lumora::afx
