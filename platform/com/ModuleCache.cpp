#include "platform/com/ModuleCache.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <vector>

namespace lumora::com {

struct ModuleCache::Module {
    std::string path;
    void* handle = nullptr;
    DllGetClassObjectFunction getClassObject = nullptr;
    DllCanUnloadNowFunction canUnloadNow = nullptr;
};

struct ModuleCache::State {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Module>> modules;
};

namespace {

// The loader serialises dlopen and dlclose internally; doing it visibly as well orders a
// module's unload before a later load at the same address for race checkers, which do not
// see the loader's own lock. Recursive: a module's initialiser may create objects of
// another module.
std::recursive_mutex& loaderMutex()
{
    static std::recursive_mutex* mutex = new std::recursive_mutex;
    return *mutex;
}

} // namespace

void* ModuleCache::loadLibrary(const std::string& path)
{
    std::lock_guard lock(loaderMutex());
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void ModuleCache::unloadLibrary(void* handle)
{
    std::lock_guard lock(loaderMutex());
    dlclose(handle);
}

namespace {

bool fileMissing(const std::string& path)
{
    // A bare name is looked up along the library path by dlopen itself.
    if (path.find('/') == std::string::npos)
        return false;
    struct stat info { };
    return stat(path.c_str(), &info) != 0;
}

std::shared_ptr<ModuleCache::Module> open(const std::string& path, HRESULT& result)
{
    if (path.empty() || fileMissing(path)) {
        result = CO_E_DLLNOTFOUND;
        return nullptr;
    }
    void* handle = ModuleCache::loadLibrary(path);
    if (!handle) {
        result = CO_E_ERRORINDLL;
        return nullptr;
    }
    auto module = std::make_shared<ModuleCache::Module>();
    module->path = path;
    module->handle = handle;
    module->getClassObject
        = reinterpret_cast<DllGetClassObjectFunction>(dlsym(handle, "DllGetClassObject"));
    module->canUnloadNow
        = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(handle, "DllCanUnloadNow"));
    if (!module->getClassObject) {
        ModuleCache::unloadLibrary(handle);
        result = CO_E_ERRORINDLL;
        return nullptr;
    }
    result = S_OK;
    return module;
}

} // namespace

ModuleCache::ModuleCache()
    : m_state(std::make_unique<State>())
{ }

ModuleCache& ModuleCache::instance()
{
    // Never destroyed: modules may still be released from other libraries' destructors
    // at process exit, after this library's own statics would be gone.
    static ModuleCache* cache = new ModuleCache;
    return *cache;
}

ModuleCache::Pin ModuleCache::load(const std::string& path, HRESULT& result)
{
    {
        std::lock_guard lock(m_state->mutex);
        auto found = m_state->modules.find(path);
        if (found != m_state->modules.end()) {
            result = S_OK;
            return found->second;
        }
    }
    // dlopen runs the module's initialisers, which may themselves use the runtime, so
    // it happens outside the lock; a racing load of the same path just adds a dlopen
    // reference that is dropped again below.
    std::shared_ptr<Module> opened = open(path, result);
    if (!opened)
        return nullptr;
    std::lock_guard lock(m_state->mutex);
    auto [entry, inserted] = m_state->modules.emplace(path, opened);
    if (!inserted)
        unloadLibrary(opened->handle);
    return entry->second;
}

HRESULT ModuleCache::getClassObject(const Pin& module, REFCLSID clsid, REFIID iid, void** out)
{
    return module->getClassObject(clsid, iid, out);
}

void ModuleCache::freeUnused()
{
    std::vector<std::shared_ptr<Module>> unloading;
    {
        std::lock_guard lock(m_state->mutex);
        auto& modules = m_state->modules;
        for (auto it = modules.begin(); it != modules.end();) {
            // Only the table holds it (no pin can appear without the lock), and it agrees.
            const auto& module = it->second;
            bool free
                = module.use_count() == 1 && module->canUnloadNow && module->canUnloadNow() == S_OK;
            if (free) {
                unloading.push_back(module);
                it = modules.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& module : unloading)
        unloadLibrary(module->handle);
}

} // namespace lumora::com
