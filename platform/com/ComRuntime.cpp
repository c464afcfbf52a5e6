/*
 * Resolves class ids to interface pointers and tracks which threads have joined the runtime. Both
 * lookup calls go through withClassObject, which tries the locked table of registered class
 * objects first, then the registry path and the module cache. It hands the pointer it finds to a
 * callback, which takes over the reference. Initialisation is counted per thread, and a second,
 * process-wide counter tells when the last thread leaves; the table is then emptied and unused
 * modules are freed.
 */
#include "platform/com/ComRuntime.h"

#include "platform/com/ClassFactory.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Guid.h"
#include "platform/com/ModuleCache.h"
#include "platform/com/TextConversion.h"
#include "platform/registry/Registry.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace {

struct Apartment {
    int initialisations = 0;
    DWORD model = COINIT_APARTMENTTHREADED;
};

thread_local Apartment t_apartment;
// Counts threads with a live initialisation, not calls: a thread that initialises three times adds
// one here and three to its own count.
std::atomic<int> g_apartments { 0 };

struct RegisteredClass {
    DWORD cookie;
    CLSID clsid;
    DWORD context;
    IUnknown* classObject; // one reference
};

struct ClassTable {
    std::mutex mutex;
    std::vector<RegisteredClass> classes;
    // Guarded by the mutex, like the list. 0 is never handed out, because CoRegisterClassObject
    // stores it in the caller's slot on failure.
    DWORD lastCookie = 0;
};

ClassTable& classTable()
{
    static ClassTable* table = new ClassTable; // outlives every static that might revoke
    return *table;
}

bool initialised()
{
    return t_apartment.initialisations > 0;
}

// Everything registered in process goes when the last apartment ends.
void revokeAll()
{
    // The entries are swapped out under the lock and released after it: a last Release runs the
    // object's own code, which could come back to this table, and std::mutex is not recursive.
    std::vector<RegisteredClass> revoked;
    {
        ClassTable& table = classTable();
        std::lock_guard lock(table.mutex);
        revoked.swap(table.classes);
    }
    for (const RegisteredClass& entry : revoked)
        entry.classObject->Release();
}

// The registered class object for `clsid` in `context`, with a reference, or null.
IUnknown* registeredClassObject(REFCLSID clsid, DWORD context)
{
    ClassTable& table = classTable();
    std::lock_guard lock(table.mutex);
    for (const RegisteredClass& entry : table.classes) {
        // One shared context bit is enough: an entry registered with 0x1 is found by CLSCTX_ALL
        // (0x17), one with 0x4 is not found by CLSCTX_INPROC (0x3). Where a class is registered
        // twice, the earlier entry wins until it is revoked.
        if (entry.clsid == clsid && (entry.context & context) != 0) {
            // Taken while the lock is held, so a revoke on another thread cannot drop the last
            // reference before the caller has its own.
            entry.classObject->AddRef();
            return entry.classObject;
        }
    }
    return nullptr;
}

std::optional<std::string> readDefaultString(HKEY root, const std::string& path, LSTATUS& status)
{
    HKEY key = nullptr;
    status = RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = REG_NONE;
    DWORD size = 0;
    // The first query passes no buffer and yields only the type and size; the second fills a
    // string of that size.
    status = RegQueryValueEx(key, nullptr, nullptr, &type, nullptr, &size);
    std::string text(size, '\0');
    if (status == ERROR_SUCCESS && size > 0)
        status = RegQueryValueEx(
            key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    // A value that is not text counts as missing, so inprocServerPath reports the class as
    // unregistered rather than the registry as unreadable.
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        status = ERROR_FILE_NOT_FOUND;
        return std::nullopt;
    }
    // The stored size may include the terminator: five bytes holding "a.so" and a NUL become a
    // string of length 4.
    text.resize(std::min<std::size_t>(size, text.size()));
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// The in-process server path registered for `clsid`, or the failure to report.
std::optional<std::string> inprocServerPath(REFCLSID clsid, HRESULT& result)
{
    LSTATUS status = ERROR_SUCCESS;
    std::string key = "CLSID\\" + lumora::com::guidToString(clsid) + "\\InprocServer32";
    std::optional<std::string> path = readDefaultString(HKEY_CLASSES_ROOT, key, status);
    if (path && !path->empty())
        return path;
    // A path that gets this far is an empty string, which counts as unregistered just as a missing
    // key does. Other registry errors become REGDB_E_READREGDB. `result` is left alone on success.
    bool absent = path || status == ERROR_FILE_NOT_FOUND;
    result = absent ? REGDB_E_CLASSNOTREG : REGDB_E_READREGDB;
    return std::nullopt;
}

// Runs `use` with the class factory of `clsid`, the module pinned throughout.
template <typename Use> HRESULT withClassObject(REFCLSID clsid, DWORD context, REFIID iid, Use use)
{
    // A registered class object settles the lookup: if it lacks `iid`, that error is returned and
    // the registry is not tried. The lookup's reference is dropped once QueryInterface has given
    // `object` its own.
    if (IUnknown* registered = registeredClassObject(clsid, context)) {
        void* object = nullptr;
        HRESULT hr = registered->QueryInterface(iid, &object);
        registered->Release();
        return SUCCEEDED(hr) ? use(object) : hr;
    }
    // The registry is read for in-process servers only, so CLSCTX_LOCAL_SERVER alone (0x4 & 0x3 =
    // 0) ends here.
    if ((context & CLSCTX_INPROC) == 0)
        return REGDB_E_CLASSNOTREG;
    HRESULT hr = S_OK;
    std::optional<std::string> path = inprocServerPath(clsid, hr);
    if (!path)
        return hr;
    auto& cache = lumora::com::ModuleCache::instance();
    // The pin is a local of this function, so it is still held while `use` runs below.
    lumora::com::ModuleCache::Pin module = cache.load(*path, hr);
    if (!module)
        return hr;
    void* object = nullptr;
    hr = lumora::com::ModuleCache::getClassObject(module, clsid, iid, &object);
    if (FAILED(hr))
        return hr;
    if (!object)
        return E_UNEXPECTED;
    return use(object);
}

} // namespace

