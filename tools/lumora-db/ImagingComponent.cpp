/*
 * Finds out whether the imaging component's in-process server is registered and its file still
 * exists, and otherwise registers a copy that lies near the running program. The registry is read
 * first and the disk searched only when that entry is unusable, so an intact registration is left
 * as it is.
 */
#include "tools/lumora-db/ImagingComponent.h"

#include "platform/com/ComRuntime.h"
#include "platform/registry/Registry.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace lumora::db {

namespace {

constexpr const char* ServerKey = "CLSID\\{76F61208-6A7F-402E-BAE5-40C9562AA893}\\InprocServer32";
constexpr const char* ModuleName = "libLumoraImaging.so";

std::string registeredModule()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, ServerKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    // The buffer is zeroed and its last byte is withheld from the query, so the path ends in NUL
    // even if the stored value does not. A value longer than 4095 bytes fails the query and counts
    // as not registered.
    char path[4096] = {};
    DWORD size = sizeof(path) - 1;
    DWORD type = REG_NONE;
    const LSTATUS status
        = RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_SZ ? std::string(path) : std::string();
}

std::filesystem::path moduleBesideProgram()
{
    std::error_code error;
    // The link gives the executable's real location, so the search does not depend on the current
    // directory.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    const auto folder = program.parent_path();
    for (const auto& candidate : { folder / ModuleName, folder / "../lib/lumora" / ModuleName }) {
        if (std::filesystem::exists(candidate, error))
            return candidate.lexically_normal();
    }
    return {};
}

} // namespace

Status ensureImagingComponent()
{
    const std::string registered = registeredModule();
    std::error_code error;
    if (!registered.empty() && std::filesystem::exists(registered, error))
        return success();
    const auto module = moduleBesideProgram();
    if (module.empty())
        return Error { ENOENT,
            "the imaging component is not registered and " + std::string(ModuleName)
                + " is not beside lumora-db" };
    const HRESULT hr = lumora::com::registerModule(module.string(), true);
    if (FAILED(hr)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", unsigned(hr));
        return Error { EIO, "registering " + module.string() + " failed (" + code + ")" };
    }
    return success();
}

} // namespace lumora::db
