/*
 * Turns each window call into a request code with up to two integers and has the window's owner
 * carry it out through request(). On the owner thread that is a direct call of carryOutRequest;
 * from elsewhere the same code travels as a message and the answer comes back as its result. The
 * note functions work without a request: the owner writes its window's new state straight into the
 * directory.
 */
#include "platform/user/WindowRequests.h"

#include "platform/kernel/LastError.h"
#include "platform/user/Messaging.h"
#include "platform/user/WindowQueries.h"
#include "platform/user/internal/LocalWindows.h"
#include "platform/user/internal/OwnerRequests.h"
#include "platform/user/internal/WindowDirectory.h"

using namespace lumora::user;

namespace {

// Long enough for a busy owner, short enough that a caller never hangs on a stuck one.
constexpr UINT REQUEST_TIMEOUT_MS = 5000;

// Keeps a failed delivery apart from an answer of 0. A failed one leaves result at 0, which
// SetFocus returns as it is.
struct RequestOutcome {
    bool delivered = false;
    LRESULT result = 0;
};

RequestOutcome request(HWND hwnd, UINT kind, WPARAM wParam = 0, LPARAM lParam = 0)
{
    // A window of another thread in this process is not found here, so it takes the message path
    // too.
    if (auto window = LocalWindows::instance().findOwnedByCaller(hwnd))
        return { true, carryOutRequest(*window, hwnd, kind, wParam, lParam) };
    DWORD_PTR result = 0;
    if (!SendMessageTimeout(
            hwnd, kind, wParam, lParam, SMTO_ABORTIFHUNG, REQUEST_TIMEOUT_MS, &result))
        return {};
    return { true, static_cast<LRESULT>(result) };
}

BOOL asBool(const RequestOutcome& outcome)
{
    return outcome.delivered && outcome.result != 0 ? TRUE : FALSE;
}

WindowDirectory* directoryForOwner(HWND hwnd)
{
    auto directory = WindowDirectory::shared();
    if (!directory || !LocalWindows::instance().findOwnedByCaller(hwnd)) {
        // IsWindow tells another owner's window from a dead handle. Without a directory it finds
        // nothing either, so the error is then ERROR_INVALID_WINDOW_HANDLE.
        SetLastError(IsWindow(hwnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return *directory;
}

} // namespace

BOOL ShowWindow(HWND hwnd, int showCommand)
{
    if (showCommand < SW_HIDE || showCommand > SW_FORCEMINIMIZE)
        return lumora::kernel::failWith(ERROR_INVALID_PARAMETER);
    return asBool(request(hwnd, REQUEST_SHOW, static_cast<WPARAM>(showCommand)));
}

BOOL SetForegroundWindow(HWND hwnd)
{
    return asBool(request(hwnd, REQUEST_FOREGROUND));
}

BOOL BringWindowToTop(HWND hwnd)
{
    return asBool(request(hwnd, REQUEST_RAISE));
}

HWND SetFocus(HWND hwnd)
{
    // With no window there is no owner to ask, so the directory is changed directly, from
    // whichever thread calls.
    if (hwnd == 0) {
        auto directory = WindowDirectory::shared();
        if (!directory)
            return 0;
        const HWND before = (*directory)->focus();
        (*directory)->setFocus(0);
        return before;
    }
    return static_cast<HWND>(request(hwnd, REQUEST_FOCUS).result);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int, int, int, int, UINT flags)
{
    // The order handle travels as wParam and the flags as lParam; carryOutRequest gets them in
    // these places on both paths.
    return asBool(request(hwnd, REQUEST_WINDOW_POS, insertAfter, static_cast<LPARAM>(flags)));
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    return asBool(request(hwnd, REQUEST_ENABLE, enable ? 1 : 0));
}

namespace lumora::user {

BOOL noteWindowState(HWND hwnd, DWORD set, DWORD clear)
{
    WindowDirectory* directory = directoryForOwner(hwnd);
    return directory && directory->changeState(hwnd, set, clear) ? TRUE : FALSE;
}

BOOL noteFocus(HWND hwnd)
{
    WindowDirectory* directory = directoryForOwner(hwnd);
    if (!directory)
        return FALSE;
    directory->setFocus(hwnd);
    return TRUE;
}

BOOL noteForeground(HWND hwnd)
{
    WindowDirectory* directory = directoryForOwner(hwnd);
    if (!directory)
        return FALSE;
    directory->setForeground(hwnd);
    return TRUE;
}

} // namespace lumora::user
