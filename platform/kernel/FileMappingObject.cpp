/*
 * Gives named and unnamed shared memory one interface for creating, opening and mapping. create
 * and open fill a State, which owns either a NamedSharedMemory or a memfd, and hand it to the new
 * object; map later works from that State's descriptor, size and write permission. The object
 * keeps no record of its views, so whoever maps one must keep the address and length for munmap.
 */
#include "platform/kernel/FileMappingObject.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/NamedSharedMemory.h"
#include "platform/kernel/UniqueFd.h"

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace lumora::kernel {

namespace {

Error failure(DWORD win32Error, std::string message)
{
    return Error { static_cast<int>(win32Error), std::move(message) };
}

} // namespace

struct FileMappingObject::State {
    std::unique_ptr<NamedSharedMemory> shared; // named
    UniqueFd anonymous; // unnamed
    std::uint64_t size = 0;
    bool writable = false;

    // A set shared pointer marks a named mapping; otherwise the descriptor is the memfd.
    int fd() const { return shared ? shared->fd() : anonymous.get(); }
};

FileMappingObject::FileMappingObject(std::unique_ptr<State> state)
    : KernelObject(objectKind)
    , m_state(std::move(state))
{ }

// Defined here because destroying m_state needs the complete State, which the header only
// declares.
FileMappingObject::~FileMappingObject() = default;

Result<FileMappingObject::Created> FileMappingObject::create(
    std::string_view name, std::uint64_t size, bool writable)
{
    if (size == 0)
        return failure(ERROR_INVALID_PARAMETER, "a mapping needs a size");
    auto state = std::make_unique<State>();
    state->writable = writable;
    if (name.empty()) {
        state->anonymous.reset(memfd_create("lumora-mapping", MFD_CLOEXEC));
        if (!state->anonymous)
            return failure(win32ErrorFromErrno(errno), "cannot make anonymous memory");
        // A new memfd has length zero; growing it supplies the zero-filled bytes.
        if (ftruncate(state->anonymous.get(), static_cast<off_t>(size)) != 0)
            return failure(win32ErrorFromErrno(errno), "cannot size anonymous memory");
        state->size = size;
        return Created { std::make_shared<FileMappingObject>(std::move(state)), false };
    }
    auto shared = NamedSharedMemory::attach("map", name,
        NamedSharedMemory::Disposition::createOrOpen, static_cast<std::size_t>(size), nullptr);
    if (!shared)
        return shared.error();
    state->shared = std::move(*shared);
    // An existing mapping keeps its own size, so the size is read back instead of taken from the
    // request.
    state->size = state->shared->size();
    // Read before state is moved into the object, since the pointer is empty afterwards.
    const bool existed = state->shared->existed();
    return Created { std::make_shared<FileMappingObject>(std::move(state)), existed };
}

Result<std::shared_ptr<FileMappingObject>> FileMappingObject::open(
    std::string_view name, bool writable)
{
    auto shared = NamedSharedMemory::attach(
        "map", name, NamedSharedMemory::Disposition::openExisting, 0, nullptr);
    if (!shared)
        return shared.error();
    auto state = std::make_unique<State>();
    state->shared = std::move(*shared);
    state->size = state->shared->size();
    // This limits only the views made through this object; other holders of the name have their
    // own setting.
    state->writable = writable;
    return std::make_shared<FileMappingObject>(std::move(state));
}

std::uint64_t FileMappingObject::size() const
{
    return m_state->size;
}

bool FileMappingObject::writable() const
{
    return m_state->writable;
}

Result<FileMappingObject::View> FileMappingObject::map(
    std::uint64_t offset, std::uint64_t bytes, bool write) const
{
    if (write && !m_state->writable)
        return failure(ERROR_ACCESS_DENIED, "the mapping is read-only for this handle");
    const auto pageSize = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    if (offset % pageSize != 0)
        return failure(ERROR_MAPPED_ALIGNMENT, "the view offset is not page aligned");
    // The first test keeps the subtraction from wrapping, and comparing with the remainder avoids
    // an overflowing offset + bytes. With size 8192 and offset 4096, 4096 bytes fit and 5000 are
    // refused. An offset equal to the size fails even for bytes 0, so mmap never gets a zero
    // length.
    if (offset >= m_state->size || bytes > m_state->size - offset)
        return failure(ERROR_ACCESS_DENIED, "the view reaches beyond the mapping");
    const std::uint64_t length = bytes == 0 ? m_state->size - offset : bytes;
    const int protection = write ? PROT_READ | PROT_WRITE : PROT_READ;
    void* address = mmap(nullptr, static_cast<std::size_t>(length), protection, MAP_SHARED,
        m_state->fd(), static_cast<off_t>(offset));
    if (address == MAP_FAILED)
        return failure(win32ErrorFromErrno(errno), "cannot map a view");
    return View { address, static_cast<std::size_t>(length) };
}

} // namespace lumora::kernel
