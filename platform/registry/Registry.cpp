/*
 * Implements the Win32-style registry calls on top of a store that keeps the keys in a file. Most
 * calls check their arguments and then go through onKey, which takes the process lock, turns the
 * handle into a key id with rights, opens the file if needed and runs the call's own step. Rights
 * held by the handle are checked here; read-only marks on write and deleted keys are left to the
 * store. Handles other than the roots live in a table from openHandle until RegCloseKey.
 */
#include "platform/registry/Registry.h"

#include "platform/kernel/UserPaths.h"
#include "platform/registry/RegistryStore.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

using lumora::registry::KeyId;
using lumora::registry::RegistryStore;

// What a handle holds: the key it was opened on, by id rather than by path, so that a key
// deleted and created again is not taken for the one that was opened; and its rights.
struct RegistryKey {
    KeyId id;
    REGSAM access;
};

namespace {

// The addresses of these three objects are the root handles, so roots are not in the handle table.
// Full access here does not override a read-only mark, which the store checks at each write.
RegistryKey classesRootKey { RegistryStore::ClassesRoot, KEY_ALL_ACCESS };
RegistryKey currentUserKey { RegistryStore::CurrentUser, KEY_ALL_ACCESS };
RegistryKey localMachineKey { RegistryStore::LocalMachine, KEY_ALL_ACCESS };

// Rights that let a handle change something: set value, create subkey, create link,
// delete, write DAC, write owner.
constexpr REGSAM writeRights
    = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | 0x0020 | 0x00010000 | 0x00040000 | 0x00080000;

// The registry of this process: one connection to the file, one lock that serialises
// every call, and the open handles (so that a closed or made-up handle is refused rather
// than followed).
struct ProcessRegistry {
    std::mutex mutex;
    // Null until a call first needs the file, and still null after a failed attempt.
    std::unique_ptr<RegistryStore> store;
    // Keyed by the address callers hold, so a handle can be checked without reading through it.
    std::unordered_map<const RegistryKey*, std::unique_ptr<RegistryKey>> handles;

