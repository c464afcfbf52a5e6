/*
 * Builds a path in a subfolder of the temporary folder from a counter shared by the process,
 * leaving the path empty on failure.
 */
#include "viewer/store/MakeTempName.h"

#include "platform/kernel/Files.h"
#include "platform/kernel/TempFiles.h"
#include "viewer/store/StoreContext.h"

#include <string>

namespace {

constexpr LONG PrefixOffset = 3201;

} // namespace

void MakeTempName(CString& path)
{
    path.Empty();
    char folder[MAX_PATH] = {};
    const DWORD length = GetTempPath(sizeof folder, folder);
    // A length that reaches the buffer size means the folder's path did not fit.
    if (length == 0 || length >= sizeof folder)
        return;
    const CString qelFolder = CString(folder) + "QEL/";
    // An existing folder is no error; a failure shows when the file is written.
    CreateDirectory(qelFolder, nullptr);
    const LONG counter = ++StoreContext::program().tempNameCounter;
    // Counter 2 gives (2 + 3201) % 1000 = 203.
    const std::string prefix = std::to_string((counter + PrefixOffset) % 1000);
    char name[MAX_PATH] = {};
    if (GetTempFileName(qelFolder, prefix.c_str(), static_cast<UINT>(counter), name) != 0)
        path = name;
}
