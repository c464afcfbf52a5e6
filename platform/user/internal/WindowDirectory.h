#pragma once

// The window directory: one table per user namespace, shared by every process, that
// names every live window with its owner and state, so that any process can answer
// IsWindow, GetParent, IsIconic and IsWindowVisible without asking the owner.
//
// Model: a fixed table of 4096 entries in the file <private runtime folder>/windows.dir,
// mapped by every process that uses windows. An entry holds the handle, the owning
// process (pid and start time), the owning thread, the parent handle and the state
// flags. A handle is (generation << 12) | slot: the generation of a slot goes up each time
// the slot is taken, so a handle is never reused while the file lives, and a lookup is
// one slot. Handles are non-zero, at least 0x1000, and never one of the special values
// (0xFFFF, and (HWND)-1, -2, -3).
//
// Rules:
// - Every access holds the file's flock (shared to read, exclusive to change) and a
//   process-local mutex; the kernel drops the flock of a process that dies, so a crash
//   never leaves the table locked.
// - An entry whose owner process no longer runs (or runs under a reused pid with another
//   start time) is not a window; its slot is taken back when a new window needs one.
// - The file is private to the user (mode 0600 in a 0700 folder). A file of another
//   layout (wrong magic or version) is set up anew.
//
// Hazard: the table is of fixed size; when all 4096 slots hold live windows, add() fails.

#include "platform/kernel/Result.h"
#include "platform/kernel/WinTypes.h"
#include "platform/user/WindowState.h"

#include <cstdint>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace lumora::user {

struct WindowRecord {
    HWND handle = 0;
    pid_t ownerProcess = 0;
    pid_t ownerThread = 0;
    HWND parent = 0;
    DWORD state = 0; // WINDOW_ flags
};

class WindowDirectory {
public:
    // The directory of this user's namespace, opened on first use and kept for the life of
    // the process; an error when the private runtime folder or the file is refused.
    static Result<WindowDirectory*> shared();

    // Enters a window owned by the calling process and `ownerThread`.
    Result<HWND> add(pid_t ownerThread, HWND parent, DWORD state);
    // Removes a window (any owner); nothing when it is not there.
    void remove(HWND handle);

    // The record of a live window; nullopt for 0, unknown, removed or dead-owner handles.
    std::optional<WindowRecord> find(HWND handle);

    // Sets and clears state bits of a live window; the state before, or nullopt.
    std::optional<DWORD> changeState(HWND handle, DWORD set, DWORD clear);
    // The live windows whose parent is `handle`.
    std::vector<HWND> childrenOf(HWND handle);

    // The foreground and focus windows of the user's session, as their owners last set
    // them; 0 when none or when that window has ended.
    HWND foreground();
    void setForeground(HWND handle);
    HWND focus();
    void setFocus(HWND handle);

    struct Impl;

private:
    explicit WindowDirectory(Impl* impl)
        : m_impl(impl)
    { }
    Impl* m_impl;
};

} // namespace lumora::user
