/*
 * Splits a typed key name at its first backslash into a root, looked up in a small table by long
 * or short name, and the path below it. The path is not checked against the registry.
 */
#include "tools/lumora-reg/KeyName.h"

#include <strings.h>

namespace lumora::reg {

namespace {

struct RootName {
    const char* longName;
    const char* shortName;
    HKEY root;
};

const RootName* findRoot(std::string_view name)
{
    static const RootName roots[] = {
        { "HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER },
        { "HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE },
        { "HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT },
    };
    // strcasecmp needs a terminated string, which a view into a longer name is not.
    const std::string text(name);
    for (const RootName& root : roots) {
        if (strcasecmp(text.c_str(), root.longName) == 0
            || strcasecmp(text.c_str(), root.shortName) == 0)
            return &root;
    }
    return nullptr;
}

} // namespace

Result<KeyName> parseKeyName(std::string_view text)
{
    const size_t separator = text.find('\\');
    const RootName* root = findRoot(text.substr(0, separator));
    if (!root)
        return Error { ERROR_INVALID_PARAMETER,
            "not a key name (it starts with HKEY_CURRENT_USER, HKCU, HKLM or HKCR): "
                + std::string(text) };
    // Taking the table's long name makes "hkcu\Software\" come out as HKEY_CURRENT_USER and
    // "Software".
    KeyName name { root->root, root->longName, {} };
    if (separator != std::string_view::npos)
        name.path = std::string(text.substr(separator + 1));
    if (!name.path.empty() && name.path.back() == '\\')
        name.path.pop_back();
    return name;
}

} // namespace lumora::reg
