// A small component module for the runtime's tests: one class, self-registration through
// the registrar and the type-library functions, and the unload rule of its ComModule.

#include "TestWidget.h"

#include "platform/com/ClassFactory.h"
#include "platform/com/ComModule.h"
#include "platform/com/Registrar.h"
#include "platform/com/TypeLibrary.h"

#include <atomic>

namespace {

// Only the TestWidget constructor changes this count and nothing lowers it, so releasing a widget
// leaves it as it is. It starts from zero when the module's static data is set up again, which is
// how a real reload shows.
std::atomic<LONG> g_createdSinceLoad { 0 };

// Supplies the interface lookup and the two methods of its own but no QueryInterface, AddRef or
// Release, so it is handed to ClassFactory as a template argument and not created directly here.
class TestWidget : public ITestWidget {
public:
    TestWidget() { ++g_createdSinceLoad; }
    // Both ids yield the same ITestWidget pointer, which keeps the object's IUnknown identity
    // stable. No reference is added here, and an unknown id gives null.
    void* interfaceFor(REFIID iid)
    {
        if (iid == IID_IUnknown || iid == IID_ITestWidget)
            return static_cast<ITestWidget*>(this);
        return nullptr;
    }
    HRESULT Add(LONG a, LONG b, LONG* sum) override
    {
        if (!sum)
            return E_POINTER;
        *sum = a + b;
        return S_OK;
    }
    HRESULT CreatedSinceLoad(LONG* count) override
    {
        *count = g_createdSinceLoad.load();
        return S_OK;
    }
};

// Must stay above the factory: objects in one source file are constructed in order, and the
// factory's constructor takes this module.
lumora::com::ComModule g_module;
lumora::com::ClassFactory<TestWidget> g_widgetFactory(g_module, CLSID_TestWidget);

// The ids and the ProgID are repeated here as text, so they must be kept equal to the constants in
// TestWidget.h. %MODULE% is filled in by applyRegistration. The second class has an InprocServer32
// entry but no factory in this module.
constexpr const char* registryScript = R"(
HKCR
{
    Lumora.TestWidget.1 = s 'Lumora test widget'
    {
        CLSID = s '{5B0E4F1A-7C2D-4E3F-8A9B-0C1D2E3F4A51}'
    }
    NoRemove CLSID
    {
        ForceRemove {5B0E4F1A-7C2D-4E3F-8A9B-0C1D2E3F4A51} = s 'Lumora test widget'
        {
            ProgID = s 'Lumora.TestWidget.1'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            TypeLib = s '{5B0E4F1A-7C2D-4E3F-8A9B-0C1D2E3F4A53}'
        }
        ForceRemove {5B0E4F1A-7C2D-4E3F-8A9B-0C1D2E3F4A52} = s 'Lumora unserved class'
        {
            InprocServer32 = s '%MODULE%'
        }
    }
}
)";

lumora::com::TypeLibDescription typeLibrary()
{
    lumora::com::TypeLibDescription library;
    library.libid = LIBID_TestWidgetLib;
    library.name = "TestWidgetLib";
    library.helpText = "Test widget 1.0 Type Library";
    library.classes.push_back(
        { CLSID_TestWidget, "TestWidget", "Lumora test widget", IID_ITestWidget });
    library.interfaces.push_back(
        { IID_ITestWidget, "ITestWidget", "ITestWidget Interface", false });
    return library;
}

// Both directions need the module's path first, because the script names it, and give E_UNEXPECTED
// without it.
HRESULT applyRegistration(bool registering)
{
    auto path = g_module.modulePath();
    if (!path)
        return E_UNEXPECTED;
    lumora::com::Registrar registrar;
    registrar.addReplacement("MODULE", *path);
    if (!registering) {
        // Both removals run even if the first fails, so one bad entry does not keep the other in
        // the registry. The script's error wins when both fail.
        HRESULT hr = registrar.unregisterScript(registryScript);
        HRESULT typeLib = UnRegisterTypeLib(typeLibrary());
        return FAILED(hr) ? hr : typeLib;
    }
    HRESULT hr = registrar.registerScript(registryScript);
    // The type library is registered only once the script has succeeded.
    return FAILED(hr) ? hr : RegisterTypeLib(typeLibrary(), *path, "");
}

} // namespace

LUMORA_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return g_module.getClassObject(clsid, iid, object);
}

LUMORA_COM_EXPORT HRESULT DllCanUnloadNow()
{
    return g_module.canUnloadNow();
}

LUMORA_COM_EXPORT HRESULT DllRegisterServer()
{
    return applyRegistration(true);
}

LUMORA_COM_EXPORT HRESULT DllUnregisterServer()
{
    return applyRegistration(false);
}
