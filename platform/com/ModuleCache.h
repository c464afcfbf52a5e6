#pragma once

// The loaded component modules of this process (internal to the runtime).
//
// Each module is dlopened once per registered path and kept in the table. A creation holds
// a Pin on its module: while any pin is out the module is never unloaded, whatever its
// DllCanUnloadNow says, so a factory that does not count its own references cannot be
// pulled away between DllGetClassObject and CreateInstance.

#include "platform/com/ComModule.h"
#include "platform/com/Unknown.h"

#include <memory>
#include <string>

namespace lumora::com {

class ModuleCache {
public:
    struct Module;
    using Pin = std::shared_ptr<const Module>;

    static ModuleCache& instance();

    // The module at `path`, loaded if needed, pinned while the result lives; `result`
    // says why not when null.
    Pin load(const std::string& path, HRESULT& result);

    static HRESULT getClassObject(const Pin& module, REFCLSID clsid, REFIID iid, void** out);

    // Unloads every unpinned module whose DllCanUnloadNow says S_OK.
    void freeUnused();

    // dlopen (now, local) and dlclose, one at a time across the process.
    static void* loadLibrary(const std::string& path);
    static void unloadLibrary(void* handle);

private:
    ModuleCache();
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace lumora::com
