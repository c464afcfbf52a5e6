/*
 * Creates the shared context on first use and resolves the database path, the override coming
 * before the installation path.
 */
#include "viewer/store/StoreContext.h"

#include "qelcom1/QelCom1.h"

StoreContext& StoreContext::program()
{
    static StoreContext context;
    return context;
}

CString StoreContext::databasePath() const
{
    if (!databasePathOverride.IsEmpty())
        return databasePathOverride;
    return CString(ComGetFilesPath()->DatabasePath);
}
