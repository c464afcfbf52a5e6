// The imaging component module's entry points: the class factory of the engine and its
// registration under HKEY_CLASSES_ROOT\CLSID.

#include "platform/com/ClassFactory.h"
#include "platform/com/ComModule.h"
#include "platform/imaging/ImagingEngine.h"
#include "platform/registry/Registry.h"

#include <string>

namespace {

// Must stay above the factory: objects in one source file are constructed in order of definition
// and destroyed in reverse, and the factory is constructed with this module.
lumora::com::ComModule g_module;
lumora::com::ClassFactory<lumora::imaging::ImagingEngine> g_engineFactory(
    g_module, CLSID_ImgEngine);

// The text form of CLSID_ImgEngine. It has to match that constant and the key in
// ImagingRegistration.cpp, or registration and lookup use different places.
constexpr const char* kClassKey = "CLSID\\{76F61208-6A7F-402E-BAE5-40C9562AA893}";
constexpr const char* kClassName = "Lumora Imaging Component";

// A null name sets the key's default value. The size counts the closing zero, as REG_SZ data
// should: "Apartment" is stored as 10 bytes.
LSTATUS setString(HKEY key, const char* name, const std::string& value)
{
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
        DWORD(value.size() + 1));
}

// Stops at the first failure and returns its status; keys already created stay. Running it again
// overwrites the values, since RegCreateKey opens a key that exists.
LSTATUS writeClassKeys(const std::string& modulePath)
{
    HKEY classKey = nullptr;
    LSTATUS status = RegCreateKey(HKEY_CLASSES_ROOT, kClassKey, &classKey);
    if (status != ERROR_SUCCESS)
        return status;
    HKEY serverKey = nullptr;
    status = setString(classKey, nullptr, kClassName);
    if (status == ERROR_SUCCESS)
        status = RegCreateKey(classKey, "InprocServer32", &serverKey);
    // serverKey is open only if the status is still good here, so it is closed inside this block.
    if (status == ERROR_SUCCESS) {
        status = setString(serverKey, nullptr, modulePath);
        if (status == ERROR_SUCCESS)
            status = setString(serverKey, "ThreadingModel", "Apartment");
        RegCloseKey(serverKey);
    }
    RegCloseKey(classKey);
    return status;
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
    auto path = g_module.modulePath();
    if (!path)
        return E_UNEXPECTED;
    LSTATUS status = writeClassKeys(*path);
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(DWORD(status));
}

LUMORA_COM_EXPORT HRESULT DllUnregisterServer()
{
    // A key that is already gone counts as success, so unregistering twice works.
    LSTATUS status = RegDeleteKey(HKEY_CLASSES_ROOT, kClassKey);
    return status == ERROR_SUCCESS || status == LSTATUS(ERROR_FILE_NOT_FOUND)
        ? S_OK
        : HRESULT_FROM_WIN32(DWORD(status));
}
