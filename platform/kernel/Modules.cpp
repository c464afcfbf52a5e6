#include "platform/kernel/Modules.h"
#include "platform/kernel/LastError.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string programFile()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

std::string absolute(const std::string& path)
{
    if (path.empty() || path.front() == '/')
        return path;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// glibc's dlopen handles are entries of the link map; anything else is refused rather
// than handed to dlinfo, which would crash on it.
const link_map* loadedModule(HMODULE module)
{
    void* program = dlopen(nullptr, RTLD_LAZY);
    link_map* entry = nullptr;
    if (!program || dlinfo(program, RTLD_DI_LINKMAP, &entry) != 0)
        entry = nullptr;
    if (program)
        dlclose(program);
    while (entry && entry->l_prev)
        entry = entry->l_prev;
    for (; entry; entry = entry->l_next) {
        if (entry == module)
            return entry;
    }
    return nullptr;
}

// The program's own entry in the link map has an empty name.
bool moduleFile(HMODULE module, std::string& file)
{
    if (!module) {
        file = programFile();
        return !file.empty();
    }
    const link_map* entry = loadedModule(module);
    if (!entry)
        return false;
    file = entry->l_name && *entry->l_name ? absolute(entry->l_name) : programFile();
    return !file.empty();
}

} // namespace

DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size)
{
    std::string file;
    if (!moduleFile(module, file)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (file.size() >= size) {
        std::memcpy(buffer, file.data(), size - 1);
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, file.c_str(), file.size() + 1);
    return static_cast<DWORD>(file.size());
}

DWORD GetShortPathName(LPCSTR longPath, LPSTR shortPath, DWORD bufferLength)
{
    if (!longPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string path = longPath;
    struct stat info { };
    if (stat(path.c_str(), &info) != 0) {
        SetLastError(lumora::kernel::win32ErrorForPath(errno, path));
        return 0;
    }
    const auto length = static_cast<DWORD>(path.size());
    if (!shortPath || bufferLength < length + 1)
        return length + 1;
    std::memmove(shortPath, path.c_str(), path.size() + 1);
    return length;
}

namespace lumora::kernel {

HMODULE moduleContaining(const void* address)
{
    Dl_info info {};
    link_map* entry = nullptr;
    if (!address || dladdr1(address, &info, reinterpret_cast<void**>(&entry), RTLD_DL_LINKMAP) == 0)
        return nullptr;
    // glibc's dlopen handles are link-map entries, so the entry serves as the handle, and
    // it works for the program itself too (which dlopen by file name would not find).
    return entry;
}

} // namespace lumora::kernel
