/*
 * Looks the handle up among permanent windows; null skips the lookup.
 */
#include "platform/shell/internal/DialogOwner.h"

#include "platform/afx/ui/CWnd.h"

namespace lumora::shell {

QWidget* dialogOwner(HWND owner)
{
    return owner ? CWnd::FromHandlePermanent(owner) : nullptr;
}

} // namespace lumora::shell
