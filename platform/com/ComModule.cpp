/*
 * Keeps a module's lock count and its list of class factories, and finds the module's own file.
 * Factories register through addClass, and getClassObject later searches that list.
 */
#include "platform/com/ComModule.h"

#include "platform/com/ClassFactory.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>

namespace lumora::com {

void ComModule::lock()
{
    m_locks.fetch_add(1, std::memory_order_relaxed);
}

void ComModule::unlock()
{
    // A failed exchange reloads current, so the test for zero is repeated. If two threads unlock
    // at count 1, one stores 0 and the other stops.
    LONG current = m_locks.load(std::memory_order_relaxed);
    while (current > 0
        && !m_locks.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel)) { }
}

LONG ComModule::lockCount() const
{
    return m_locks.load(std::memory_order_acquire);
}

HRESULT ComModule::canUnloadNow() const
{
    return lockCount() == 0 ? S_OK : S_FALSE;
}

void ComModule::addClass(REFCLSID clsid, IClassFactory& factory)
{
    // Stores just the pointer, so the factory must live as long as the module is used.
    m_classes.push_back({ clsid, &factory });
}

HRESULT ComModule::getClassObject(REFCLSID clsid, REFIID iid, void** object) const
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    for (const ClassEntry& entry : m_classes) {
        if (entry.clsid == clsid)
            return entry.factory->QueryInterface(iid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

lumora::Result<std::string> ComModule::modulePath() const
{
    Dl_info info {};
    // Looks up the library by this object's own address, so the object must be static data of the
    // module.
    if (dladdr(this, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return lumora::Error { ENOENT, "the module's file cannot be found" };
    // dli_fname is the name the loader was given; the registry wants the real file.
    char* resolved = realpath(info.dli_fname, nullptr);
    // errno is read before the message is built, as braced initialisers are evaluated left to
    // right.
    if (!resolved)
        return lumora::Error { errno, std::string("cannot resolve ") + info.dli_fname };
    std::string path(resolved);
    std::free(resolved);
    return path;
}

} // namespace lumora::com
