#pragma once

// Type-library registration. There is no type-library compiler or binary format here: a
// module describes its library in code (TypeLibDescription) and registers it from that.
//
// RegisterTypeLib writes, under HKEY_CLASSES_ROOT:
//   TypeLib\{libid}\<major>.<minor>          = help text (the name when there is none)
//       \<locale>\win32                      = the module's path
//       \FLAGS                               = "0"
//       \HELPDIR                             = the help folder (the module's folder if none)
//   Interface\{iid}                          = the interface's name
//       \ProxyStubClsid, \ProxyStubClsid32   = the automation marshaller's class id
//       \TypeLib                             = "{libid}", value Version = "<major>.<minor>"
// Version and locale are written in hexadecimal, as such keys are named. The version key
// is replaced whole, so registering twice leaves one copy.
// UnRegisterTypeLib removes the version key, the library key when no other version is
// left, and each interface key that still names this library (an interface another
// library has registered since is left alone). Removing what is not there succeeds.
// Results: S_OK, E_INVALIDARG for a description without interfaces' names or with an
// empty module path, TYPE_E_REGISTRYACCESS when the registry refuses.

#include "platform/com/Unknown.h"

#include <string>
#include <vector>

using LCID = DWORD;

namespace lumora::com {

struct TypeLibInterface {
    IID iid;
    std::string name;
    std::string helpText;
    // Dual interfaces derive from IDispatch and are also callable through their vtable.
    bool dual = true;
};

struct TypeLibClass {
    CLSID clsid;
    std::string name;
    std::string helpText;
    IID defaultInterface;
};

struct TypeLibDescription {
    GUID libid;
    std::string name;
    WORD majorVersion = 1;
    WORD minorVersion = 0;
    LCID locale = 0;
    std::string helpText;
    std::vector<TypeLibClass> classes;
    std::vector<TypeLibInterface> interfaces;
};

// {00020424-0000-0000-C000-000000000046}: the marshaller of automation interfaces.
inline constexpr CLSID CLSID_PSOAInterface
    = { 0x00020424, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };

} // namespace lumora::com

HRESULT RegisterTypeLib(const lumora::com::TypeLibDescription& library,
    const std::string& modulePath, const std::string& helpDirectory);
HRESULT UnRegisterTypeLib(const lumora::com::TypeLibDescription& library);
