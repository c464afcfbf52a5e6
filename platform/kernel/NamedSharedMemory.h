#pragma once

// A named POSIX shared-memory object that lives as long as a Windows named object: while
// some process holds it. Named mutexes and named file mappings are built on it.
//
// Liveness does not rest on a count in the memory, which a killed process would leave
// wrong. Each holder keeps a shared flock on a companion "hold" file in the private
// runtime folder; the kernel drops the lock when the holder closes it or dies. So:
//   - attaching finds the object alive exactly when some other holder's lock is there;
//     an object whose holders all died (nobody unlinked it) counts as NEW: it is removed
//     and made again, zero-filled, and reported as not existing before;
//   - opening an object that is not alive fails with ERROR_FILE_NOT_FOUND;
//   - the holder that detaches last (an exclusive non-blocking flock then succeeds)
//     unlinks the object.
// Attach and detach of one name are serialised across processes and threads by an
// exclusive flock on a second, never removed, "lock" file, so that the liveness check
// and the unlink never race with another attach. That lock is only held for a few
// system calls; waiting for it gives up after 10 s (ERROR_TIMEOUT).
//
// Errors are Win32 numbers in Error::code.

#include "platform/kernel/Result.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lumora::kernel {

class NamedSharedMemory {
public:
    enum class Disposition { createOrOpen, openExisting };
    // Prepares a newly made object (already sized and zero-filled) before any other
    // process can attach to it.
    using Initialiser = std::function<Status(int fd, std::size_t size)>;

    // `kind` keeps objects of different types apart ("mutex", "map").
    static Result<std::unique_ptr<NamedSharedMemory>> attach(std::string_view kind,
        std::string_view name, Disposition disposition, std::size_t sizeWhenNew,
        const Initialiser& initialise);
    ~NamedSharedMemory();
    NamedSharedMemory(const NamedSharedMemory&) = delete;
    NamedSharedMemory& operator=(const NamedSharedMemory&) = delete;

    int fd() const;
    std::size_t size() const;
    // Whether a live object of this name was there before this attach.
    bool existed() const;

    struct State; // defined in the .cpp only

private:
    explicit NamedSharedMemory(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace lumora::kernel
