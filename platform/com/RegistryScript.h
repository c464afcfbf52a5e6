#pragma once

// The registry script read by the Registrar (internal): the text form, parsed into a
// tree of keys before anything is written, so that a script with a mistake writes
// nothing.
//
//   script  := root*
//   root    := ROOT '{' item* '}'          ROOT: HKCR HKCU HKLM or their long names
//   item    := 'val' name '=' value
//            | [NoRemove | ForceRemove | Delete] name ['=' value] ['{' item* '}']
//   value   := 's' text | 'd' number | 'b' hex
//
// Tokens are separated by white space, so '{', '}' and '=' stand alone while a GUID such
// as {49CED7F2-...} is a name. A quoted token ('text', with '' for a quote inside) may
// hold spaces and never counts as a keyword or brace. Keywords ignore letter case.
// %NAME% in a name or value text is replaced by the caller's value for NAME (names ignore
// case) and %% by %; the replacement is done inside the token, so whatever a value holds
// (quotes, braces) stays data and cannot change the script's structure. An unknown
// %NAME% is an error. Key names may not be empty or hold '\' (one level per key).

#include "platform/kernel/Result.h"
#include "platform/kernel/WinTypes.h"
#include "platform/registry/Registry.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::com {

struct ScriptValue {
    DWORD type = REG_SZ;
    std::vector<BYTE> data; // as stored: strings with their terminating zero
};

struct ScriptNamedValue {
    std::string name;
    ScriptValue value;
};

enum class KeyRule {
    Normal, // created on register; on unregister removed when nothing else is left in it
    NoRemove, // created on register; never removed
    ForceRemove, // replaced whole on register; removed with its subtree on unregister
    Delete, // removed with its subtree on register; left alone on unregister
};

struct ScriptKey {
    std::string name;
    KeyRule rule = KeyRule::Normal;
    std::optional<ScriptValue> defaultValue;
    std::vector<ScriptNamedValue> values;
    std::vector<ScriptKey> subKeys;
};

struct ScriptRoot {
    HKEY root = nullptr;
    std::vector<ScriptKey> keys;
};

// Replacement names are kept upper-cased.
using ScriptReplacements = std::map<std::string, std::string>;

// The tree of `text`, or an error naming the line and what is wrong there.
lumora::Result<std::vector<ScriptRoot>> parseRegistryScript(
    std::string_view text, const ScriptReplacements& replacements);

} // namespace lumora::com
