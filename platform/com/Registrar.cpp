/*
 * Writes or removes the registry entries that a script describes. The whole script is parsed into
 * a tree of keys before the first registry call, and the tree is then walked recursively, each
 * level working through the handle its parent opened. One failure record is passed down the walk
 * and keeps the first error: registering checks it to stop, unregistering carries on past it. The
 * outcome becomes an HRESULT, and its message can be read until the next script is applied.
 */
#include "platform/com/Registrar.h"

#include "platform/com/RegistryScript.h"
#include "platform/registry/ScopedKey.h"

#include <cctype>

namespace lumora::com {

namespace {

using lumora::registry::ScopedKey;

constexpr LSTATUS keyMissing = ERROR_FILE_NOT_FOUND;

// Remembers the first failure of a whole walk, so that status and message describe the same event.
struct Failure {
    LSTATUS status = ERROR_SUCCESS;
    std::string message;

    // Success codes are ignored too, so callers can pass each result straight in. Error 5 while
    // creating HKEY_CURRENT_USER\Demo reads "creating HKEY_CURRENT_USER\Demo failed (error 5)".
    void note(LSTATUS code, const std::string& what, const std::string& path)
    {
        if (status != ERROR_SUCCESS || code == ERROR_SUCCESS)
            return;
        status = code;
        message = what + " " + path + " failed (error " + std::to_string(code) + ")";
    }
};

// An empty name addresses the key's default value. The size covers just the bytes in data, so a
// string's terminating zero must already be there, as the script parser arranges.
LSTATUS setValue(HKEY key, const std::string& name, const ScriptValue& value)
{
    return RegSetValueEx(
        key, name.c_str(), 0, value.type, value.data.data(), static_cast<DWORD>(value.data.size()));
}

// A key that is already gone counts as deleted; otherwise the first registration of a ForceRemove
// key would fail.
LSTATUS deleteKey(HKEY parent, const std::string& name)
{
    LSTATUS status = RegDeleteKey(parent, name.c_str());
    return status == keyMissing ? ERROR_SUCCESS : status;
}

bool registerKey(HKEY parent, const ScriptKey& key, const std::string& path, Failure& failure)
{
    if (key.rule == KeyRule::Delete || key.rule == KeyRule::ForceRemove) {
        failure.note(deleteKey(parent, key.name), "deleting", path);
        // Delete ends here. ForceRemove goes on to create the key afresh, but only if the deletion
        // worked, since old entries would otherwise mix with the new ones.
        if (key.rule == KeyRule::Delete || failure.status != ERROR_SUCCESS)
            return failure.status == ERROR_SUCCESS;
    }
    ScopedKey opened;
    failure.note(RegCreateKeyEx(parent, key.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_ALL_ACCESS, nullptr, opened.receive(), nullptr),
        "creating", path);
    if (failure.status != ERROR_SUCCESS)
        return false;
    if (key.defaultValue)
        failure.note(setValue(opened.get(), "", *key.defaultValue), "writing the value of", path);
    for (const ScriptNamedValue& named : key.values)
        failure.note(setValue(opened.get(), named.name, named.value),
            "writing value '" + named.name + "' of", path);
    for (const ScriptKey& subKey : key.subKeys) {
        if (failure.status != ERROR_SUCCESS)
            break;
        // The result can be dropped because the shared failure record carries it, and the loop
        // tests that record before the next subkey.
        registerKey(opened.get(), subKey, path + "\\" + subKey.name, failure);
    }
    return failure.status == ERROR_SUCCESS;
}

// If either listing fails the answer is false, so a key whose content cannot be read is kept.
bool isEmpty(HKEY key)
{
    std::vector<lumora::registry::Value> values;
    std::vector<std::string> subKeys;
    return lumora::registry::listValues(key, values) == ERROR_SUCCESS
        && lumora::registry::listSubKeys(key, subKeys) == ERROR_SUCCESS && values.empty()
        && subKeys.empty();
}

void unregisterKey(HKEY parent, const ScriptKey& key, const std::string& path, Failure& failure)
{
    if (key.rule == KeyRule::Delete)
        return;
    if (key.rule == KeyRule::ForceRemove) {
        failure.note(deleteKey(parent, key.name), "deleting", path);
        return;
    }
    bool empty = false;
    {
        // The scope closes this handle before the key itself is deleted below; only the flag
        // outlives it.
        ScopedKey opened;
        LSTATUS status
            = RegOpenKeyEx(parent, key.name.c_str(), 0, KEY_ALL_ACCESS, opened.receive());
        if (status == keyMissing)
            return;
        failure.note(status, "opening", path);
        if (status != ERROR_SUCCESS)
            return;
        // Subkeys go first, so that a key holding nothing but the script's entries is empty by the
        // time it is tested.
        for (const ScriptKey& subKey : key.subKeys)
            unregisterKey(opened.get(), subKey, path + "\\" + subKey.name, failure);
        if (key.rule == KeyRule::NoRemove)
            return;
        // A value that is already missing is no failure, so a half-removed registration can still
        // be cleared.
        auto removeValue = [&](const std::string& name) {
            LSTATUS removed = RegDeleteValue(opened.get(), name.c_str());
            if (removed != keyMissing)
                failure.note(removed, "removing value '" + name + "' of", path);
        };
        if (key.defaultValue)
            removeValue("");
        for (const ScriptNamedValue& named : key.values)
            removeValue(named.name);
        empty = isEmpty(opened.get());
    }
    if (empty)
        failure.note(deleteKey(parent, key.name), "deleting", path);
}

// Serves messages only. The script parser yields just these three roots, so the last one needs no
// test.
std::string rootName(HKEY root)
{
    if (root == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    if (root == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    return "HKEY_LOCAL_MACHINE";
}

} // namespace

struct Registrar::State {
    ScriptReplacements replacements;
    std::string lastError;

    HRESULT apply(std::string_view script, bool registering);
};

HRESULT Registrar::State::apply(std::string_view script, bool registering)
{
    lastError.clear();
    auto roots = parseRegistryScript(script, replacements);
    if (!roots) {
        lastError = roots.error().message;
        return E_INVALIDARG;
    }
    Failure failure;
    for (const ScriptRoot& root : *roots) {
        for (const ScriptKey& key : root.keys) {
            std::string path = rootName(root.root) + "\\" + key.name;
            if (registering && !registerKey(root.root, key, path, failure))
                break;
            if (!registering)
                unregisterKey(root.root, key, path, failure);
        }
        if (registering && failure.status != ERROR_SUCCESS)
            break;
    }
    if (failure.status == ERROR_SUCCESS)
        return S_OK;
    lastError = failure.message;
    // Wraps the registry's code as an HRESULT: error 5 becomes 0x80070005.
    return HRESULT_FROM_WIN32(static_cast<DWORD>(failure.status));
}

Registrar::Registrar()
    : m_state(std::make_unique<State>())
{ }

Registrar::~Registrar() = default;

void Registrar::addReplacement(std::string_view name, std::string_view value)
{
    std::string key(name);
    // The script parser looks names up in upper case, so a name stored in any other form would not
    // be found.
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    m_state->replacements[key] = std::string(value);
}

HRESULT Registrar::registerScript(std::string_view script)
{
    return m_state->apply(script, true);
}

HRESULT Registrar::unregisterScript(std::string_view script)
{
    return m_state->apply(script, false);
}

const std::string& Registrar::lastError() const
{
    return m_state->lastError;
}

} // namespace lumora::com
