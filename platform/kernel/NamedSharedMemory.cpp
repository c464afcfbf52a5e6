/*
 * Ties the life of a shared-memory object to flocks on its hold file. An attach takes the lock
 * file of the name, tries the hold file exclusively to learn whether anybody else is there, opens
 * or remakes the memory, and ends with a shared lock that it keeps. The destructor drops that
 * lock, repeats the test under the same lock file, and unlinks the object when nobody is left.
 */
#include "platform/kernel/NamedSharedMemory.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/UniqueFd.h"
#include "platform/kernel/UserPaths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>

namespace lumora::kernel {

namespace {

constexpr auto serialisationDeadline = std::chrono::seconds(10);

struct ObjectPaths {
    std::string sharedName; // for shm_open
    std::string lockFile; // serialises attach and detach
    std::string holdFile; // one shared flock per holder
};

Error systemError(const std::string& what, int errnoValue)
{
    return Error { static_cast<int>(win32ErrorFromErrno(errnoValue)),
        what + ": " + std::strerror(errnoValue) };
}

Result<ObjectPaths> pathsFor(std::string_view kind, std::string_view name)
{
    auto runtime = privateRuntimeDir();
    if (!runtime)
        return Error { static_cast<int>(ERROR_ACCESS_DENIED), runtime.error().message };
    const std::string folder = *runtime + "kernel-objects";
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return systemError("cannot create " + folder, errno);
    struct stat info { };
    // EEXIST above also covers a plain file or a symbolic link of that name, so the type is
    // checked here. lstat does not follow a link, which therefore counts as no folder.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Error { static_cast<int>(ERROR_ACCESS_DENIED), folder + " is not a folder" };
    ObjectPaths paths;
    paths.sharedName = sharedObjectName(kind, name);
    // The shared name begins with a '/', which is cut off for use as a file name. For user 1000,
    // no namespace, kind "map" and name "x", "/lumora.1000..map.x" gives "lumora.1000..map.x.lock"
    // and "lumora.1000..map.x.hold" in the folder.
    const std::string base = folder + "/" + paths.sharedName.substr(1);
    paths.lockFile = base + ".lock";
    paths.holdFile = base + ".hold";
    return paths;
}

Result<UniqueFd> openLockFile(const std::string& path, int flags)
{
    // O_CLOEXEC matters for liveness: a started program that inherited the descriptor would share
    // its flock and keep the object alive after we are gone. O_NOFOLLOW makes the open fail when
    // the file is a symbolic link.
    UniqueFd fd(open(path.c_str(), flags | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd)
        return systemError("cannot open " + path, errno);
    return fd;
}

// Polls rather than blocks, so that a holder that was stopped cannot stall us for ever.
Result<UniqueFd> lockExclusively(const std::string& path)
{
    auto fd = openLockFile(path, O_CREAT);
    if (!fd)
        return fd.error();
    const auto deadline = std::chrono::steady_clock::now() + serialisationDeadline;
    auto pause = std::chrono::microseconds(20);
    while (flock(fd->get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return systemError("cannot lock " + path, errno);
        if (std::chrono::steady_clock::now() >= deadline)
            return Error { static_cast<int>(ERROR_TIMEOUT), path + " stays locked" };
        std::this_thread::sleep_for(pause);
        // The pauses double from 20 microseconds (40, 80, 160, 320, 640) and then stay at 1000, so
        // a short wait ends quickly and a long one costs little processor time.
        pause = std::min(pause * 2, std::chrono::microseconds(1000));
    }
    return std::move(*fd);
}

// True when no other holder has a lock on the hold file; `hold` then holds it exclusively.
Result<bool> nobodyElseHolds(const UniqueFd& hold)
{
    // A flock belongs to the open file, not to the process, so a second attachment inside this
    // same process counts as another holder too.
    if (flock(hold.get(), LOCK_EX | LOCK_NB) == 0)
        return true;
    if (errno == EWOULDBLOCK)
        return false;
    return systemError("cannot test the holders", errno);
}

} // namespace

struct NamedSharedMemory::State {
    ObjectPaths paths;
    UniqueFd memory;
    UniqueFd hold;
    std::size_t size = 0;
    bool existed = false;
};

namespace {

// Call with the lock file held and no object left under the name, since O_EXCL refuses to reuse
// one. When sizing or initialising fails, the half-made object is unlinked, so that a later attach
// cannot find it.
Status createFresh(const ObjectPaths& paths, std::size_t size,
    const NamedSharedMemory::Initialiser& initialise, UniqueFd& memory)
{
    memory.reset(shm_open(paths.sharedName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
    if (!memory)
        return systemError("cannot create " + paths.sharedName, errno);
    Status prepared = success();
    if (ftruncate(memory.get(), static_cast<off_t>(size)) != 0)
        prepared = systemError("cannot size " + paths.sharedName, errno);
    else if (initialise)
        prepared = initialise(memory.get(), size);
    if (!prepared) {
        memory.reset();
        shm_unlink(paths.sharedName.c_str());
    }
    return prepared;
}

// Opens the live object, or (when allowed) makes it anew. `alone`: no other holder.
Status reachMemory(NamedSharedMemory::State& state, bool alone,
    NamedSharedMemory::Disposition disposition, std::size_t sizeWhenNew,
    const NamedSharedMemory::Initialiser& initialise)
{
    const ObjectPaths& paths = state.paths;
    if (!alone) {
        state.memory.reset(shm_open(paths.sharedName.c_str(), O_RDWR, 0));
        state.existed = state.memory.valid();
        // ENOENT is not an error here: the hold file is in use but the memory has no name. Such an
        // object counts as missing, and the disposition below decides whether it is made.
        if (!state.memory && errno != ENOENT)
            return systemError("cannot open " + paths.sharedName, errno);
    } else {
        // Whatever is left under the name belonged to holders that died.
        shm_unlink(paths.sharedName.c_str());
    }
    if (state.memory)
        return success();
    if (disposition == NamedSharedMemory::Disposition::openExisting) {
        // The attach has just opened this hold file with O_CREAT, perhaps making it. With no other
        // holder it would only be left behind, so it goes while the lock file is still ours.
        if (alone)
            unlink(paths.holdFile.c_str());
        return Error { static_cast<int>(ERROR_FILE_NOT_FOUND), "no live " + paths.sharedName };
    }
    return createFresh(paths, sizeWhenNew, initialise, state.memory);
}

} // namespace

// The lock in `serialised` lasts until the return, so others see the liveness test, the making of
// the memory and the taking of the hold as one step.
Result<std::unique_ptr<NamedSharedMemory>> NamedSharedMemory::attach(std::string_view kind,
    std::string_view name, Disposition disposition, std::size_t sizeWhenNew,
    const Initialiser& initialise)
{
    auto paths = pathsFor(kind, name);
    if (!paths)
        return paths.error();
    auto serialised = lockExclusively(paths->lockFile);
    if (!serialised)
        return serialised.error();
    auto hold = openLockFile(paths->holdFile, O_CREAT);
    if (!hold)
        return hold.error();
    auto alone = nobodyElseHolds(*hold);
    if (!alone)
        return alone.error();

    auto state = std::make_unique<State>();
    state->paths = *paths;
    if (auto reached = reachMemory(*state, *alone, disposition, sizeWhenNew, initialise); !reached)
        return reached.error();
    // When we are alone this turns the exclusive lock of the test into a shared one; otherwise it
    // is the first lock on this descriptor. The change need not be atomic, which the lock file
    // covers. Closing the descriptor ends the hold, so the state keeps it.
    if (flock(hold->get(), LOCK_SH | LOCK_NB) != 0)
        return systemError("cannot hold " + paths->holdFile, errno);
    state->hold = std::move(*hold);
    struct stat info { };
    if (fstat(state->memory.get(), &info) != 0)
        return systemError("cannot inspect " + paths->sharedName, errno);
    // An object that was already there keeps the size its maker gave it, so the size comes from
    // the kernel and not from `sizeWhenNew`.
    state->size = static_cast<std::size_t>(info.st_size);
    return std::unique_ptr<NamedSharedMemory>(new NamedSharedMemory(std::move(state)));
}

NamedSharedMemory::NamedSharedMemory(std::unique_ptr<State> state)
    : m_state(std::move(state))
{ }

NamedSharedMemory::~NamedSharedMemory()
{
    // Without the serialisation lock we only let go; the next attach then finds no holder
    // and removes the object itself.
    auto serialised = lockExclusively(m_state->paths.lockFile);
    // Our own hold has to go before the test, because its shared lock would make the exclusive try
    // below fail.
    m_state->hold.reset();
    if (!serialised)
        return;
    // No O_CREAT: if the hold file is already gone, this ends here instead of making it again.
    auto probe = openLockFile(m_state->paths.holdFile, 0);
    if (!probe)
        return;
    if (auto alone = nobodyElseHolds(*probe); alone && *alone) {
        // Unlinking removes only the name. Mappings made from the descriptor stay usable until
        // they are unmapped.
        shm_unlink(m_state->paths.sharedName.c_str());
        unlink(m_state->paths.holdFile.c_str());
    }
}

int NamedSharedMemory::fd() const
{
    return m_state->memory.get();
}

std::size_t NamedSharedMemory::size() const
{
    return m_state->size;
}

bool NamedSharedMemory::existed() const
{
    return m_state->existed;
}

} // namespace lumora::kernel
