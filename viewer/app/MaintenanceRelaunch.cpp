/*
 * Opens the viewer through the shell and reduces the result to started or not.
 */
#include "viewer/app/MaintenanceRelaunch.h"

#include "platform/shell/ShellExecute.h"
#include "platform/user/Messages.h"

bool StartMaintenanceRun(LPCSTR viewerPath, LPCSTR keyword)
{
    if (!viewerPath || !*viewerPath)
        return false;
    const HINSTANCE started = ShellExecute(0, "open", viewerPath, keyword, nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success by a value above 32; 2, for example, means file not found.
    return lumora::shell::shellExecuteCode(started) > 32;
}
