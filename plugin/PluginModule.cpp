// The entry points through which the component runtime asks libQelPlugin.so for class
// factories and whether it may be unloaded.

#include "plugin/PluginModule.h"

lumora::com::ComModule& pluginModule()
{
    static lumora::com::ComModule module;
    return module;
}

// A factory of a class the module serves, asked for `iid`; CLASS_E_CLASSNOTAVAILABLE for
// every class it does not serve.
LUMORA_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return pluginModule().getClassObject(clsid, iid, object);
}

// S_OK once no object, factory reference or server lock of the module is left.
LUMORA_COM_EXPORT HRESULT DllCanUnloadNow()
{
    return pluginModule().canUnloadNow();
}
