#pragma once

// The component runtime of a process: apartments, creating objects by class id, and the
// modules that serve them.
//
// Model:
// - A thread takes part by calling CoInitializeEx (apartment or free threaded) and leaves
//   with a matching CoUninitialize; the other calls here fail with CO_E_NOTINITIALIZED on
//   a thread that has not. Objects are created on, and belong to, the calling thread:
//   there is no marshalling between threads.
// - CoCreateInstance finds a class first among the class objects registered in this
//   process (CoRegisterClassObject, for tests and hosts), then under
//   HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32, whose default value is the module's
//   path. The module is loaded (dlopen) once and kept; its DllGetClassObject gives the
//   class factory. The module is pinned while a creation is under way.
// - CoFreeUnusedLibraries asks every loaded module's DllCanUnloadNow and unloads those
//   that answer S_OK. When the process's last apartment ends, the registered class
//   objects are released and unused modules unloaded; a module whose objects are still
//   alive stays loaded (unloading it would pull the code from under them) until a later
//   CoFreeUnusedLibraries finds it free.
// - A module's DllCanUnloadNow is called with the runtime's module table locked: it must
//   answer from its own state and not call back into the runtime.
//
// Failures: REGDB_E_CLASSNOTREG for an unknown class (or one with no in-process server
// for the asked context); CO_E_DLLNOTFOUND when the registered file is missing;
// CO_E_ERRORINDLL when it cannot be loaded or has no DllGetClassObject; otherwise the
// module's own result.

#include "platform/com/Unknown.h"

#include <string>

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL
    = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;

// S_OK for the thread's first call, S_FALSE for a nested one (each needs its
// CoUninitialize), RPC_E_CHANGED_MODE when the thread already chose the other model.
HRESULT CoInitializeEx(void* reserved, DWORD mode);
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

HRESULT CoGetClassObject(
    REFCLSID clsid, DWORD context, void* serverInfo, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
void CoFreeUnusedLibraries();

// Makes `classObject` (usually an IClassFactory) the source of `clsid` in this process
// for the contexts in `context`, ahead of the registry. One reference is kept until
// CoRevokeClassObject(cookie) (E_INVALIDARG for an unknown cookie) or the last apartment
// ends.
HRESULT CoRegisterClassObject(
    REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags, DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);

// The class id registered for a program id (HKEY_CLASSES_ROOT\<progId>\CLSID);
// CO_E_CLASSSTRING when there is none.
HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* clsid);

namespace lumora::com {

// Loads the module at `path` and calls its DllRegisterServer (or, with `registering`
// false, DllUnregisterServer), as a registration tool does. CO_E_DLLNOTFOUND,
// CO_E_ERRORINDLL, or the module's result.
HRESULT registerModule(const std::string& path, bool registering);

} // namespace lumora::com
