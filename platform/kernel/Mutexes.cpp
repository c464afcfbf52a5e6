/*
 * Puts the Win32 mutex calls on top of two helpers: MutexObject does the naming, waiting and
 * releasing, and HandleTable turns objects into handles and back. Creating or opening yields an
 * object that goes into the table, while waiting and releasing first look the handle up as a
 * MutexObject and give up with ERROR_INVALID_HANDLE when that finds nothing.
 */
#include "platform/kernel/Mutexes.h"
#include "platform/kernel/HandleTable.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/MutexObject.h"

using lumora::kernel::HandleTable;
using lumora::kernel::MutexObject;

HANDLE CreateMutex(void*, BOOL initialOwner, LPCSTR name)
{
    auto created = MutexObject::create(name ? name : "", initialOwner != FALSE);
    if (!created) {
        SetLastError(static_cast<DWORD>(created.error().code));
        return nullptr;
    }
    HANDLE handle = HandleTable::instance().insert(created->mutex);
    // Set after the insert, so that the insert cannot overwrite it. Success is written too,
    // because a stale ERROR_ALREADY_EXISTS would make a new mutex look shared.
    SetLastError(created->existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenMutex(DWORD, BOOL, LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto opened = MutexObject::open(name);
    if (!opened) {
        SetLastError(static_cast<DWORD>(opened.error().code));
        return nullptr;
    }
    return HandleTable::instance().insert(*opened);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs)
{
    auto mutex = HandleTable::instance().findAs<MutexObject>(handle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return mutex->wait(timeoutMs);
}

BOOL ReleaseMutex(HANDLE handle)
{
    auto mutex = HandleTable::instance().findAs<MutexObject>(handle);
    if (!mutex)
        return lumora::kernel::failWith(ERROR_INVALID_HANDLE);
    return mutex->release() ? TRUE : FALSE;
}
