/*
 * Keeps the windows of several processes in one file that each of them maps as shared memory. The
 * low 12 bits of a handle pick its slot and the bits above hold a generation, so a lookup reads
 * one entry and compares the whole handle. Methods reach the table under a DirectoryLock and hand
 * out copies, since entries may change once it is released. An entry counts only while its owner
 * process runs, so what an ended process left behind can be reused without a clean-up pass.
 */
#include "platform/user/internal/WindowDirectory.h"

#include "platform/kernel/UserPaths.h"
#include "platform/user/internal/ProcessIdentity.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora::user {

namespace {

constexpr std::uint32_t DIRECTORY_MAGIC = 0x4C57444Eu; // "LWDN"
constexpr std::uint32_t DIRECTORY_VERSION = 1;
constexpr std::uint32_t SLOT_BITS = 12;
constexpr std::uint32_t CAPACITY = 1u << SLOT_BITS;
constexpr std::uint32_t SLOT_MASK = CAPACITY - 1;
// Generations run up to here, so that no handle reaches (HWND)-3 and above.
constexpr std::uint32_t LAST_GENERATION = 0xFFFFEu;

// On-disk layout; every field a naturally aligned word, written only under the flock.
struct DirectoryHeader {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t capacity;
    std::uint32_t entrySize;
    std::uint32_t nextSlot;
    HWND foreground;
    HWND focus;
    std::uint32_t reserved[8];
};

// `generation` stays when the entry is freed, so the next window in this slot gets a different
// handle.
struct DirectoryEntry {
    HWND handle; // 0: free
    std::uint32_t generation;
    std::int32_t ownerProcess;
    std::int32_t ownerThread;
    std::uint64_t ownerStartTime;
    HWND parent;
    std::uint32_t state;
    std::uint32_t reserved[2];
};

struct DirectoryFile {
    DirectoryHeader header;
    DirectoryEntry entries[CAPACITY];
};

// Reordering fields without changing the size needs a new DIRECTORY_VERSION: prepareFile() would
// otherwise accept a file with the old order.
static_assert(sizeof(DirectoryEntry) == 40);

bool reservedHandle(std::uint32_t handle)
{
    return handle == 0 || handle == 0xFFFF || handle >= 0xFFFFFFFDu;
}

} // namespace

struct WindowDirectory::Impl {
    int fd = -1;
    DirectoryFile* table = nullptr;
    // flock belongs to the open file, which all threads share: the mutex keeps this
    // process's threads apart, the flock other processes.
    std::mutex lock;
};

namespace {

// Takes the mutex first and gives it up last: the destructor body drops the flock before m_guard
// is destroyed. The other way round, a second thread could take the flock on the same open file
// and lose it to our LOCK_UN. Not recursive, so code holding one must not call a method that
// locks.
class DirectoryLock {
public:
    DirectoryLock(WindowDirectory::Impl& impl, bool exclusive)
        : m_guard(impl.lock)
        , m_fd(impl.fd)
    {
        while (flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) { }
    }
    ~DirectoryLock() { flock(m_fd, LOCK_UN); }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    std::lock_guard<std::mutex> m_guard;
    int m_fd;
};

Error systemError(const std::string& what)
{
    return Error { errno, what + ": " + std::strerror(errno) };
}

// Sets up a new or foreign file under the exclusive flock; a file of our layout is kept.
Status prepareFile(int fd)
{
    struct stat info { };
    if (fstat(fd, &info) != 0)
        return systemError("cannot inspect the window directory");
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0)
        return Error { EPERM, "the window directory is not a private file of this user" };
    if (static_cast<size_t>(info.st_size) >= sizeof(DirectoryFile)) {
        DirectoryHeader header {};
        if (pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header)
            && header.magic == DIRECTORY_MAGIC && header.version == DIRECTORY_VERSION
            && header.capacity == CAPACITY && header.entrySize == sizeof(DirectoryEntry))
            return success();
    }
    // Cutting to 0 first makes the whole file read as zeros, so each slot is free with generation
    // 0. The header follows last; if that write never happens, the magic is still 0 and the next
    // opener sets the file up again.
    if (ftruncate(fd, 0) != 0 || ftruncate(fd, sizeof(DirectoryFile)) != 0)
        return systemError("cannot size the window directory");
    DirectoryHeader header {};
    header.magic = DIRECTORY_MAGIC;
    header.version = DIRECTORY_VERSION;
    header.capacity = CAPACITY;
    header.entrySize = sizeof(DirectoryEntry);
    if (pwrite(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return systemError("cannot write the window directory");
    return success();
}

Result<WindowDirectory::Impl*> openDirectory()
{
    auto folder = kernel::privateRuntimeDir();
    if (!folder)
        return folder.error();
    const std::string path = *folder + "windows.dir";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return systemError("cannot open " + path);
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) { }
    Status prepared = prepareFile(fd);
    void* mapped = MAP_FAILED;
    if (prepared)
        mapped = mmap(nullptr, sizeof(DirectoryFile), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // Saved now, because flock() and close() may overwrite errno.
    const int mapError = errno;
    flock(fd, LOCK_UN);
    if (!prepared || mapped == MAP_FAILED) {
        close(fd);
        if (!prepared)
            return prepared.error();
        return Error { mapError, "cannot map the window directory" };
    }
    auto* impl = new WindowDirectory::Impl;
    impl->fd = fd;
    impl->table = static_cast<DirectoryFile*>(mapped);
    return impl;
}

bool entryAlive(const DirectoryEntry& entry)
{
    return entry.handle != 0 && processAlive(entry.ownerProcess, entry.ownerStartTime);
}

// The pointer may be used only while the caller holds the DirectoryLock. Handle 0x3005 leads to
// slot 5; if that slot now holds 0x4005, the old handle is refused.
DirectoryEntry* liveEntry(DirectoryFile& table, HWND handle)
{
    if (reservedHandle(handle))
        return nullptr;
    DirectoryEntry& entry = table.entries[handle & SLOT_MASK];
    if (entry.handle != handle || !entryAlive(entry))
        return nullptr;
    return &entry;
}

WindowRecord recordOf(const DirectoryEntry& entry)
{
    return WindowRecord { entry.handle, entry.ownerProcess, entry.ownerThread, entry.parent,
        entry.state };
}

// The next generation of a slot that gives a usable handle, or 0 when the slot is used up.
std::uint32_t nextGeneration(std::uint32_t generation, std::uint32_t slot)
{
    // For slot 0xFFF after generation 0xE, generation 0xF would give the reserved 0xFFFF, so the
    // result is 0x10 and the handle 0x10FFF.
    do {
        ++generation;
    } while (generation <= LAST_GENERATION && reservedHandle((generation << SLOT_BITS) | slot));
    return generation <= LAST_GENERATION ? generation : 0;
}

} // namespace

