#pragma once

// The registrar: applies a registry script (see RegistryScript.h for its text form) to the
// registry, in register or unregister mode, as a module's DllRegisterServer and
// DllUnregisterServer do.
//
// Register: every key is created or opened and its values written (strings with their
// terminating zero), so registering twice leaves one copy of everything. A ForceRemove
// key is first deleted with its subtree, so it ends up holding exactly what the script
// says. A Delete key is deleted with its subtree.
// Unregister, depth first:
// - ForceRemove keys are deleted with their subtree;
// - NoRemove keys stay, with their values; only the keys inside them are processed;
// - other keys lose the values the script names, and are then deleted only if nothing
//   is left in them (no values, no subkeys). So the parents a script creates go away
//   with it, while a key that also holds another component's entries keeps them;
// - Delete keys and keys that do not exist are left alone.
// A script with a syntax error, or naming a %NAME% nobody gave, writes nothing.
//
// Results: S_OK; E_INVALIDARG for a bad script; HRESULT_FROM_WIN32 of the registry's error
// otherwise. Registering stops at the first failure; unregistering goes on and reports
// the first one. lastError() tells what went wrong, readably.

#include "platform/com/Unknown.h"

#include <memory>
#include <string>
#include <string_view>

namespace lumora::com {

class Registrar {
public:
    Registrar();
    ~Registrar();
    Registrar(const Registrar&) = delete;
    Registrar& operator=(const Registrar&) = delete;

    // %name% (any case) in the script becomes `value`; a second call for a name replaces
    // the first. MODULE is usually the module's full path.
    void addReplacement(std::string_view name, std::string_view value);

    HRESULT registerScript(std::string_view script);
    HRESULT unregisterScript(std::string_view script);

    const std::string& lastError() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace lumora::com
