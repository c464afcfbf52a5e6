// libQelPlugin.so as the browser meets it: a component module found through our registry
// and loaded by the component runtime.

#include "platform/com/ClassFactory.h"
#include "platform/com/ComModule.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/Guid.h"
#include "platform/registry/Registry.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// {49CED7F2-1149-44CB-8063-31D999414392}: the band class, which the module does not serve yet.
constexpr CLSID CLSID_StockBar
    = { 0x49CED7F2, 0x1149, 0x44CB, { 0x80, 0x63, 0x31, 0xD9, 0x99, 0x41, 0x43, 0x92 } };

std::string modulePath()
{
    return lumora::testing::builtFile("libQelPlugin.so").string();
}

bool moduleLoaded()
{
    // RTLD_NOLOAD returns a handle only if the library is already loaded, so asking does not load
    // it. A handle obtained this way adds a reference, which dlclose has to give back or the
    // library could not unload later.
    void* handle = dlopen(modulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

void registerModuleFor(REFCLSID clsid)
{
    const std::string key = "CLSID\\" + lumora::com::guidToString(clsid) + "\\InprocServer32";
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                  &handle, nullptr),
        ERROR_SUCCESS);
    const std::string path = modulePath();
    // The empty name selects the key's default value, where the runtime looks for the library's
    // path. The size includes the terminating zero, as REG_SZ data requires.
    EXPECT_EQ(RegSetValueEx(handle, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                  static_cast<DWORD>(path.size() + 1)),
        ERROR_SUCCESS);
    RegCloseKey(handle);
}

} // namespace

// Creating the object loads the library even though the class is then refused. It stays loaded
// until CoFreeUnusedLibraries asks whether it may go, and the refused request must have left no
// lock that prevents this.
TEST(PluginModule, servesNoClassYetAndUnloadsWhenAsked)
{
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    registerModuleFor(CLSID_StockBar);
    ASSERT_FALSE(moduleLoaded());

    // Any non-null value will do; it shows that the failed call clears the pointer.
    IUnknown* object = reinterpret_cast<IUnknown*>(&object);
    EXPECT_EQ(CoCreateInstance(CLSID_StockBar, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                  reinterpret_cast<void**>(&object)),
        CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_TRUE(moduleLoaded());

    CoFreeUnusedLibraries();
    EXPECT_FALSE(moduleLoaded());
    CoUninitialize();
}

TEST(PluginModule, entryPointsAnswerDirectly)
{
    // Loads the library without the component runtime, so the answers come from the entry points
    // themselves and no registry key is needed.
    void* handle = dlopen(modulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto getClassObject = reinterpret_cast<lumora::com::DllGetClassObjectFunction>(
        dlsym(handle, "DllGetClassObject"));
    auto canUnloadNow
        = reinterpret_cast<lumora::com::DllCanUnloadNowFunction>(dlsym(handle, "DllCanUnloadNow"));
    ASSERT_TRUE(getClassObject && canUnloadNow);

    void* factory = &factory;
    EXPECT_EQ(
        getClassObject(CLSID_StockBar, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
    // A null result pointer is reported as E_POINTER even for a class that is not served, so that
    // check comes first.
    EXPECT_EQ(getClassObject(CLSID_StockBar, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(canUnloadNow(), S_OK);
    // Only the entry points are exported, not the code behind them.
    EXPECT_EQ(dlsym(handle, "_ZN11PageScanner11CollectPageEv"), nullptr);
    dlclose(handle);
}
