/*
 * Looks window facts up in the shared directory afresh on each call, so nothing is cached here and
 * no message goes to the owner. When the directory cannot be had, the queries answer as they do
 * for a handle that is no window.
 */
#include "platform/user/WindowQueries.h"

#include "platform/user/WindowState.h"
#include "platform/user/internal/ProcessIdentity.h"
#include "platform/user/internal/WindowDirectory.h"

#include <unistd.h>

using namespace lumora::user;

namespace {

// Deep enough for any real window tree; a guard against a table that says otherwise.
constexpr int MAX_PARENT_DEPTH = 64;

std::optional<WindowRecord> findWindow(HWND hwnd)
{
    auto directory = WindowDirectory::shared();
    if (!directory)
        return std::nullopt;
    return (*directory)->find(hwnd);
}

bool hasState(HWND hwnd, DWORD flag)
{
    auto record = findWindow(hwnd);
    return record && (record->state & flag);
}

} // namespace

BOOL IsWindow(HWND hwnd)
{
    return findWindow(hwnd) ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd)
{
    auto record = findWindow(hwnd);
    // The parent is looked up as well, because its handle stays in the child's record after the
    // parent has ended.
    if (!record || !findWindow(record->parent))
        return 0;
    return record->parent;
}

BOOL IsIconic(HWND hwnd)
{
    return hasState(hwnd, WINDOW_MINIMIZED) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    auto record = findWindow(hwnd);
    // Climbs from the window towards its top-level parent and stops at the first hidden one: a
    // visible button in a hidden frame passes at depth 0 and gives FALSE at depth 1. A chain that
    // has not ended after 64 records gives FALSE, so a loop of parents cannot hang the caller.
    for (int depth = 0; record && depth < MAX_PARENT_DEPTH; ++depth) {
        if (!(record->state & WINDOW_VISIBLE))
            return FALSE;
        if (record->parent == 0)
            return TRUE;
        record = findWindow(record->parent);
        if (!record)
            return TRUE; // the parent has ended: the window stands on its own
    }
    return FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    auto record = findWindow(hwnd);
    return record && !(record->state & WINDOW_DISABLED) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId)
{
    auto record = findWindow(hwnd);
    if (processId)
        *processId = record ? static_cast<DWORD>(record->ownerProcess) : 0;
    return record ? static_cast<DWORD>(record->ownerThread) : 0;
}

HWND GetForegroundWindow()
{
    auto directory = WindowDirectory::shared();
    return directory ? (*directory)->foreground() : 0;
}

HWND GetFocus()
{
    auto directory = WindowDirectory::shared();
    if (!directory)
        return 0;
    const HWND focus = (*directory)->focus();
    auto record = (*directory)->find(focus);
    // The directory may name a focus window of any process, so both ids must match the caller's.
    if (!record || record->ownerProcess != getpid() || record->ownerThread != currentThreadId())
        return 0;
    return focus;
}
