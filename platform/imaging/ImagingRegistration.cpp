/*
 * Checks which module the registry names for the engine's class and, if that file is missing,
 * looks for the module near the program and has it register itself. Lookup problems become empty
 * strings or paths, and ensureImagingComponentRegistered alone turns them into errors.
 */
#include "platform/imaging/ImagingRegistration.h"

#include "platform/com/ComRuntime.h"
#include "platform/registry/Registry.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace lumora::imaging {

namespace {

// The server key of CLSID_ImgEngine (ImgInterfaces.h).
constexpr const char* ServerKey = "CLSID\\{76F61208-6A7F-402E-BAE5-40C9562AA893}\\InprocServer32";
constexpr const char* ModuleName = "libLumoraImaging.so";

// Returns an empty string for a missing key, a missing value, a type other than REG_SZ or a path
// too long for the buffer.
std::string registeredModule()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, ServerKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    char path[4096] = {};
    // One byte is held back so the zero-filled buffer stays terminated even when the stored data
    // has no closing zero.
    DWORD size = sizeof(path) - 1;
    DWORD type = REG_NONE;
    const LSTATUS status
        = RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_SZ ? std::string(path) : std::string();
}

std::filesystem::path moduleIn(const std::filesystem::path& folder)
{
    std::error_code error;
    // The folder itself is tried first. For /opt/app/bin the second candidate normalizes to
    // /opt/app/lib/lumora/libLumoraImaging.so. Passing `error` makes an unreadable folder count as
    // not found instead of throwing.
    for (const auto& candidate : { folder / ModuleName, folder / "../lib/lumora" / ModuleName }) {
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate.lexically_normal();
    }
    return {};
}

} // namespace

Status ensureImagingComponentRegistered(const std::string& moduleDir)
{
    const std::string registered = registeredModule();
    std::error_code error;
    if (!registered.empty() && std::filesystem::exists(registered, error))
        return success();
    const std::filesystem::path folder = moduleDir.empty() ? "." : moduleDir;
    const std::filesystem::path module = moduleIn(folder);
    if (module.empty())
        return Error { ENOENT,
            "the imaging component is not registered and " + std::string(ModuleName)
                + " is neither in " + folder.string() + " nor in "
                + (folder / "../lib/lumora").lexically_normal().string() };
    const HRESULT hr = lumora::com::registerModule(module.string(), true);
    if (FAILED(hr)) {
        // "0x", eight digits and the closing zero take 11 of the 16 bytes.
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", unsigned(hr));
        return Error { EIO, "registering " + module.string() + " failed (" + code + ")" };
    }
    return success();
}

} // namespace lumora::imaging
