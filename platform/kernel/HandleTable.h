#pragma once

// The process's table of kernel handles. A HANDLE is a number (a multiple of 4, never 0
// and never INVALID_HANDLE_VALUE) that names a slot of the table and the generation of
// that slot, so that a stale handle fails instead of reaching a newer object in a reused
// slot. Any thread may call; lookups hand out shared references, so an object that one
// thread is waiting on survives another thread's CloseHandle until the wait ends.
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

    // The object if it is a T, else null.
    template <typename T> std::shared_ptr<T> findAs(HANDLE handle) const
    {
        auto object = find(handle);
        if (!object || object->kind() != T::objectKind)
            return nullptr;
        return std::static_pointer_cast<T>(std::move(object));
    }

private:
    HandleTable();
    struct State;
    State* m_state;
};

} // namespace lumora::kernel
