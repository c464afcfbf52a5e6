#pragma once

// The object behind a mutex handle: a robust, recursive pthread mutex, either in this
// process's memory (unnamed) or process-shared in a NamedSharedMemory block (named).
//
// Robust: when the owning thread or process ends while holding it, the next wait gets
// the mutex with WAIT_ABANDONED. Recursive: the owner may wait again; every successful
// wait needs its own release. All handles of one name in a process share one object,
// which records the owning thread of this process, so that a release through any of
// them works and a non-owner's release is refused without touching the mutex.
//
// Hazard: a robust mutex that a thread of this process owns is linked into that
// thread's robust list, which the kernel walks when the thread ends. Its memory must
// therefore stay mapped until then, so an object closed while this process still owns it
// leaves its block mapped (a few bytes) instead of freeing it.

#include "platform/kernel/KernelObject.h"
#include "platform/kernel/Result.h"
#include "platform/kernel/WinTypes.h"

#include <memory>
#include <string_view>

namespace lumora::kernel {

class MutexObject final : public KernelObject {
public:
    static constexpr Kind objectKind = Kind::mutex;

    struct Created {
        std::shared_ptr<MutexObject> mutex;
        bool existed = false; // a live mutex of that name was there already
    };

    // Creates the mutex, or attaches to the live one of that name (an empty name makes an
    // unnamed one). `initialOwner` takes ownership atomically with the creation, and is
    // ignored when the mutex existed. Errors carry Win32 numbers.
    static Result<Created> create(std::string_view name, bool initialOwner);
    // Attaches to the live mutex of that name: ERROR_FILE_NOT_FOUND when there is none.
    static Result<std::shared_ptr<MutexObject>> open(std::string_view name);
    ~MutexObject() override;

    // WAIT_OBJECT_0, WAIT_ABANDONED (obtained from a dead owner, now consistent and held),
    // WAIT_TIMEOUT or WAIT_FAILED (with the last error set). INFINITE waits without limit.
    DWORD wait(DWORD timeoutMs);
    // False, with ERROR_NOT_OWNER, when the calling thread does not own the mutex.
    bool release();

    struct State;
    explicit MutexObject(std::unique_ptr<State> state);

private:
    std::unique_ptr<State> m_state;
};

} // namespace lumora::kernel
