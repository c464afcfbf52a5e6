#pragma once

// The .reg text format that lumora-reg exports and imports:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Example]
//   @="the default value"
//   "Name"="text with \\ and \" escaped"
//   "Count"=dword:0000002a
//   "Bytes"=hex:01,02,ff
//   "Other"=hex(7):6f,6e,65,00,00     (hex(N): the bytes of a value of type N)
//   "Gone"=-                         (import: delete the value)
//
//   [-HKEY_CURRENT_USER\Software\Old] (import: delete the key and its subtree)
//
// The file is UTF-8 text; strings are written as their 8-bit bytes, which are UTF-8. The
// hex(N) forms hold the value's bytes exactly as stored (also for the string types, which
// this registry keeps as 8-bit text). A REG_SZ is written as "text" only when that gives
// back the same bytes (valid UTF-8, one terminating zero, no other zero, no line break);
// otherwise as hex(1). Long hex lists continue on the next line after ",\".
// Lines starting with ';' are comments; "REGEDIT4" is accepted as the first line too.

#include "platform/kernel/Result.h"
#include "platform/registry/Registry.h"
#include "tools/lumora-reg/KeyName.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumora::reg {

struct RegEntry {
    registry::Value value;
    bool remove = false; // "name"=-
};

struct RegSection {
    KeyName key;
    bool remove = false; // [-KEY]
    std::vector<RegEntry> entries;
};

// The whole file, header included. Fails for a name with a line break, which the format
// cannot hold.
Result<std::string> writeRegFile(const std::vector<RegSection>& sections);

// Reads a whole file; the error message names the line ("line 7: ...").
Result<std::vector<RegSection>> parseRegFile(std::string_view text);

} // namespace lumora::reg