Result<WindowDirectory*> WindowDirectory::shared()
{
    static std::mutex opening;
    static WindowDirectory* directory = nullptr;
    std::lock_guard<std::mutex> guard(opening);
    // A failed opening is not remembered, so the next call tries again.
    if (!directory) {
        auto impl = openDirectory();
        if (!impl)
            return impl.error();
        // Kept for the life of the process: windows may be looked up from exit handlers.
        directory = new WindowDirectory(*impl);
    }
    return directory;
}

Result<HWND> WindowDirectory::add(pid_t ownerThread, HWND parent, DWORD state)
{
    DirectoryLock hold(*m_impl, true);
    DirectoryFile& table = *m_impl->table;
    // Starts after the slot filled last and goes round once, which puts off the reuse of a freed
    // slot. Slots with a live owner or no generations left are passed over. In a new file the
    // first handle is 0x1000.
    for (std::uint32_t step = 0; step < CAPACITY; ++step) {
        const std::uint32_t slot = (table.header.nextSlot + step) & SLOT_MASK;
        DirectoryEntry& entry = table.entries[slot];
        if (entryAlive(entry))
            continue;
        const std::uint32_t generation = nextGeneration(entry.generation, slot);
        if (generation == 0)
            continue;
        entry.generation = generation;
        entry.ownerProcess = getpid();
        entry.ownerThread = ownerThread;
        entry.ownerStartTime = ownStartTime();
        entry.parent = parent;
        entry.state = state;
        entry.handle = (generation << SLOT_BITS) | slot;
        table.header.nextSlot = (slot + 1) & SLOT_MASK;
        return entry.handle;
    }
    return Error { ENOSPC, "the window directory is full" };
}

void WindowDirectory::remove(HWND handle)
{
    if (reservedHandle(handle))
        return;
    DirectoryLock hold(*m_impl, true);
    DirectoryFile& table = *m_impl->table;
    DirectoryEntry& entry = table.entries[handle & SLOT_MASK];
    if (entry.handle != handle)
        return;
    // Freed by the handle alone; clearing the generation too would let an old handle match a later
    // window.
    entry.handle = 0;
    if (table.header.foreground == handle)
        table.header.foreground = 0;
    if (table.header.focus == handle)
        table.header.focus = 0;
}

std::optional<WindowRecord> WindowDirectory::find(HWND handle)
{
    DirectoryLock hold(*m_impl, false);
    const DirectoryEntry* entry = liveEntry(*m_impl->table, handle);
    if (!entry)
        return std::nullopt;
    return recordOf(*entry);
}

std::optional<DWORD> WindowDirectory::changeState(HWND handle, DWORD set, DWORD clear)
{
    DirectoryLock hold(*m_impl, true);
    DirectoryEntry* entry = liveEntry(*m_impl->table, handle);
    if (!entry)
        return std::nullopt;
    const DWORD before = entry->state;
    // `set` wins where both name a bit: 6 with set 1 and clear 3 becomes 4, then 5, and 6 is
    // returned.
    entry->state = (before & ~clear) | set;
    return before;
}

// Gives direct children only, in slot order, which is not the order of creation. `handle` itself
// is not checked for being alive.
std::vector<HWND> WindowDirectory::childrenOf(HWND handle)
{
    std::vector<HWND> children;
    if (handle == 0)
        return children;
    DirectoryLock hold(*m_impl, false);
    for (const DirectoryEntry& entry : m_impl->table->entries) {
        if (entry.handle != 0 && entry.parent == handle && entryAlive(entry))
            children.push_back(entry.handle);
    }
    return children;
}

HWND WindowDirectory::foreground()
{
    DirectoryLock hold(*m_impl, false);
    HWND handle = m_impl->table->header.foreground;
    // The stored handle can outlast its window's process, as only remove() clears it, so it is
    // checked on each read.
    return liveEntry(*m_impl->table, handle) ? handle : 0;
}

void WindowDirectory::setForeground(HWND handle)
{
    DirectoryLock hold(*m_impl, true);
    m_impl->table->header.foreground = handle;
}

HWND WindowDirectory::focus()
{
    DirectoryLock hold(*m_impl, false);
    HWND handle = m_impl->table->header.focus;
    return liveEntry(*m_impl->table, handle) ? handle : 0;
}

// Stored unchecked, as in setForeground(); focus() reports 0 for a handle that is not live.
void WindowDirectory::setFocus(HWND handle)
{
    DirectoryLock hold(*m_impl, true);
    m_impl->table->header.focus = handle;
}

} // namespace lumora::user