HRESULT CoInitializeEx(void*, DWORD mode)
{
    // Only the apartment bit is looked at: 0x6 gives the apartment model, while 0x4 alone gives
    // the multithreaded one.
    DWORD model
        = (mode & COINIT_APARTMENTTHREADED) ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
    if (t_apartment.initialisations > 0) {
        // A refused call is not counted, so it must not be paired with a CoUninitialize.
        if (t_apartment.model != model)
            return RPC_E_CHANGED_MODE;
        ++t_apartment.initialisations;
        return S_FALSE;
    }
    t_apartment.initialisations = 1;
    t_apartment.model = model;
    g_apartments.fetch_add(1, std::memory_order_acq_rel);
    return S_OK;
}

HRESULT CoInitialize(void* reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize()
{
    // A surplus call is ignored, which keeps the count from going negative.
    if (t_apartment.initialisations == 0)
        return;
    if (--t_apartment.initialisations > 0)
        return;
    // fetch_sub returns the value before the subtraction, so 1 means this was the last initialised
    // thread.
    if (g_apartments.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // Must come before freeUnused: a registered class object can itself belong to a loaded
        // module and keep it in use until released.
        revokeAll();
        lumora::com::ModuleCache::instance().freeUnused();
    }
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!initialised())
        return CO_E_NOTINITIALIZED;
    // `found` already carries a reference, which passes straight to the caller; another AddRef
    // here would leak it.
    return withClassObject(clsid, context, iid, [&](void* found) {
        *object = found;
        return S_OK;
    });
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!initialised())
        return CO_E_NOTINITIALIZED;
    return withClassObject(clsid, context, IID_IClassFactory, [&](void* found) {
        CComPtr<IClassFactory> factory;
        // Attach takes over the reference without adding one. The factory is released as the
        // lambda returns, before withClassObject drops its pin on the module.
        factory.Attach(static_cast<IClassFactory*>(found));
        HRESULT hr = factory->CreateInstance(outer, iid, object);
        // Clears anything a failing factory left in the slot, so the caller sees null with every
        // failure.
        if (FAILED(hr))
            *object = nullptr;
        return hr;
    });
}

void CoFreeUnusedLibraries()
{
    if (!initialised())
        return;
    lumora::com::ModuleCache::instance().freeUnused();
}

// The flags argument is ignored: an entry serves any number of lookups until it is revoked,
// whichever REGCLS value is passed.
HRESULT CoRegisterClassObject(
    REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD, DWORD* cookie)
{
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    if (!classObject)
        return E_INVALIDARG;
    if (!initialised())
        return CO_E_NOTINITIALIZED;
    ClassTable& table = classTable();
    std::lock_guard lock(table.mutex);
    DWORD assigned = ++table.lastCookie;
    // When the counter wraps round to 0 it is advanced once more, to 1.
    if (assigned == 0)
        assigned = ++table.lastCookie;
    classObject->AddRef();
    table.classes.push_back({ assigned, clsid, context, classObject });
    *cookie = assigned;
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
    if (!initialised())
        return CO_E_NOTINITIALIZED;
    // Unlinked under the lock but released after it, for the same reason as in revokeAll.
    IUnknown* revoked = nullptr;
    {
        ClassTable& table = classTable();
        std::lock_guard lock(table.mutex);
        for (auto it = table.classes.begin(); it != table.classes.end(); ++it) {
            if (it->cookie == cookie) {
                revoked = it->classObject;
                table.classes.erase(it);
                break;
            }
        }
    }
    if (!revoked)
        return E_INVALIDARG;
    revoked->Release();
    return S_OK;
}

HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* clsid)
{
    if (!clsid || !progId)
        return E_INVALIDARG;
    std::string name = OLE2A(progId);
    // A backslash would let the name reach into a nested key: "A\B" would read A\B\CLSID.
    if (name.empty() || name.find('\\') != std::string::npos)
        return CO_E_CLASSSTRING;
    LSTATUS status = ERROR_SUCCESS;
    std::optional<std::string> text
        = readDefaultString(HKEY_CLASSES_ROOT, name + "\\CLSID", status);
    // A missing key, an unreadable value and malformed text all end in the same error, and `clsid`
    // is written only on success.
    std::optional<GUID> guid = text ? lumora::com::guidFromString(*text) : std::nullopt;
    if (!guid)
        return CO_E_CLASSSTRING;
    *clsid = *guid;
    return S_OK;
}

namespace lumora::com {

HRESULT registerModule(const std::string& path, bool registering)
{
    if (path.empty())
        return CO_E_DLLNOTFOUND;
    void* handle = lumora::com::ModuleCache::loadLibrary(path);
    // Tells a missing file from one that will not load. A name without a slash is looked up along
    // the loader's search path, so checking it against the current directory would prove nothing.
    if (!handle)
        return path.find('/') != std::string::npos && access(path.c_str(), F_OK) != 0
            ? CO_E_DLLNOTFOUND
            : CO_E_ERRORINDLL;
    const char* entry = registering ? "DllRegisterServer" : "DllUnregisterServer";
    auto function = reinterpret_cast<DllRegisterServerFunction>(dlsym(handle, entry));
    HRESULT hr = function ? function() : CO_E_ERRORINDLL;
    // Only after the call has returned, since the function's code lives in this module.
    lumora::com::ModuleCache::unloadLibrary(handle);
    return hr;
}

} // namespace lumora::com
