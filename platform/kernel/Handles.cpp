#include "platform/kernel/Handles.h"
#include "platform/kernel/HandleTable.h"
#include "platform/kernel/LastError.h"

BOOL CloseHandle(HANDLE handle)
{
    // The object ends outside the table's lock: ending a named object takes file locks.
    auto object = lumora::kernel::HandleTable::instance().remove(handle);
    if (!object)
        return lumora::kernel::failWith(ERROR_INVALID_HANDLE);
    object.reset();
    return TRUE;
}