    // The table owns the handle; the returned pointer stays good until RegCloseKey erases the
    // entry, also when the table grows. The raw pointer has to be taken before the move, which
    // leaves `handle` empty.
    HKEY adopt(KeyId id, REGSAM access)
    {
        auto handle = std::make_unique<RegistryKey>(RegistryKey { id, access });
        HKEY key = handle.get();
        handles.emplace(key, std::move(handle));
        return key;
    }
};

ProcessRegistry& processRegistry()
{
    // Never destroyed: static destructors of other libraries may still close their keys.
    static ProcessRegistry* registry = new ProcessRegistry;
    return *registry;
}

bool isRoot(HKEY key)
{
    return key == &classesRootKey || key == &currentUserKey || key == &localMachineKey;
}

// Needs the registry's lock. Gives null for a handle that is neither a root nor in the table,
// which covers null as well.
const RegistryKey* lookUp(ProcessRegistry& registry, HKEY key)
{
    if (isRoot(key))
        return key;
    auto found = registry.handles.find(key);
    return found == registry.handles.end() ? nullptr : found->second.get();
}

// A file that cannot be opened is tried again on the next call.
LSTATUS openStore(ProcessRegistry& registry)
{
    if (registry.store)
        return ERROR_SUCCESS;
    auto opened = RegistryStore::open(lumora::kernel::lumoraHome() + "/registry.db");
    if (!opened)
        return opened.error().code;
    registry.store = std::move(*opened);
    return ERROR_SUCCESS;
}

// Runs `operation(registry, handle)` under the process's lock, with the file open.
template <typename Operation> LSTATUS onKey(HKEY key, Operation&& operation)
{
    // The lock is held until `operation` returns, and the mutex is not recursive, so an operation
    // must not call another registry function of this file that locks.
    ProcessRegistry& registry = processRegistry();
    std::lock_guard lock(registry.mutex);
    // Looked up before the file is opened, so a bad handle gives ERROR_INVALID_HANDLE even when
    // the file cannot be opened.
    const RegistryKey* handle = lookUp(registry, key);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    if (LSTATUS opened = openStore(registry); opened != ERROR_SUCCESS)
        return opened;
    return operation(registry, *handle);
}

// `Software\App\` gives Software and App: nothing is left after the last separator, so the loop
// ends. `\App` and `A\\B` (two separators) meet an empty name and are refused, with `names`
// possibly part filled. A null or empty path gives no names, which stands for the base key itself.
LSTATUS splitPath(LPCSTR subKey, std::vector<std::string>& names)
{
    names.clear();
    std::string_view rest = subKey ? subKey : "";
    while (!rest.empty()) {
        size_t separator = rest.find('\\');
        std::string_view name = rest.substr(0, separator);
        if (name.empty())
            return ERROR_INVALID_PARAMETER;
        names.emplace_back(name);
        if (separator == std::string_view::npos)
            break;
        rest.remove_prefix(separator + 1);
    }
    return ERROR_SUCCESS;
}

// The rights a new handle on `key` gets for `requested`.
LSTATUS grant(RegistryStore& store, KeyId key, REGSAM requested, REGSAM& granted)
{
    granted = requested;
    bool wantsMost = (requested & MAXIMUM_ALLOWED) != 0;
    // A request without write rights needs no look at the mark. KEY_READ, for example, shares no
    // bit with writeRights and is granted as asked.
    if (!wantsMost && (requested & writeRights) == 0)
        return ERROR_SUCCESS;
    bool readOnly = false;
    if (LSTATUS status = store.isReadOnly(key, readOnly); status != ERROR_SUCCESS)
        return status;
    // A write right asked for by name is refused on a read-only key, even together with
    // MAXIMUM_ALLOWED.
    if (readOnly && (requested & writeRights) != 0)
        return ERROR_ACCESS_DENIED;
    // MAXIMUM_ALLOWED alone becomes KEY_ALL_ACCESS, or KEY_READ on a read-only key. Its own bit is
    // removed, so the handle records real rights.
    if (wantsMost)
        granted = (requested & ~MAXIMUM_ALLOWED) | (readOnly ? KEY_READ : KEY_ALL_ACCESS);
    return ERROR_SUCCESS;
}

// Null and "" both name the default value. The view points into the caller's string and must not
// outlive the call.
std::string_view valueName(LPCSTR name)
{
    return name ? std::string_view(name) : std::string_view();
}

LSTATUS openHandle(
    HKEY key, LPCSTR subKey, REGSAM access, bool create, PHKEY result, DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::vector<std::string> names;
    if (LSTATUS status = splitPath(subKey, names); status != ERROR_SUCCESS)
        return status;
    return onKey(key, [&](ProcessRegistry& registry, const RegistryKey& base) -> LSTATUS {
        KeyId id = 0;
        bool created = false;
        // The create right is handed to the store instead of being tested here, because a key that
        // already exists opens without it.
        LSTATUS status = create ? registry.store->create(
                             base.id, names, (base.access & KEY_CREATE_SUB_KEY) != 0, id, created)
                                : registry.store->find(base.id, names, id);
        REGSAM granted = 0;
        if (status == ERROR_SUCCESS)
            status = grant(*registry.store, id, access, granted);
        if (status != ERROR_SUCCESS)
            return status;
        *result = registry.adopt(id, granted);
        if (disposition)
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    });
}

} // namespace

// Constant-initialised from static addresses, so static initialisers in other files already find
// them set.
const HKEY HKEY_CLASSES_ROOT = &classesRootKey;
const HKEY HKEY_CURRENT_USER = &currentUserKey;
const HKEY HKEY_LOCAL_MACHINE = &localMachineKey;

// The unnamed parameters (reserved, class, options, security) have no effect.
LSTATUS RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, void*,
    PHKEY result, DWORD* disposition)
{
    return openHandle(key, subKey, access, true, result, disposition);
}

LSTATUS RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result)
{
    return openHandle(key, subKey, MAXIMUM_ALLOWED, true, result, nullptr);
}

LSTATUS RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result)
{
    return openHandle(key, subKey, access, false, result, nullptr);
}

LSTATUS RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result)
{
    return openHandle(key, subKey, MAXIMUM_ALLOWED, false, result, nullptr);
}

