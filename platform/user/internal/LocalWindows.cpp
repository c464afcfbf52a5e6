/*
 * Keeps the process-wide table from window handle to the code and queue that answer it, guarded by
 * one mutex. Lookups hand out copies, so callers can run a window's code without holding the lock.
 * Building the table also registers for the end of threads: a finished thread's windows leave this
 * table first and the shared directory after it.
 */
#include "platform/user/internal/LocalWindows.h"

#include "platform/user/internal/ProcessIdentity.h"
#include "platform/user/internal/ThreadQueue.h"
#include "platform/user/internal/WindowDirectory.h"

#include <map>
#include <mutex>

namespace lumora::user {

struct LocalWindows::Impl {
    std::mutex lock;
    std::map<HWND, LocalWindow> windows;
};

namespace {

// The thread's windows go with it; their objects may already be gone, so no procedure
// is called.
void dropWindowsOfThread(pid_t thread)
{
    // Taken out in one step under the table's lock; the directory is then called without that
    // lock.
    std::vector<HWND> ended = LocalWindows::instance().takeWindowsOfThread(thread);
    if (ended.empty())
        return;
    auto directory = WindowDirectory::shared();
    if (!directory)
        return;
    for (HWND hwnd : ended)
        (*directory)->remove(hwnd);
}

} // namespace

LocalWindows::LocalWindows()
    : m_impl(new Impl)
{
    // Happens on the first use of instance(), so it is in place before a window can be added.
    ThreadQueue::setThreadEndObserver(&dropWindowsOfThread);
}

LocalWindows& LocalWindows::instance()
{
    // Kept for the life of the process: ending threads and exit handlers still use it.
    static auto* windows = new LocalWindows;
    return *windows;
}

void LocalWindows::add(HWND hwnd, const LocalWindow& window)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    m_impl->windows[hwnd] = window;
}

void LocalWindows::remove(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    m_impl->windows.erase(hwnd);
}

std::optional<LocalWindow> LocalWindows::find(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    auto found = m_impl->windows.find(hwnd);
    if (found == m_impl->windows.end())
        return std::nullopt;
    // The copy shares ownership of the queue but not of the handler: the queue outlives a removal
    // from the table, the handler only as long as its own owner keeps it.
    return found->second;
}

std::vector<HWND> LocalWindows::takeWindowsOfThread(pid_t thread)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    std::vector<HWND> taken;
    for (auto it = m_impl->windows.begin(); it != m_impl->windows.end();) {
        if (it->second.ownerThread == thread) {
            taken.push_back(it->first);
            // erase gives the next entry, so the iterator is advanced only in the other branch.
            it = m_impl->windows.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

bool LocalWindows::ownsAny(pid_t thread)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    for (const auto& [hwnd, window] : m_impl->windows)
        if (window.ownerThread == thread)
            return true;
    return false;
}

// Another thread's window and no window both give nullopt; a caller that must tell them apart asks
// the directory.
std::optional<LocalWindow> LocalWindows::findOwnedByCaller(HWND hwnd)
{
    auto window = find(hwnd);
    if (!window || window->ownerThread != currentThreadId())
        return std::nullopt;
    return window;
}

} // namespace lumora::user
