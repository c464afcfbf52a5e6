#pragma once

// The process's table of kernel handles. A HANDLE is a number (a multiple of 4, never 0
// and never INVALID_HANDLE_VALUE) that the table maps to a shared KernelObject. Numbers
// are not reused while the process runs, so a stale handle fails instead of reaching a
// newer object. Any thread may call; lookups hand out shared references, so an object
// that one thread is waiting on survives another thread's CloseHandle until the wait
// ends.
//
// The table is never destroyed: library destructors of other modules may still close
// handles while the process exits. Objects left open at exit need no cleanup here,
// because named objects whose holders are gone count as new for the next process.

#include "platform/kernel/KernelObject.h"
#include "platform/kernel/WinTypes.h"

#include <memory>

namespace lumora::kernel {

class HandleTable {
public:
    static HandleTable& instance();

    HANDLE insert(std::shared_ptr<KernelObject> object);
    std::shared_ptr<KernelObject> find(HANDLE handle) const;
    // Removes the handle; the object is returned so that the caller decides when it ends.
    std::shared_ptr<KernelObject> remove(HANDLE handle);

    template <typename T> std::shared_ptr<T> findAs(HANDLE handle) const
    {
        return std::dynamic_pointer_cast<T>(find(handle));
    }

private:
    HandleTable();
    struct State;
    State* m_state;
};

} // namespace lumora::kernel