LSTATUS RegCloseKey(HKEY key)
{
    if (isRoot(key))
        return ERROR_SUCCESS;
    ProcessRegistry& registry = processRegistry();
    std::lock_guard lock(registry.mutex);
    // Erasing frees the handle, so closing it twice gives ERROR_INVALID_HANDLE. The store is not
    // asked, which is why closing works for a key that has been deleted.
    return registry.handles.erase(key) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegSetValueEx(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    // Null data with size 0 is accepted and stores an empty value.
    if (!data && size != 0)
        return ERROR_INVALID_PARAMETER;
    return onKey(key, [&](ProcessRegistry& registry, const RegistryKey& handle) -> LSTATUS {
        if ((handle.access & KEY_SET_VALUE) == 0)
            return ERROR_ACCESS_DENIED;
        return registry.store->setValue(
            handle.id, valueName(name), type, std::span<const BYTE>(data, size));
    });
}

LSTATUS RegQueryValueEx(HKEY key, LPCSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    return onKey(key, [&](ProcessRegistry& registry, const RegistryKey& handle) -> LSTATUS {
        lumora::registry::Value value;
        if (LSTATUS status = registry.store->queryValue(handle.id, valueName(name), value);
            status != ERROR_SUCCESS)
            return status;
        const auto needed = static_cast<DWORD>(value.data.size());
        if (type)
            *type = value.type;
        // With `*size` 3 and a value of 4 bytes, `*size` becomes 4 and nothing is copied; `*type`
        // has been set by then. An exact fit passes.
        if (data && *size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        // An empty vector may have a null data pointer, which memcpy must not be given even for 0
        // bytes.
        if (data && needed != 0)
            std::memcpy(data, value.data.data(), needed);
        if (size)
            *size = needed;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteValue(HKEY key, LPCSTR name)
{
    return onKey(key, [&](ProcessRegistry& registry, const RegistryKey& handle) -> LSTATUS {
        if ((handle.access & KEY_SET_VALUE) == 0)
            return ERROR_ACCESS_DENIED;
        return registry.store->deleteValue(handle.id, valueName(name));
    });
}

LSTATUS RegDeleteKey(HKEY key, LPCSTR subKey)
{
    std::vector<std::string> names;
    if (LSTATUS status = splitPath(subKey, names); status != ERROR_SUCCESS)
        return status;
    return onKey(key, [&](ProcessRegistry& registry, const RegistryKey& handle) -> LSTATUS {
        // One write right of whatever kind is enough, KEY_SET_VALUE included.
        if ((handle.access & writeRights) == 0)
            return ERROR_ACCESS_DENIED;
        KeyId target = 0;
        if (LSTATUS status = registry.store->find(handle.id, names, target);
            status != ERROR_SUCCESS)
            return status;
        return registry.store->deleteKey(target);
    });
}

LSTATUS RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameSize)
{
    if (!name)
        return ERROR_INVALID_PARAMETER;
    return onKey(key, [&](ProcessRegistry& registry, const RegistryKey& handle) -> LSTATUS {
        std::string found;
        if (LSTATUS status = registry.store->subKeyAt(handle.id, index, found);
            status != ERROR_SUCCESS)
            return status;
        // Equal is too small as well: a name of 4 characters needs a `nameSize` of 5 for its
        // terminating zero.
        if (found.size() >= nameSize)
            return ERROR_MORE_DATA;
        std::memcpy(name, found.c_str(), found.size() + 1);
        return ERROR_SUCCESS;
    });
}

LSTATUS RegMarkKeyReadOnly(HKEY key, LPCSTR subKey, bool readOnly)
{
    std::vector<std::string> names;
    if (LSTATUS status = splitPath(subKey, names); status != ERROR_SUCCESS)
        return status;
    return onKey(key, [&](ProcessRegistry& registry, const RegistryKey& handle) -> LSTATUS {
        KeyId target = 0;
        if (LSTATUS status = registry.store->find(handle.id, names, target);
            status != ERROR_SUCCESS)
            return status;
        return registry.store->markReadOnly(target, readOnly);
    });
}

namespace lumora::registry {

LSTATUS listValues(HKEY key, std::vector<Value>& values)
{
    return onKey(key, [&](ProcessRegistry& registry, const RegistryKey& handle) {
        return registry.store->listValues(handle.id, values);
    });
}

LSTATUS listSubKeys(HKEY key, std::vector<std::string>& names)
{
    return onKey(key, [&](ProcessRegistry& registry, const RegistryKey& handle) {
        return registry.store->listSubKeys(handle.id, names);
    });
}

std::string registryFilePath()
{
    // The lock guards `store`, which another thread may be setting in openStore. Asking for the
    // path does not open the file.
    ProcessRegistry& registry = processRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.store ? registry.store->path() : lumora::kernel::lumoraHome() + "/registry.db";
}

} // namespace lumora::registry
