#pragma once

// How lumora-reg reads value data from its command line and shows stored values: type
// names, the bytes each type is stored as, and the text and JSON forms of a value.

#include "platform/kernel/Result.h"
#include "platform/registry/Registry.h"

#include <nlohmann/json.hpp>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::reg {

// "REG_SZ", "REG_DWORD", ...; a type without a name as "0x" and eight hex digits.
std::string typeName(DWORD type);

// sz, expand_sz, multi_sz, binary, dword, qword, in any case, "REG_" in front or not.
Result<DWORD> parseTypeName(std::string_view name);

// The bytes stored for the DATA arguments of `set`: strings with their terminating
// zero, multi_sz one argument per string (none: the empty list), dword and qword as
// decimal or 0x-hex numbers (little-endian), binary as hex digits, pairs optionally
// separated by ',', ' ' or ':'.
Result<std::vector<BYTE>> parseData(DWORD type, const std::vector<std::string>& arguments);

Result<std::vector<BYTE>> parseHexBytes(std::string_view text);
std::string hexBytes(std::span<const BYTE> bytes, std::string_view separator);

// A string value's text: its bytes without the terminating zero.
std::string stringOf(std::span<const BYTE> data);
// The strings of a REG_MULTI_SZ value, up to the empty string that ends the list.
std::vector<std::string> stringsOf(std::span<const BYTE> data);

// The data as one line for a person.
std::string displayData(const registry::Value& value);
// The value as a JSON object: name, type, size and data (a string, a number, a list of
// strings, or hex digits for binary and other types).
nlohmann::json valueJson(const registry::Value& value);

} // namespace lumora::reg
