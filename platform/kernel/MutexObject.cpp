#include "platform/kernel/MutexObject.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/NamedSharedMemory.h"
#include "platform/kernel/ThreadIdentity.h"
#include "platform/kernel/UserPaths.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace lumora::kernel {

namespace {

constexpr std::uint32_t readyMark = 0x4C4D5458; // "LMTX"
constexpr auto readyDeadline = std::chrono::seconds(2);

// The shared layout of a named mutex. `ready` is published last by the creator, so that a
// process that maps the block never uses a mutex that is still being set up.
struct MutexBlock {
    std::atomic<std::uint32_t> ready;
    std::uint32_t mutexSize;
    pthread_mutex_t mutex;
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

Error failure(DWORD win32Error, std::string message)
{
    return Error { static_cast<int>(win32Error), std::move(message) };
}

Status initialiseBlock(MutexBlock& block, bool processShared)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_setpshared(
        &attributes, processShared ? PTHREAD_PROCESS_SHARED : PTHREAD_PROCESS_PRIVATE);
    const int result = pthread_mutex_init(&block.mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (result != 0)
        return failure(win32ErrorFromErrno(result), "cannot set up a mutex");
    block.mutexSize = sizeof(pthread_mutex_t);
    block.ready.store(readyMark, std::memory_order_release);
    return success();
}

bool waitUntilReady(const MutexBlock& block)
{
    const auto deadline = std::chrono::steady_clock::now() + readyDeadline;
    while (block.ready.load(std::memory_order_acquire) != readyMark) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::yield();
    }
    return block.mutexSize == sizeof(pthread_mutex_t);
}

int lockWithin(pthread_mutex_t* mutex, DWORD timeoutMs)
{
    if (timeoutMs == INFINITE)
        return pthread_mutex_lock(mutex);
    if (timeoutMs == 0)
        return pthread_mutex_trylock(mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer knows neither clocklock nor that a timed lock returning EOWNERDEAD
    // holds the mutex; its builds poll with trylock, which it fully understands.
    int result;
    while ((result = pthread_mutex_trylock(mutex)) == EBUSY
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return result;
#else
    // steady_clock is CLOCK_MONOTONIC, so a change of the wall clock moves no deadline.
    const auto sinceStart = deadline.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceStart);
    const timespec until { static_cast<time_t>(seconds.count()),
        static_cast<long>(std::chrono::nanoseconds(sinceStart - seconds).count()) };
    return pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &until);
#endif
}

void* mapBlock(int fd)
{
    void* address = mmap(nullptr, sizeof(MutexBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return address == MAP_FAILED ? nullptr : address;
}

} // namespace

struct MutexObject::State {
    MutexBlock* block = nullptr;
    bool mapped = false; // named: `block` is a mapping of `shared`; unnamed: heap
    std::unique_ptr<NamedSharedMemory> shared;
    // The thread of this process that owns the mutex (0: none of ours), and how many of
    // its waits it has not released; `depth` is only touched by that thread.
    std::atomic<pid_t> ownerThread { 0 };
    long depth = 0;

    void obtained(bool abandoned)
    {
        const pid_t self = currentThreadId();
        if (!abandoned && ownerThread.load() == self) {
            ++depth;
            return;
        }
        ownerThread = self;
        depth = 1;
    }
    void released()
    {
        if (--depth == 0)
            ownerThread = 0;
    }
};

MutexObject::MutexObject(std::unique_ptr<State> state)
    : KernelObject(objectKind)
    , m_state(std::move(state))
{ }

MutexObject::~MutexObject()
{
    if (m_state->ownerThread.load() != 0)
        return; // still in an owner's robust list: see the header
    if (m_state->mapped)
        munmap(m_state->block, sizeof(MutexBlock));
    else
        delete m_state->block;
    m_state->block = nullptr;
}

namespace {

Result<MutexObject::Created> createUnnamed(bool initialOwner)
{
    auto state = std::make_unique<MutexObject::State>();
    state->block = new MutexBlock();
    if (auto made = initialiseBlock(*state->block, false); !made) {
        delete state->block;
        return made.error();
    }
    auto mutex = std::make_shared<MutexObject>(std::move(state));
    if (initialOwner)
        mutex->wait(INFINITE);
    return MutexObject::Created { std::move(mutex), false };
}

// Maps the block of an attached object and checks that it is one of ours, set up.
Status mapAttached(MutexObject::State& state)
{
    if (state.shared->size() < sizeof(MutexBlock))
        return failure(ERROR_INVALID_HANDLE, "the named object is no mutex");
    if (!state.block) {
        state.block = static_cast<MutexBlock*>(mapBlock(state.shared->fd()));
        if (!state.block)
            return failure(win32ErrorFromErrno(errno), "cannot map a mutex");
    }
    state.mapped = true;
    if (!waitUntilReady(*state.block))
        return failure(ERROR_INVALID_HANDLE, "the named mutex was never set up");
    return success();
}

// Gives up a block that was mapped for an attach that then failed.
void discardBlock(MutexObject::State& state, bool owned)
{
    if (!state.block)
        return;
    if (owned)
        pthread_mutex_unlock(&state.block->mutex);
    munmap(state.block, sizeof(MutexBlock));
    state.block = nullptr;
}

Result<std::shared_ptr<MutexObject>> attachNamed(
    std::string_view name, NamedSharedMemory::Disposition disposition, bool initialOwner)
{
    auto state = std::make_unique<MutexObject::State>();
    bool ownedAtCreation = false;
    // The creator sets the mutex up, and takes it when asked, before any other process
    // can attach: the mapping it uses stays this object's mapping.
    auto initialise = [&](int fd, std::size_t) -> Status {
        state->block = static_cast<MutexBlock*>(mapBlock(fd));
        if (!state->block)
            return failure(win32ErrorFromErrno(errno), "cannot map a new mutex");
        if (auto made = initialiseBlock(*state->block, true); !made)
            return made;
        ownedAtCreation = initialOwner && pthread_mutex_lock(&state->block->mutex) == 0;
        return success();
    };
    auto shared
        = NamedSharedMemory::attach("mutex", name, disposition, sizeof(MutexBlock), initialise);
    if (!shared) {
        discardBlock(*state, ownedAtCreation);
        return shared.error();
    }
    state->shared = std::move(*shared);
    if (ownedAtCreation)
        state->obtained(false);
    if (auto mapped = mapAttached(*state); !mapped) {
        discardBlock(*state, ownedAtCreation);
        return mapped.error();
    }
    return std::make_shared<MutexObject>(std::move(state));
}

} // namespace

namespace {

// The named mutexes this process has attached, so that all its handles of one name share
// one object, and with it one record of which thread owns the mutex. The attach itself
// runs outside the table's lock (a creator may take the new mutex meanwhile); other
// threads asking for the same name wait for it to finish.
class AttachedMutexes {
public:
    static AttachedMutexes& instance()
    {
        static AttachedMutexes* attached = new AttachedMutexes();
        return *attached;
    }

    // The attached mutex of that name (true), or a new attachment (false).
    Result<std::pair<std::shared_ptr<MutexObject>, bool>> attach(
        std::string_view name, NamedSharedMemory::Disposition disposition, bool initialOwner)
    {
        const std::string key = sharedObjectName("mutex", name);
        {
            std::unique_lock lock(m_lock);
            m_changed.wait(lock, [&] { return !m_byName[key].attaching; });
            if (auto existing = m_byName[key].mutex.lock())
                return std::pair { std::move(existing), true };
            m_byName[key].attaching = true;
        }
        auto attached = attachNamed(name, disposition, initialOwner);
        {
            std::lock_guard lock(m_lock);
            Entry& entry = m_byName[key];
            entry.attaching = false;
            if (attached)
                entry.mutex = *attached;
        }
        m_changed.notify_all();
        if (!attached)
            return attached.error();
        return std::pair { std::move(*attached), false };
    }

private:
    struct Entry {
        std::weak_ptr<MutexObject> mutex;
        bool attaching = false;
    };
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<std::string, Entry> m_byName;
};

} // namespace

Result<MutexObject::Created> MutexObject::create(std::string_view name, bool initialOwner)
{
    if (name.empty())
        return createUnnamed(initialOwner);
    auto attached = AttachedMutexes::instance().attach(
        name, NamedSharedMemory::Disposition::createOrOpen, initialOwner);
    if (!attached)
        return attached.error();
    auto& [mutex, sharedInProcess] = *attached;
    const bool existed = sharedInProcess || mutex->m_state->shared->existed();
    return Created { std::move(mutex), existed };
}

Result<std::shared_ptr<MutexObject>> MutexObject::open(std::string_view name)
{
    auto attached = AttachedMutexes::instance().attach(
        name, NamedSharedMemory::Disposition::openExisting, false);
    if (!attached)
        return attached.error();
    return std::move(attached->first);
}

DWORD MutexObject::wait(DWORD timeoutMs)
{
    pthread_mutex_t* mutex = &m_state->block->mutex;
    switch (const int result = lockWithin(mutex, timeoutMs)) {
    case 0:
        m_state->obtained(false);
        return WAIT_OBJECT_0;
    case EOWNERDEAD:
        pthread_mutex_consistent(mutex);
        m_state->obtained(true);
        return WAIT_ABANDONED;
    case ETIMEDOUT:
    case EBUSY:
        return WAIT_TIMEOUT;
    default:
        // EAGAIN: the owner's recursion count is exhausted; ENOTRECOVERABLE cannot happen
        // as every abandoned wait marks the mutex consistent.
        SetLastError(win32ErrorFromErrno(result));
        return WAIT_FAILED;
    }
}

bool MutexObject::release()
{
    // Our record says whether the caller owns the mutex, so a non-owner is turned away
    // without touching it. The record changes first: once unlocked, another thread may
    // obtain the mutex and start its own count.
    if (m_state->ownerThread.load() != currentThreadId()) {
        SetLastError(ERROR_NOT_OWNER);
        return false;
    }
    m_state->released();
    if (const int result = pthread_mutex_unlock(&m_state->block->mutex); result != 0) {
        // A record left by a thread that ended with our thread's number.
        m_state->ownerThread = 0;
        m_state->depth = 0;
        SetLastError(result == EPERM ? ERROR_NOT_OWNER : win32ErrorFromErrno(result));
        return false;
    }
    return true;
}

} // namespace lumora::kernel
