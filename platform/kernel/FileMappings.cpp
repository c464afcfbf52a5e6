/*
 * Puts the Win32 file-mapping calls on top of FileMappingObject. Creating or opening yields an
 * object that goes into the HandleTable; mapping looks it up there, makes the view and records it
 * in the process-wide ViewTable, which unmapping consults by address. Handle and view each hold a
 * shared reference, so they can be released in either order. Failures set the last error and
 * return null or FALSE.
 */
#include "platform/kernel/FileMappings.h"
#include "platform/kernel/FileMappingObject.h"
#include "platform/kernel/HandleTable.h"
#include "platform/kernel/LastError.h"

#include <map>
#include <mutex>
#include <sys/mman.h>

using lumora::kernel::FileMappingObject;
using lumora::kernel::HandleTable;

namespace {

constexpr DWORD pageProtectionMask = 0xFFu; // the SEC_* flags above it change nothing here

// The views this process has mapped, each holding its mapping alive.
class ViewTable {
public:
    static ViewTable& instance()
    {
        // Never deleted, so views can still be unmapped while static objects are being destroyed
        // at exit.
        static ViewTable* table = new ViewTable();
        return *table;
    }

    void add(FileMappingObject::View view, std::shared_ptr<FileMappingObject> mapping)
    {
        std::lock_guard guard(m_lock);
        m_views[view.address] = Entry { view.length, std::move(mapping) };
    }

    bool remove(const void* address)
    {
        // Declared before the guard, so it is destroyed after the guard has released the lock;
        // dropping the last reference then does not hold up other threads.
        std::shared_ptr<FileMappingObject> mapping; // ends outside the lock
        std::lock_guard guard(m_lock);
        const auto found = m_views.find(address);
        if (found == m_views.end())
            return false;
        // Unmapping and erasing share one lock. The kernel may give the address to a new view at
        // once, and that view's add must wait until the old entry is gone.
        munmap(const_cast<void*>(found->first), found->second.length);
        mapping = std::move(found->second.mapping);
        m_views.erase(found);
        return true;
    }

private:
    struct Entry {
        std::size_t length = 0;
        std::shared_ptr<FileMappingObject> mapping;
    };
    std::mutex m_lock;
    std::map<const void*, Entry> m_views;
};

std::uint64_t combine(DWORD high, DWORD low)
{
    // The cast comes before the shift so that the high half is not lost: high 1 and low 0x1000
    // give 0x100001000.
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

HANDLE failHandle(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

} // namespace

HANDLE CreateFileMapping(
    HANDLE file, void*, DWORD protect, DWORD sizeHigh, DWORD sizeLow, LPCSTR name)
{
    if (file != INVALID_HANDLE_VALUE)
        return failHandle(ERROR_INVALID_HANDLE);
    const DWORD pageProtection = protect & pageProtectionMask;
    if (pageProtection != PAGE_READWRITE && pageProtection != PAGE_READONLY)
        return failHandle(ERROR_INVALID_PARAMETER);
    auto created = FileMappingObject::create(
        name ? name : "", combine(sizeHigh, sizeLow), pageProtection == PAGE_READWRITE);
    if (!created)
        return failHandle(static_cast<DWORD>(created.error().code));
    HANDLE handle = HandleTable::instance().insert(created->mapping);
    // Set last, after the insert, so that the caller reads this value; success also sets it,
    // because it tells a new mapping from an existing one.
    SetLastError(created->existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenFileMapping(DWORD desiredAccess, BOOL, LPCSTR name)
{
    if (!name || !*name)
        return failHandle(ERROR_INVALID_PARAMETER);
    auto opened = FileMappingObject::open(name, (desiredAccess & FILE_MAP_WRITE) != 0);
    if (!opened)
        return failHandle(static_cast<DWORD>(opened.error().code));
    return HandleTable::instance().insert(*opened);
}

LPVOID MapViewOfFile(
    HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes)
{
    auto object = HandleTable::instance().findAs<FileMappingObject>(mapping);
    if (!object)
        return failHandle(ERROR_INVALID_HANDLE);
    // FILE_MAP_COPY alone has neither bit and is refused here.
    if ((desiredAccess & (FILE_MAP_READ | FILE_MAP_WRITE)) == 0)
        return failHandle(ERROR_INVALID_PARAMETER);
    const bool write = (desiredAccess & FILE_MAP_WRITE) != 0;
    auto view = object->map(combine(offsetHigh, offsetLow), bytes, write);
    if (!view)
        return failHandle(static_cast<DWORD>(view.error().code));
    // The view takes over this reference, which keeps the mapping alive after its handle is
    // closed.
    ViewTable::instance().add(*view, std::move(object));
    return view->address;
}

BOOL UnmapViewOfFile(LPCVOID address)
{
    // Only the exact start address is a key, so an address inside a view, or one already unmapped,
    // is not found.
    if (!ViewTable::instance().remove(address))
        return lumora::kernel::failWith(ERROR_INVALID_ADDRESS);
    return TRUE;
}
