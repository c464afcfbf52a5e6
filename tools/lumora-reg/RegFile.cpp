/*
 * Turns registry sections into .reg text and reads such text back, aiming for the same bytes on
 * return. When writing, dataText picks the form of a value and hexList adds the bytes if that form
 * is hexadecimal. When reading, RegFileParser walks the lines once, joins continued ones and puts
 * entries into the section opened last. Both directions share RegSection and RegEntry, and the
 * forms the writer chooses have to stay among those the parser accepts. The first failure ends
 * either direction without a partial result.
 */
#include "tools/lumora-reg/RegFile.h"

#include "tools/lumora-reg/ValueText.h"

#include <charconv>
#include <cstdio>

namespace lumora::reg {

namespace {

constexpr std::string_view fileHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view oldFileHeader = "REGEDIT4";
// Counts the characters before the continuation backslash, so a broken line can be one longer.
constexpr size_t hexLineWidth = 76;

bool hasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool isUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the sequence length. A continuation byte (0x80 to
        // 0xBF) or one from 0xF8 up matches no pattern and gets 0, which is refused.
        size_t length = lead < 0x80 ? 1
            : (lead >> 5) == 0x6    ? 2
            : (lead >> 4) == 0xE    ? 3
            : (lead >> 3) == 0x1E   ? 4
                                    : 0;
        if (length == 0 || i + length > text.size())
            return false;
        // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
        // E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by length, the least code that needs that many bytes. C0 80 decodes to 0, below
        // 0x80, and is refused as overlong.
        static const std::uint32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Escapes just the two characters that parseQuoted accepts after a backslash: C:\a is written as
// "C:\\a".
std::string quotedText(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The parser adds exactly one zero to a quoted string, so data without a final zero, or with
// further ones, would come back changed and has to go out as hex.
bool storableAsText(const registry::Value& value)
{
    const std::vector<BYTE>& data = value.data;
    if (value.type != REG_SZ || data.empty() || data.back() != 0)
        return false;
    const std::string text = stringOf(data);
    return text.find('\0') == std::string::npos && !hasLineBreak(text) && isUtf8(text);
}

// Appends the bytes to a line that already holds the name and prefix, whose length counts towards
// the width. After "Bytes"=hex: (12 characters) 21 bytes fit, reaching 75; the next would pass 76
// and moves to a new line. Empty data leaves the bare prefix, which reads back as no bytes.
std::string hexList(std::string line, const std::vector<BYTE>& data)
{
    static const char digits[] = "0123456789abcdef";
    size_t width = line.size();
    for (size_t i = 0; i < data.size(); ++i) {
        std::string token { digits[data[i] >> 4], digits[data[i] & 0xF] };
        if (i + 1 < data.size())
            token += ',';
        // The comma is part of the token, so a break falls after it. The first byte stays on the
        // name's line however long the name is.
        if (width + token.size() > hexLineWidth && i > 0) {
            line += "\\\n  ";
            width = 2;
        }
        line += token;
        width += token.size();
    }
    return line;
}

// Returns the finished text for strings and four-byte DWORDs, but just the prefix for the hex
// forms; writeEntry adds the bytes.
std::string dataText(const registry::Value& value)
{
    if (storableAsText(value))
        return quotedText(stringOf(value.data));
    // Stored lowest byte first and written highest first, so 2a 00 00 00 becomes dword:0000002a. A
    // DWORD of another size takes the hex form with its type number.
    if (value.type == REG_DWORD && value.data.size() == 4) {
        char text[16];
        std::snprintf(text, sizeof text, "dword:%02x%02x%02x%02x", value.data[3], value.data[2],
            value.data[1], value.data[0]);
        return text;
    }
    if (value.type == REG_BINARY)
        return "hex:";
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
    return prefix;
}

Status writeEntry(std::string& out, const RegEntry& entry)
{
    const registry::Value& value = entry.value;
    if (hasLineBreak(value.name))
        return Error { ERROR_INVALID_PARAMETER,
            "a value name holds a line break, which a .reg file cannot hold" };
    // The default value is a bare @, while a value really named "@" is quoted, so the two stay
    // distinct.
    std::string line = (value.name.empty() ? std::string("@") : quotedText(value.name)) + "=";
    if (entry.remove) {
        line += "-";
    } else {
        const std::string data = dataText(value);
        line += data;
        // Quoted text starts with a quote character, so a string such as "hex" is not mistaken for
        // a hex prefix.
        if (data.rfind("hex", 0) == 0)
            line = hexList(std::move(line), value.data);
    }
    out += line + "\n";
    return success();
}

} // namespace

Result<std::string> writeRegFile(const std::vector<RegSection>& sections)
{
    std::string out = std::string(fileHeader) + "\n\n";
    for (const RegSection& section : sections) {
        const std::string name = section.key.full();
        if (hasLineBreak(name))
            return Error { ERROR_INVALID_PARAMETER,
                "a key name holds a line break, which a .reg file cannot hold" };
        out += "[" + std::string(section.remove ? "-" : "") + name + "]\n";
        for (const RegEntry& entry : section.entries) {
            if (auto written = writeEntry(out, entry); !written)
                return written.error();
        }
        out += "\n";
    }
    return out;
}

namespace {

std::string_view trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Accepts both \n and \r\n endings. A final line break adds no empty line, and the returned views
// point into text.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Reads one file; every failure names the line where it was found.
class RegFileParser {
public:
    // The lines are views, so the text has to outlive the parser; what goes into the sections is
    // copied.
    explicit RegFileParser(std::string_view text)
        : m_lines(splitLines(text))
    { }

    Result<std::vector<RegSection>> parse();

private:
    Error failure(const std::string& message) const
    {
        return Error { ERROR_INVALID_PARAMETER,
            "line " + std::to_string(m_lineNumber) + ": " + message };
    }
    std::string logicalLine(size_t& index);
    Status parseSection(std::string_view line);
    Status parseEntry(std::string_view line);
    Result<std::string> parseQuoted(std::string_view& rest);
    Result<std::vector<BYTE>> parseHexList(std::string_view text);
    Result<registry::Value> parseData(std::string_view text);

    std::vector<std::string_view> m_lines;
    size_t m_lineNumber = 0;
    std::vector<RegSection> m_sections;
};

Result<std::vector<RegSection>> RegFileParser::parse()
{
    bool seenHeader = false;
    for (size_t index = 0; index < m_lines.size(); ++index) {
        // Set before logicalLine moves index on, so a mistake in a continued value is reported at
        // the line where the value starts.
        m_lineNumber = index + 1;
        std::string line = logicalLine(index);
        if (line.empty() || line[0] == ';')
            continue;
        if (!seenHeader) {
            // The header is the first line that is neither blank nor a comment, and is compared
            // exactly, including case.
            if (line != fileHeader && line != oldFileHeader)
                return failure(
                    "not a .reg file: the first line is not \"" + std::string(fileHeader) + "\"");
            seenHeader = true;
            continue;
        }
        Status status = line[0] == '[' ? parseSection(line) : parseEntry(line);
        if (!status)
            return status.error();
    }
    if (!seenHeader) {
        // Also reached when the file holds nothing but blank lines and comments, so the number is
        // set back to the first line.
        m_lineNumber = 1;
        return failure("not a .reg file: it is empty");
    }
    // Moving the sections out leaves the parser spent: one object serves one parse.
    return std::move(m_sections);
}

// The trimmed line at `index`, with the lines that continue it (after a trailing '\')
// appended; `index` moves to the last line used.
std::string RegFileParser::logicalLine(size_t& index)
{
    std::string line(trimmed(m_lines[index]));
    // Only value lines can continue; a comment or key line ending in a backslash stands alone.
    if (line.empty() || (line[0] != '"' && line[0] != '@'))
        return line;
    while (!line.empty() && line.back() == '\\' && index + 1 < m_lines.size()) {
        line.pop_back();
        line += trimmed(m_lines[++index]);
    }
    return line;
}

Status RegFileParser::parseSection(std::string_view line)
{
    if (line.back() != ']')
        return failure("a key line ends with ']'");
    // Just the outer brackets are cut off, so a key name may itself contain ']'. No root name
    // starts with '-', which leaves that sign free to mark a removal.
    std::string_view name = line.substr(1, line.size() - 2);
    const bool remove = !name.empty() && name[0] == '-';
    if (remove)
        name.remove_prefix(1);
    auto key = parseKeyName(name);
    if (!key)
        return failure(key.error().message);
    m_sections.push_back(RegSection { *key, remove, {} });
    return success();
}

Status RegFileParser::parseEntry(std::string_view line)
{
    // Entries attach to the last section, so there has to be one, and it must not be a removal:
    // applySection would ignore its entries.
    if (m_sections.empty())
        return failure("a value comes before the first [key] line");
    if (m_sections.back().remove)
        return failure("a value under a key that is being deleted");
    std::string_view rest = line;
    RegEntry entry;
    if (rest[0] == '@') {
        rest.remove_prefix(1);
    } else {
        auto name = parseQuoted(rest);
        if (!name)
            return name.error();
        entry.value.name = *name;
    }
    rest = trimmed(rest);
    if (rest.empty() || rest[0] != '=')
        return failure("'=' expected after the value name");
    rest = trimmed(rest.substr(1));
    if (rest == "-") {
        entry.remove = true;
    } else {
        auto value = parseData(rest);
        if (!value)
            return value.error();
        // parseData returns a value without a name, so the name is copied over before the whole
        // value is replaced.
        value->name = entry.value.name;
        entry.value = std::move(*value);
    }
    m_sections.back().entries.push_back(std::move(entry));
    return success();
}

// Reads "..." from the start of `rest` (which then holds what follows it).
Result<std::string> RegFileParser::parseQuoted(std::string_view& rest)
{
    std::string text;
    // Starts at 1 to pass the opening quote. On success rest is cut just after the closing quote;
    // on failure it is left alone.
    for (size_t i = 1; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '"') {
            rest.remove_prefix(i + 1);
            return text;
        }
        if (c == '\\') {
            if (i + 1 == rest.size() || (rest[i + 1] != '\\' && rest[i + 1] != '"'))
                return failure("only \\\\ and \\\" may follow a backslash in a string");
            // Steps onto the escaped character, which is then added as plain text and cannot end
            // the string.
            ++i;
        }
        text += rest[i];
    }
    return failure("a string has no closing quote");
}

Result<std::vector<BYTE>> RegFileParser::parseHexList(std::string_view text)
{
    std::vector<BYTE> bytes;
    text = trimmed(text);
    while (!text.empty()) {
        const size_t comma = text.find(',');
        std::string_view item = trimmed(text.substr(0, comma));
        // The size test insists on two digits, so "1" or "0102" fails. The empty Error is a
        // placeholder for the message given below.
        auto byte = item.size() == 2 ? parseHexBytes(item) : Error { 0, {} };
        if (!byte)
            return failure("a hex list holds two hex digits per byte, separated by commas");
        bytes.push_back(byte->front());
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
        // A comma promises another byte, so "01," is refused, while a list with nothing in it is
        // valid and gives no bytes.
        if (trimmed(text).empty())
            return failure("a hex list ends with a comma");
    }
    return bytes;
}

Result<registry::Value> RegFileParser::parseData(std::string_view text)
{
    registry::Value value;
    if (text[0] == '"') {
        auto string = parseQuoted(text);
        if (!string)
            return string.error();
        if (!trimmed(text).empty())
            return failure("unexpected text after the closing quote");
        value.type = REG_SZ;
        value.data.assign(string->begin(), string->end());
        // The text form leaves out the terminating zero, so it is restored here.
        value.data.push_back(0);
        return value;
    }
    if (text.rfind("dword:", 0) == 0) {
        const std::string_view digits = text.substr(6);
        auto bytes = digits.size() == 8 ? parseHexBytes(digits) : Error { 0, {} };
        if (!bytes || bytes->size() != 4)
            return failure("dword: is followed by eight hex digits");
        value.type = REG_DWORD;
        // Reversed into storage order: dword:0000002a parses to 00 00 00 2a and is stored as 2a 00
        // 00 00.
        value.data.assign(bytes->rbegin(), bytes->rend());
        return value;
    }
    value.type = REG_BINARY;
    if (text.rfind("hex(", 0) == 0) {
        const size_t close = text.find("):");
        // Without "):" the number is taken as empty, which keeps the length from wrapping; the
        // check below then fails before close is used.
        const std::string_view number
            = text.substr(4, close == std::string_view::npos ? 0 : close - 4);
        DWORD type = 0;
        auto [end, problem]
            = std::from_chars(number.data(), number.data() + number.size(), type, 16);
        // Requiring the scan to stop at the end of the number refuses trailing characters such as
        // "7z", and problem also covers a number too large for the type.
        if (close == std::string_view::npos || number.empty() || problem != std::errc()
            || end != number.data() + number.size())
            return failure("hex( is followed by a hex type number and \"):\"");
        value.type = type;
        text.remove_prefix(close + 2);
    } else if (text.rfind("hex:", 0) == 0) {
        text.remove_prefix(4);
    } else {
        return failure("a value is \"text\", dword:, hex:, hex(N): or -");
    }
    auto bytes = parseHexList(text);
    if (!bytes)
        return bytes.error();
    value.data = std::move(*bytes);
    return value;
}

} // namespace

Result<std::vector<RegSection>> parseRegFile(std::string_view text)
{
    // The bytes FF FE mark UTF-16. Checking here gives a clear message in place of a complaint
    // about the header.
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF
        && static_cast<unsigned char>(text[1]) == 0xFE)
        return Error { ERROR_INVALID_PARAMETER,
            "line 1: the file is UTF-16; only UTF-8 .reg files are read" };
    // A UTF-8 byte order mark would otherwise become part of the first line and make the header
    // comparison fail.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.remove_prefix(3);
    return RegFileParser(text).parse();
}

} // namespace lumora::reg
