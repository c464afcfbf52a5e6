#pragma once

// Full key names as lumora-reg and .reg files write them: a root ("HKEY_CURRENT_USER",
// or its short form HKCU; HKLM, HKCR) and the path below it, joined by '\'.

#include "platform/kernel/Result.h"
#include "platform/registry/Registry.h"

#include <string>
#include <string_view>

namespace lumora::reg {

struct KeyName {
    HKEY root = nullptr;
    std::string rootName; // always the long form
    std::string path; // below the root, possibly empty

    std::string full() const { return path.empty() ? rootName : rootName + "\\" + path; }
};

// Root names compare without regard to case; a trailing '\' is dropped.
Result<KeyName> parseKeyName(std::string_view text);

} // namespace lumora::reg
