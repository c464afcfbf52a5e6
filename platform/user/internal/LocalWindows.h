#pragma once

// The windows of this process: for each handle, what answers its messages (a handler
// object or a plain window procedure) and the queue of the thread that owns it. The
// shared window directory says which process owns a window; this table finds the owner
// thread and the code inside the process.
//
// Windows of a thread that ends are dropped from here and from the directory, without
// calling their procedures (their objects may be gone by then).

#include "platform/user/Messages.h"
#include "platform/user/WindowHandler.h"

#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace lumora::user {

class ThreadQueue;

struct LocalWindow {
    WindowHandler* handler = nullptr;
    WNDPROC procedure = nullptr;
    pid_t ownerThread = 0;
    std::shared_ptr<ThreadQueue> owner; // null once the owner thread has ended
};

class LocalWindows {
public:
    static LocalWindows& instance();

    void add(HWND hwnd, const LocalWindow& window);
    void remove(HWND hwnd);
    std::optional<LocalWindow> find(HWND hwnd);
    // Removes and returns the windows of one thread.
    std::vector<HWND> takeWindowsOfThread(pid_t thread);
    // Whether `thread` owns any window of this process.
    bool ownsAny(pid_t thread);
    // The window's code when the calling thread owns it.
    std::optional<LocalWindow> findOwnedByCaller(HWND hwnd);

    struct Impl;

private:
    LocalWindows();
    Impl* m_impl;
};

} // namespace lumora::user
