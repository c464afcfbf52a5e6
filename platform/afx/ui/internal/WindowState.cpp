/*
 * A new window state starts with the framework's own procedure, and is destroyed here, where its
 * owned types are complete.
 */
#include "platform/afx/ui/internal/WindowState.h"

#include "platform/afx/ui/CMenu.h"
#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/internal/NonClientArea.h"
#include "platform/afx/ui/internal/WindowLink.h"

namespace lumora::afx {

WindowState::WindowState()
    : procedure(frameworkWindowProc)
{ }

WindowState::~WindowState() = default;

} // namespace lumora::afx
