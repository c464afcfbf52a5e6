/*
 * Translates between the text a person types or reads and the raw bytes of a registry value. On
 * the way in, parseTypeName picks the type and parseData turns the DATA arguments into bytes for
 * it, or returns an ERROR_INVALID_PARAMETER error with a message. On the way out, displayData and
 * valueJson choose a form by type and fall back to hex digits when type or size does not fit. One
 * table names the types for both directions, and the functions keep no state between calls.
 */
#include "tools/lumora-reg/ValueText.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace lumora::reg {

namespace {

struct TypeEntry {
    DWORD type;
    const char* name; // without "REG_"
};

// Both typeName and parseTypeName search this table, so a new row is printed and accepted at once.
// parseData, however, reads its DATA as hex digits unless the type also gets a case there.
constexpr TypeEntry typeTable[] = {
    { REG_NONE, "NONE" },
    { REG_SZ, "SZ" },
    { REG_EXPAND_SZ, "EXPAND_SZ" },
    { REG_BINARY, "BINARY" },
    { REG_DWORD, "DWORD" },
    { REG_MULTI_SZ, "MULTI_SZ" },
    { REG_QWORD, "QWORD" },
};

Error dataError(const std::string& message)
{
    return Error { ERROR_INVALID_PARAMETER, message };
}

// from_chars knows no "0x" prefix, so it is cut off here and base 16 chosen. It also stops quietly
// at the first foreign character, which is why end must reach the end of the text: "12abc" stops
// at 'a' and is refused. A bare "0x" stays decimal and fails at the 'x'.
Result<std::uint64_t> parseNumber(std::string_view text, std::uint64_t maximum)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t number = 0;
    auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    if (text.empty() || problem != std::errc() || end != text.data() + text.size()
        || number > maximum)
        return dataError(
            "not a number from 0 to " + std::to_string(maximum) + ": " + std::string(text));
    return number;
}

// Bytes above width are dropped silently, so the caller has to bound the number first. With width
// 4, 0x2a becomes 2a 00 00 00.
std::vector<BYTE> littleEndian(std::uint64_t number, size_t width)
{
    std::vector<BYTE> bytes;
    for (size_t i = 0; i < width; ++i)
        bytes.push_back(static_cast<BYTE>(number >> (8 * i)));
    return bytes;
}

std::uint64_t fromLittleEndian(std::span<const BYTE> bytes)
{
    std::uint64_t number = 0;
    // Starts at the last, most significant byte. The test compares before it decrements, so the
    // unsigned index ends at 0 without wrapping. The bytes 2a 00 00 80 give 0x8000002a.
    for (size_t i = bytes.size(); i-- > 0;)
        number = (number << 8) | bytes[i];
    return number;
}

std::vector<BYTE> withZero(std::string_view text)
{
    std::vector<BYTE> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// "one" and "two" become one\0two\0\0; no strings at all give a single zero byte.
Result<std::vector<BYTE>> multiStringData(const std::vector<std::string>& strings)
{
    std::vector<BYTE> bytes;
    for (const std::string& text : strings) {
        if (text.empty())
            return dataError("a multi_sz list cannot hold an empty string (it ends the list)");
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
    bytes.push_back(0);
    return bytes;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string typeName(DWORD type)
{
    for (const TypeEntry& entry : typeTable) {
        if (entry.type == type)
            return std::string("REG_") + entry.name;
    }
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", type);
    return text;
}

Result<DWORD> parseTypeName(std::string_view name)
{
    std::string text(name);
    // A bare "REG_" is not shortened, so it stays in the text and matches no entry.
    if (text.size() > 4 && strncasecmp(text.c_str(), "REG_", 4) == 0)
        text.erase(0, 4);
    for (const TypeEntry& entry : typeTable) {
        // REG_NONE can be shown by typeName but not chosen here, so "none" ends in the unknown
        // type error.
        if (entry.type != REG_NONE && strcasecmp(text.c_str(), entry.name) == 0)
            return entry.type;
    }
    return dataError(
        "unknown type " + std::string(name) + " (sz, expand_sz, multi_sz, binary, dword or qword)");
}

Result<std::vector<BYTE>> parseData(DWORD type, const std::vector<std::string>& arguments)
{
    // Has to come before the count check, because a list may have no arguments or many.
    if (type == REG_MULTI_SZ)
        return multiStringData(arguments);
    if (arguments.size() != 1)
        return dataError(typeName(type) + " takes one DATA argument");
    const std::string& text = arguments.front();
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return withZero(text);
    case REG_DWORD:
    case REG_QWORD: {
        const size_t width = type == REG_DWORD ? 4 : 8;
        auto number = parseNumber(text, type == REG_DWORD ? 0xFFFFFFFFu : UINT64_MAX);
        if (!number)
            return number.error();
        return littleEndian(*number, width);
    }
    // Of the types parseTypeName returns, only REG_BINARY gets here.
    default:
        return parseHexBytes(text);
    }
}

Result<std::vector<BYTE>> parseHexBytes(std::string_view text)
{
    std::vector<BYTE> bytes;
    // The first digit of a pair waits in high; -1 means that no pair is open. Separators are
    // skipped only then, so "01,ff" is two bytes while "0 1" is an error.
    int high = -1;
    for (char c : text) {
        if (high < 0 && (c == ',' || c == ' ' || c == ':'))
            continue;
        int digit = hexDigit(c);
        if (digit < 0)
            return dataError("not hex digits: " + std::string(text));
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<BYTE>(high * 16 + digit));
            high = -1;
        }
    }
    if (high >= 0)
        return dataError("hex digits come in pairs: " + std::string(text));
    return bytes;
}

