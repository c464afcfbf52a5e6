/*
 * Sends a control's notifications to its parent window, copies held text into a caller's buffer,
 * and strips mnemonic marks from labels, without shared state.
 */
#include "platform/afx/ui/internal/ControlSupport.h"

#include "platform/afx/ui/CWnd.h"
#include "platform/user/Messaging.h"
#include "platform/user/WindowQueries.h"

#include <algorithm>
#include <cstring>

namespace lumora::afx {

// Without a window or a parent nothing is sent. SendMessage returns only once the parent has
// handled the command.
void notifyParent(CWnd* control, UINT code)
{
    if (!control || !control->m_hWnd)
        return;
    const HWND parent = ::GetParent(control->m_hWnd);
    if (parent == 0)
        return;
    ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(control->GetDlgCtrlID(), static_cast<int>(code)),
        static_cast<LPARAM>(control->m_hWnd));
}

LRESULT copyText(const std::string& text, WPARAM bufferSize, LPARAM buffer)
{
    if (bufferSize == 0 || buffer == 0)
        return 0;
    // One byte stays free for the terminator: "Label" into 4 bytes copies "Lab" and returns 3.
    const size_t length = std::min<size_t>(text.size(), bufferSize - 1);
    std::memcpy(reinterpret_cast<char*>(buffer), text.data(), length);
    reinterpret_cast<char*>(buffer)[length] = '\0';
    return static_cast<LRESULT>(length);
}

QString withoutMnemonic(const QString& text)
{
    QString plain;
    for (int index = 0; index < text.size(); ++index) {
        // The character after a mark is kept whatever it is, so "&&" yields "&"; a lone mark at
        // the end is dropped.
        if (text[index] == '&' && index + 1 < text.size()) {
            ++index;
            plain += text[index];
        } else if (text[index] != '&') {
            plain += text[index];
        }
    }
    return plain;
}

} // namespace lumora::afx
