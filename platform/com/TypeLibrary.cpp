/*
 * Writes and removes the registry entries that describe a type library and its interfaces, all
 * under HKEY_CLASSES_ROOT. Both public functions build their key paths from the same helpers, so
 * removal looks exactly where registration wrote. Registration clears the version key first and
 * then writes through a chain that stops at the first error. Removal works from the version key up
 * to the library key, then goes through the interfaces and carries on past errors. Either way the
 * first registry error decides the result, reported as TYPE_E_REGISTRYACCESS.
 */
#include "platform/com/TypeLibrary.h"

#include "platform/com/Guid.h"
#include "platform/registry/Registry.h"

#include <cstdio>
#include <strings.h>

namespace {

using lumora::com::TypeLibDescription;

std::string hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// Each part is hexadecimal without padding, so version 1.10 is named "1.a".
std::string versionText(const TypeLibDescription& library)
{
    return hex(library.majorVersion) + "." + hex(library.minorVersion);
}

std::string libraryKey(const TypeLibDescription& library)
{
    return "TypeLib\\" + lumora::com::guidToString(library.libid);
}

LSTATUS writeString(const std::string& path, const char* name, const std::string& text)
{
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr,
        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    // The size counts the terminating zero, which is stored as part of the string.
    status = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
        static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return status;
}

// Keeps the slash when it is the root: "/opt/m.so" gives "/opt", "/m.so" gives "/", and a bare
// "m.so" gives an empty string.
std::string folderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

bool hasSubKeysOrValues(const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    std::vector<lumora::registry::Value> values;
    std::vector<std::string> subKeys;
    lumora::registry::listValues(key, values);
    lumora::registry::listSubKeys(key, subKeys);
    RegCloseKey(key);
    return !values.empty() || !subKeys.empty();
}

// Gives the key's default value, or an empty string when the key is missing, the value is not
// REG_SZ or the query fails.
std::string readDefault(const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    char text[128] = {};
    // One byte is held back from the query, so the zero-filled buffer stays terminated even if the
    // stored data is not.
    DWORD size = sizeof text - 1;
    DWORD type = REG_NONE;
    LSTATUS status
        = RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_SZ ? std::string(text) : std::string();
}

// Treats a missing key as success, which makes a first registration and a repeated removal work.
LSTATUS deleteIfPresent(const std::string& path)
{
    LSTATUS status = RegDeleteKey(HKEY_CLASSES_ROOT, path.c_str());
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

bool validDescription(const TypeLibDescription& library)
{
    for (const auto& entry : library.interfaces) {
        if (entry.name.empty())
            return false;
    }
    return true;
}

} // namespace

HRESULT RegisterTypeLib(const TypeLibDescription& library, const std::string& modulePath,
    const std::string& helpDirectory)
{
    // Checked before the first registry change, so a rejected description leaves an existing
    // registration as it was.
    if (modulePath.empty() || !validDescription(library))
        return E_INVALIDARG;
    std::string libid = lumora::com::guidToString(library.libid);
    std::string version = libraryKey(library) + "\\" + versionText(library);
    std::string help = helpDirectory.empty() ? folderOf(modulePath) : helpDirectory;
    std::string proxy = lumora::com::guidToString(lumora::com::CLSID_PSOAInterface);
    LSTATUS status = deleteIfPresent(version);
    // Does nothing once `status` holds an error, including one from the delete above, so the calls
    // below need no checks of their own. Keys written before the error are not rolled back.
    auto write = [&](const std::string& path, const char* name, const std::string& text) {
        if (status == ERROR_SUCCESS)
            status = writeString(path, name, text);
    };
    write(version, nullptr, library.helpText.empty() ? library.name : library.helpText);
    // The locale is hexadecimal too: 1033 becomes "409".
    write(version + "\\" + hex(library.locale) + "\\win32", nullptr, modulePath);
    write(version + "\\FLAGS", nullptr, "0");
    write(version + "\\HELPDIR", nullptr, help);
    for (const auto& entry : library.interfaces) {
        std::string key = "Interface\\" + lumora::com::guidToString(entry.iid);
        write(key, nullptr, entry.name);
        write(key + "\\ProxyStubClsid", nullptr, proxy);
        write(key + "\\ProxyStubClsid32", nullptr, proxy);
        write(key + "\\TypeLib", nullptr, libid);
        write(key + "\\TypeLib", "Version", versionText(library));
    }
    return status == ERROR_SUCCESS ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT UnRegisterTypeLib(const TypeLibDescription& library)
{
    std::string libid = lumora::com::guidToString(library.libid);
    LSTATUS status = deleteIfPresent(libraryKey(library) + "\\" + versionText(library));
    // Must follow the removal of the version key, which would otherwise count as a remaining
    // subkey and keep the library key alive.
    if (status == ERROR_SUCCESS && !hasSubKeysOrValues(libraryKey(library)))
        status = deleteIfPresent(libraryKey(library));
    for (const auto& entry : library.interfaces) {
        std::string key = "Interface\\" + lumora::com::guidToString(entry.iid);
        // Compares without regard to case, as GUID text may differ in its letters. An interface
        // whose key is already gone is skipped here too.
        if (strcasecmp(readDefault(key + "\\TypeLib").c_str(), libid.c_str()) != 0)
            continue;
        LSTATUS removed = deleteIfPresent(key);
        // Keeps the earliest error while the remaining interfaces are still removed.
        if (status == ERROR_SUCCESS)
            status = removed;
    }
    return status == ERROR_SUCCESS ? S_OK : TYPE_E_REGISTRYACCESS;
}