std::string hexBytes(std::span<const BYTE> bytes, std::string_view separator)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += separator;
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

std::string stringOf(std::span<const BYTE> data)
{
    // Removes one zero at most. Data stored without a terminator is kept whole, and inner zeros
    // stay in the text.
    if (!data.empty() && data.back() == 0)
        data = data.first(data.size() - 1);
    return std::string(data.begin(), data.end());
}

std::vector<std::string> stringsOf(std::span<const BYTE> data)
{
    std::vector<std::string> strings;
    size_t start = 0;
    while (start < data.size()) {
        // The search is bounded by the data, so a last string without its zero is still returned.
        // For a\0b c\0\0 the starts are 0, 2 and 6, and the empty string at 6 ends the loop.
        const BYTE* zero
            = static_cast<const BYTE*>(std::memchr(data.data() + start, 0, data.size() - start));
        const size_t end = zero ? static_cast<size_t>(zero - data.data()) : data.size();
        if (end == start)
            break;
        strings.emplace_back(data.begin() + start, data.begin() + end);
        start = end + 1;
    }
    return strings;
}

std::string displayData(const registry::Value& value)
{
    const std::span<const BYTE> data(value.data);
    switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return stringOf(data);
    case REG_MULTI_SZ: {
        std::string text;
        // An empty text can mark the first item because stringsOf returns no empty strings.
        for (const std::string& item : stringsOf(data))
            text += (text.empty() ? "" : "\\0") + item;
        return text;
    }
    case REG_DWORD:
    case REG_QWORD:
        // The stored size need not match the type; a REG_DWORD of 3 bytes is shown as hex instead
        // of as a number.
        if (data.size() == (value.type == REG_DWORD ? 4u : 8u)) {
            const std::uint64_t number = fromLittleEndian(data);
            // The longest result, 16 hex and 20 decimal digits with punctuation and the final
            // zero, takes 42 characters.
            char text[48];
            std::snprintf(text, sizeof text, "0x%llx (%llu)",
                static_cast<unsigned long long>(number), static_cast<unsigned long long>(number));
            return text;
        }
        return hexBytes(data, " ");
    default:
        return hexBytes(data, " ");
    }
}

nlohmann::json valueJson(const registry::Value& value)
{
    const std::span<const BYTE> data(value.data);
    nlohmann::json json { { "name", value.name }, { "type", typeName(value.type) },
        { "size", value.data.size() } };
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ)
        json["data"] = stringOf(data);
    else if (value.type == REG_MULTI_SZ)
        json["data"] = stringsOf(data);
    else if ((value.type == REG_DWORD && data.size() == 4)
        || (value.type == REG_QWORD && data.size() == 8))
        json["data"] = fromLittleEndian(data);
    else
        json["data"] = hexBytes(data, "");
    return json;
}

} // namespace lumora::reg
