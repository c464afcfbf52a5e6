#pragma once

// The state a component module (a shared library loaded by CoCreateInstance) keeps about
// itself: its lock count, its class factories, and where its file is.
//
// Model: each module defines exactly one ComModule at namespace scope, before its class
// factories, which add themselves to it while the library initialises:
//
//     lumora::com::ComModule g_module;
//     lumora::com::ClassFactory<Engine> g_engineFactory(g_module, CLSID_Engine);
//     LUMORA_COM_EXPORT HRESULT DllGetClassObject(REFCLSID c, REFIID i, void** out)
//     {
//         return g_module.getClassObject(c, i, out);
//     }
//     LUMORA_COM_EXPORT HRESULT DllCanUnloadNow() { return g_module.canUnloadNow(); }
//
// The lock count is +1 for every live object (ComObject, AggregatedObject), every
// reference to a class factory and every LockServer(TRUE); the runtime unloads the module
// only when canUnloadNow() says S_OK. The count changes atomically from any thread.
//
// The instance must belong to the module itself (not to a library several modules share),
// otherwise two modules would keep each other loaded or, worse, unload each other.
//
// A module links LumoraCom, which builds it with -fno-gnu-unique under GCC: the IIDs in
// these headers would otherwise become "unique" symbols, and the loader never unloads a
// library holding one. A module built some other way must do the same.
//
// Hazard: an object's last Release runs a few instructions of module code after the lock
// is dropped; a CoFreeUnusedLibraries on another thread at that very instant could unload
// the code under it. Call CoFreeUnusedLibraries at quiet points (idle time, shutdown).

#include "platform/com/Unknown.h"
#include "platform/kernel/Result.h"

#include <atomic>
#include <string>
#include <vector>

struct IClassFactory;

// Marks a module's entry points (DllGetClassObject, DllCanUnloadNow, DllRegisterServer,
// DllUnregisterServer) so the runtime finds them with dlsym by these exact names.
#define LUMORA_COM_EXPORT extern "C" __attribute__((visibility("default")))

namespace lumora::com {

// The entry points the runtime looks up in a module.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();

class ComModule {
public:
    ComModule() = default;
    ComModule(const ComModule&) = delete;
    ComModule& operator=(const ComModule&) = delete;

    void lock();
    // An unlock without a matching lock (a client's unbalanced LockServer(FALSE)) is
    // ignored rather than letting the count go below zero.
    void unlock();
    LONG lockCount() const;

    // S_OK when nothing holds the module, S_FALSE otherwise.
    HRESULT canUnloadNow() const;

    // Called by ClassFactory's constructor during the module's static initialisation.
    void addClass(REFCLSID clsid, IClassFactory& factory);

    // The factory of `clsid` asked for `iid`; CLASS_E_CLASSNOTAVAILABLE for a class this
    // module does not serve.
    HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** object) const;

    // The full path of the file this module was loaded from (what %MODULE% stands for).
    lumora::Result<std::string> modulePath() const;

private:
    struct ClassEntry {
        CLSID clsid;
        IClassFactory* factory;
    };
    std::atomic<LONG> m_locks { 0 };
    std::vector<ClassEntry> m_classes;
};

} // namespace lumora::com
