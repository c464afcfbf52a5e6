/*
 * Writes and removes the path values under FilesPath in the current user's registry. One list,
 * built from the options, drives both directions: writing checks the lengths before it touches the
 * registry and then stores each entry, while removal deletes the same names and afterwards drops
 * the key and its parent if they are empty. The location of the image database is defined here
 * too, so the recorded value and the steps that create or delete the file agree on it.
 */
#include "tools/lumora-setup/InstallPaths.h"

#include "platform/kernel/UserPaths.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedKey.h"
#include "tools/lumora-setup/SetupSteps.h"

#include <cerrno>
#include <vector>

namespace lumora::setup {

namespace {

using lumora::registry::ScopedKey;

constexpr const char* QelKey = "Software\\QEL2Plugin";
constexpr const char* FilesPathKey = "Software\\QEL2Plugin\\FilesPath";
// The system keeps every path in a 260-byte buffer, terminator included.
constexpr std::size_t LongestPath = MAX_PATH - 1;

struct PathValue {
    const char* name;
    std::string value;
};

// The names here serve both halves: an entry added to this list is written by install and deleted
// by uninstall. Removal uses only the names, not the values.
std::vector<PathValue> pathValues(const SetupOptions& options)
{
    return {
        { "DatabasePath", defaultDatabasePath() },
        { "ViewrePath", options.viewerPath },
        { "HelpPath", {} },
        { "WebPath", {} },
        { "CompactPath", {} },
        { "GettingStartPath", {} },
    };
}

Error registryError(LSTATUS status, const std::string& what)
{
    return Error { static_cast<int>(status),
        what + " failed (registry error " + std::to_string(status) + ")" };
}

// Deletes `path` when it holds no values and no subkeys.
void deleteIfEmpty(const char* path)
{
    ScopedKey key;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, key.receive()) != ERROR_SUCCESS)
        return;
    std::vector<registry::Value> values;
    std::vector<std::string> subKeys;
    // Both listings must succeed as well as come back empty, so a key whose contents cannot be
    // read is kept.
    if (registry::listValues(key.get(), values) == ERROR_SUCCESS && values.empty()
        && registry::listSubKeys(key.get(), subKeys) == ERROR_SUCCESS && subKeys.empty())
        RegDeleteKey(HKEY_CURRENT_USER, path);
}

} // namespace

std::string defaultDatabasePath()
{
    return kernel::lumoraHome() + "/Images.mdb";
}

Result<std::string> writeInstallPaths(const SetupOptions& options)
{
    const std::vector<PathValue> values = pathValues(options);
    // Checked in a loop of its own before the key is created, so one path that is too long leaves
    // the registry as it was.
    for (const PathValue& path : values) {
        if (path.value.size() > LongestPath)
            return Error { ENAMETOOLONG,
                std::string(path.name) + " '" + path.value + "' is longer than "
                    + std::to_string(LongestPath) + " bytes" };
    }
    ScopedKey key;
    if (LSTATUS status = RegCreateKeyEx(HKEY_CURRENT_USER, FilesPathKey, 0, nullptr,
            REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.receive(), nullptr))
        return registryError(status, "opening HKEY_CURRENT_USER\\" + std::string(FilesPathKey));
    for (const PathValue& path : values) {
        // The size passed below counts the terminator, so an empty path is stored as one null
        // byte.
        const auto* data = reinterpret_cast<const BYTE*>(path.value.c_str());
        if (LSTATUS status = RegSetValueEx(
                key.get(), path.name, 0, REG_SZ, data, static_cast<DWORD>(path.value.size() + 1)))
            return registryError(status, std::string("writing ") + path.name);
    }
    return std::string("wrote the installation paths to HKEY_CURRENT_USER\\") + FilesPathKey;
}

Result<std::string> removeInstallPaths(const SetupOptions& options)
{
    {
        // The inner block ends this handle's life before deleteIfEmpty opens and deletes the same
        // key by its path.
        ScopedKey key;
        const LSTATUS opened
            = RegOpenKeyEx(HKEY_CURRENT_USER, FilesPathKey, 0, KEY_ALL_ACCESS, key.receive());
        if (opened == ERROR_FILE_NOT_FOUND)
            return std::string("no installation paths to remove");
        if (opened != ERROR_SUCCESS)
            return registryError(opened, "opening HKEY_CURRENT_USER\\" + std::string(FilesPathKey));
        for (const PathValue& path : pathValues(options)) {
            const LSTATUS status = RegDeleteValue(key.get(), path.name);
            // A value already gone counts as deleted, so a removal that broke off halfway can be
            // run again.
            if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
                return registryError(status, std::string("deleting ") + path.name);
        }
    }
    // Only keys that nothing else uses any more.
    deleteIfEmpty(FilesPathKey);
    // The parent comes second: while FilesPath exists, this key still has a subkey and would be
    // kept.
    deleteIfEmpty(QelKey);
    return std::string("removed the installation paths");
}

} // namespace lumora::setup
