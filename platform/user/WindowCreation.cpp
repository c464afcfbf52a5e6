/*
 * Registers a window in two tables, the shared directory and this process's LocalWindows, and
 * takes it out of both again. Creation runs on the thread that will own the window: it checks the
 * arguments, gets the message endpoint running, publishes the handle and then calls the window's
 * own code. Ending happens on the same thread, and the last messages are delivered while both
 * tables still know the handle.
 */
#include "platform/user/WindowCreation.h"

#include "platform/kernel/LastError.h"
#include "platform/user/UserErrors.h"
#include "platform/user/WindowState.h"
#include "platform/user/internal/LocalWindows.h"
#include "platform/user/internal/MessageEndpoint.h"
#include "platform/user/internal/ProcessIdentity.h"
#include "platform/user/internal/ThreadQueue.h"
#include "platform/user/internal/WindowDirectory.h"
#include "platform/user/internal/WindowDispatch.h"

#include <cerrno>
#include <set>

namespace lumora::user {

namespace {

DWORD stateFromStyle(DWORD style, DWORD exStyle)
{
    DWORD state = 0;
    if (style & WS_VISIBLE)
        state |= WINDOW_VISIBLE;
    if (style & WS_MINIMIZE)
        state |= WINDOW_MINIMIZED;
    if (style & WS_MAXIMIZE)
        state |= WINDOW_MAXIMIZED;
    if (style & WS_DISABLED)
        state |= WINDOW_DISABLED;
    if (exStyle & WS_EX_TOPMOST)
        state |= WINDOW_TOPMOST;
    return state;
}

HWND failCreate(DWORD error)
{
    SetLastError(error);
    return 0;
}

HWND registerWindow(
    WindowHandler* handler, WNDPROC procedure, HWND parent, DWORD style, DWORD exStyle)
{
    if (!handler && !procedure)
        return failCreate(ERROR_INVALID_PARAMETER);
    auto directory = WindowDirectory::shared();
    if (!directory)
        return failCreate(kernel::win32ErrorFromErrno(directory.error().code));
    if (parent != 0 && !(*directory)->find(parent))
        return failCreate(ERROR_INVALID_WINDOW_HANDLE);
    // Listening before the handle is published: whoever finds it can reach it.
    if (auto endpoint = MessageEndpoint::running(); !endpoint)
        return failCreate(kernel::win32ErrorFromErrno(endpoint.error().code));
    auto queue = ThreadQueue::current();
    auto hwnd = (*directory)->add(currentThreadId(), parent, stateFromStyle(style, exStyle));
    if (!hwnd) {
        const int code = hwnd.error().code;
        return failCreate(
            code == ENOSPC ? ERROR_NO_MORE_USER_HANDLES : kernel::win32ErrorFromErrno(code));
    }
    LocalWindow window { handler, procedure, currentThreadId(), queue };
    // Entered before WM_CREATE so that the window's code can already use its handle, for instance
    // in SetTimer, which looks the owner up here.
    LocalWindows::instance().add(*hwnd, window);
    if (callWindow(window, *hwnd, WM_CREATE, 0, 0) == -1) {
        // The window ends with WM_DESTROY and WM_NCDESTROY like any other. The error is set
        // afterwards, so calls made while handling those messages cannot overwrite it.
        DestroyWindow(*hwnd);
        return failCreate(ERROR_INVALID_WINDOW_HANDLE);
    }
    return *hwnd;
}

// Windows whose DestroyWindow is under way on this thread: a second call from their own
// WM_DESTROY handling does nothing.
thread_local std::set<HWND> windowsEnding;

} // namespace

HWND createWindow(WindowHandler* handler, HWND parent, DWORD style, DWORD exStyle)
{
    return registerWindow(handler, nullptr, parent, style, exStyle);
}

HWND createWindow(WNDPROC procedure, HWND parent, DWORD style, DWORD exStyle)
{
    return registerWindow(nullptr, procedure, parent, style, exStyle);
}

} // namespace lumora::user

using namespace lumora::user;

BOOL DestroyWindow(HWND hwnd)
{
    auto window = LocalWindows::instance().findOwnedByCaller(hwnd);
    auto directory = WindowDirectory::shared();
    if (!window || !directory) {
        const bool exists = directory && (*directory)->find(hwnd);
        return lumora::kernel::failWith(exists ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    }
    // The insert fails when the handle is already in the set, that is, when the window's own
    // ending led back here; this stops the recursion.
    if (!windowsEnding.insert(hwnd).second)
        return TRUE;
    // Children owned by other threads stay alive. Their parent handle then names no window, and
    // GetParent gives 0 for them.
    for (HWND child : (*directory)->childrenOf(hwnd)) {
        if (LocalWindows::instance().findOwnedByCaller(child))
            DestroyWindow(child);
    }
    callWindow(*window, hwnd, WM_DESTROY, 0, 0);
    callWindow(*window, hwnd, WM_NCDESTROY, 0, 0);
    LocalWindows::instance().remove(hwnd);
    (*directory)->remove(hwnd);
    // The entry is gone from the table by now, but window is a copy and still holds the queue.
    if (window->owner)
        window->owner->forgetWindow(hwnd);
    windowsEnding.erase(hwnd);
    return TRUE;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE)
        DestroyWindow(hwnd);
    return 0;
}
