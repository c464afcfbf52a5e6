/*
 * Checks writeRegFile and parseRegFile on text in memory, without opening the registry. One table
 * of values is written and read back to show that no type or byte is lost, and fixed texts pin
 * down the exact output and the accepted variants of the format. A second table holds broken files
 * and the line number and message each must give. Sections are built with parseKeyName, so its
 * handling of root names is exercised too.
 */
#include "tools/lumora-reg/RegFile.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::reg;

namespace {

const std::string header = "Windows Registry Editor Version 5.00\n\n";

std::vector<BYTE> bytes(std::string_view text)
{
    return std::vector<BYTE>(text.begin(), text.end());
}

// A string value as stored: its text and one terminating zero.
std::vector<BYTE> sz(std::string_view text)
{
    std::vector<BYTE> data = bytes(text);
    data.push_back(0);
    return data;
}

// Wraps values in a section for one fixed key, with neither the key nor any entry marked for
// deletion. The result of parseKeyName is used unchecked because the name is a valid constant.
RegSection sectionOf(std::vector<registry::Value> values)
{
    RegSection section { *parseKeyName("HKEY_CURRENT_USER\\Software\\Test"), false, {} };
    for (auto& value : values)
        section.entries.push_back(RegEntry { std::move(value), false });
    return section;
}

struct RoundTripCase {
    const char* name;
    registry::Value value;
};

// GoogleTest finds this by the argument's type and uses it to show a parameter; otherwise it would
// print the bytes of the struct. It has to stay in the same namespace as the type.
void PrintTo(const RoundTripCase& row, std::ostream* out)
{
    *out << row.name;
}

// Several rows hold data that does not fit its type, such as a REG_DWORD of 3 bytes or a string
// without its zero; they have to come back unchanged, not repaired. Each name becomes part of a
// test name, so it must be unique and made of letters, digits or underscores.
const RoundTripCase roundTripCases[] = {
    { "plainString", { "name", REG_SZ, sz("text") } },
    { "defaultValue", { "", REG_SZ, sz("default") } },
    { "quotesAndBackslashes", { "a \"quoted\" \\name\\", REG_SZ, sz("C:\\dir\\\"x\"\\") } },
    { "backslashAtTheEnd", { "trail\\", REG_SZ, sz("ends with \\") } },
    { "utf8Text", { "gr\xc3\xbc\xc3\x9f", REG_SZ, sz("\xe2\x82\xac \xf0\x9f\x98\x80") } },
    { "equalsAndSemicolon", { "a=b;c", REG_SZ, sz(";=[]@") } },
    { "emptyString", { "empty", REG_SZ, sz("") } },
    { "stringWithoutZero", { "raw", REG_SZ, bytes("no zero") } },
    { "stringWithInnerZero", { "inner", REG_SZ, bytes({ "a\0b\0", 4 }) } },
    { "stringWithLineBreak", { "lines", REG_SZ, sz("one\ntwo\r\n") } },
    { "stringNotUtf8", { "latin1", REG_SZ, sz("caf\xe9") } },
    { "dword", { "dw", REG_DWORD, { 0x2a, 0x00, 0xff, 0x80 } } },
    { "shortDword", { "dw3", REG_DWORD, { 1, 2, 3 } } },
    { "qword", { "qw", REG_QWORD, { 1, 2, 3, 4, 5, 6, 7, 8 } } },
    { "emptyBinary", { "none", REG_BINARY, {} } },
    { "longBinary", { "long", REG_BINARY, std::vector<BYTE>(300, 0xab) } },
    { "expandString", { "exp", REG_EXPAND_SZ, sz("%HOME%\\x") } },
    { "multiString", { "multi", REG_MULTI_SZ, bytes({ "a\0b c\0\0", 7 }) } },
    { "noneType", { "nothing", REG_NONE, {} } },
    { "unnamedType", { "odd", 0x12345, { 0xde, 0xad } } },
};

class RegFileRoundTrip : public ::testing::TestWithParam<RoundTripCase> { };

TEST_P(RegFileRoundTrip, givesBackTheSameTypeAndBytes)
{
    const registry::Value& value = GetParam().value;
    auto text = writeRegFile({ sectionOf({ value }) });
    ASSERT_TRUE(text) << text.error().message;
    auto parsed = parseRegFile(*text);
    ASSERT_TRUE(parsed) << parsed.error().message << "\n" << *text;
    // The counts are asserted, not just expected, because front() below needs an element to exist.
    ASSERT_EQ(parsed->size(), 1u);
    ASSERT_EQ(parsed->front().entries.size(), 1u) << *text;
    const registry::Value& read = parsed->front().entries.front().value;
    EXPECT_EQ(read.name, value.name) << *text;
    EXPECT_EQ(read.type, value.type) << *text;
    EXPECT_EQ(read.data, value.data) << *text;
}

INSTANTIATE_TEST_SUITE_P(RegFile, RegFileRoundTrip, ::testing::ValuesIn(roundTripCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegFile, writesTheFormsOtherToolsRead)
{
    // The true marks the whole key for deletion, which is written as a heading with a minus sign.
    RegSection removed { *parseKeyName("HKCU\\Software\\Old"), true, {} };
    auto text = writeRegFile({
        sectionOf({
            { "", REG_SZ, sz("a \"b\" \\c") },
            { "Count", REG_DWORD, { 0x2a, 0, 0, 0 } },
            { "Bytes", REG_BINARY, std::vector<BYTE>(30, 0x0f) },
            { "Path", REG_EXPAND_SZ, sz("%A%") },
        }),
        removed,
    });
    ASSERT_TRUE(text);
    // The dword bytes 2a 00 00 00 appear as the number 0000002a, while hex lists keep the stored
    // order. The 30 bytes are broken after a comma with a backslash and go on after two spaces.
    // "%A%" has its terminating zero in the list, and the 2 in hex(2) is the number of
    // REG_EXPAND_SZ.
    EXPECT_EQ(*text,
        header
            + "[HKEY_CURRENT_USER\\Software\\Test]\n"
              "@=\"a \\\"b\\\" \\\\c\"\n"
              "\"Count\"=dword:0000002a\n"
              "\"Bytes\"=hex:0f,0f,0f,0f,0f,0f,0f,0f,0f,0f,0f,0f,0f,0f,0f,0f,0f,0f,0f,0f,0f,\\\n"
              "  0f,0f,0f,0f,0f,0f,0f,0f,0f\n"
              "\"Path\"=hex(2):25,41,25,00\n"
              "\n"
              "[-HKEY_CURRENT_USER\\Software\\Old]\n"
              "\n");
}

// A name has to fit on its line, so a line break in a value name or a key path makes the writer
// fail. In string data it is allowed, as the round trip rows show.
TEST(RegFile, refusesNamesWithLineBreaks)
{
    EXPECT_FALSE(writeRegFile({ sectionOf({ { "two\nlines", REG_SZ, sz("x") } }) }));
    RegSection section = sectionOf({});
    section.key.path = "Software\nBroken";
    EXPECT_FALSE(writeRegFile({ section }));
}

TEST(RegFile, readsWhatHandWrittenFilesHold)
{
    // Collects variants the writer does not produce: a UTF-8 mark, the older header, CRLF line
    // ends, a comment, a short lower-case root, a backslash after the key, spaces around '=' and a
    // continued hex list.
    const std::string text = "\xEF\xBB\xBF"
                             "REGEDIT4\r\n"
                             "\r\n"
                             "; a comment\r\n"
                             "[hkcu\\Software\\Test\\]\r\n"
                             "@ = \"default\"\r\n"
                             "\"Long\"=hex:01,02,\\\r\n"
                             "    03\r\n"
                             "\"Q\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                             "\"Gone\"=-\r\n"
                             "[-HKEY_CLASSES_ROOT\\.old]\r\n";
    auto parsed = parseRegFile(text);
    ASSERT_TRUE(parsed) << parsed.error().message;
    ASSERT_EQ(parsed->size(), 2u);
    const RegSection& first = parsed->at(0);
    // The root is spelled out in full and the backslash at the end is gone.
    EXPECT_EQ(first.key.full(), "HKEY_CURRENT_USER\\Software\\Test");
    // The deleted value "Gone" counts as an entry too, with its remove flag set.
    ASSERT_EQ(first.entries.size(), 4u);
    EXPECT_EQ(first.entries[0].value.name, "");
    EXPECT_EQ(first.entries[0].value.data, sz("default"));
    EXPECT_EQ(first.entries[1].value.data, (std::vector<BYTE> { 1, 2, 3 }));
    // The number in the brackets is hexadecimal: b is 11, the type number of REG_QWORD.
    EXPECT_EQ(first.entries[2].value.type, REG_QWORD);
    EXPECT_TRUE(first.entries[3].remove);
    EXPECT_EQ(first.entries[3].value.name, "Gone");
    EXPECT_TRUE(parsed->at(1).remove);
    EXPECT_EQ(parsed->at(1).key.full(), "HKEY_CLASSES_ROOT\\.old");
}

struct BadFileCase {
    const char* name;
    std::string text;
    const char* expected; // the start of the message
};

void PrintTo(const BadFileCase& row, std::ostream* out)
{
    *out << row.name;
}

const std::string key = "[HKEY_CURRENT_USER\\Software\\Test]\n";

const BadFileCase badFileCases[] = {
    { "empty", "", "line 1: not a .reg file" },
    { "noHeader", key, "line 1: not a .reg file" },
    { "utf16", "\xff\xfeW\0i\0", "line 1: the file is UTF-16" },
    { "valueBeforeKey", header + "\"a\"=\"b\"\n", "line 3: a value comes before" },
    { "unknownRoot", header + "[HKEY_USERS\\x]\n", "line 3: not a key name" },
    { "unclosedKey", header + "[HKCU\\x\n", "line 3: a key line ends with ']'" },
    { "unclosedString", header + key + "\"a\"=\"b\n", "line 4: a string has no closing quote" },
    { "unclosedName", header + key + "\"a=\"b\n", "line 4: '=' expected" },
    { "unknownEscape", header + key + "\"a\"=\"b\\n\"\n", "line 4: only" },
    { "textAfterString", header + key + "\"a\"=\"b\" c\n", "line 4: unexpected text" },
    { "shortDword", header + key + "\"a\"=dword:2a\n", "line 4: dword:" },
    { "dwordWithSeparators", header + key + "\"a\"=dword:00:00:00\n", "line 4: dword:" },
    { "oneDigitByte", header + key + "\"a\"=hex:1,02\n", "line 4: a hex list" },
    { "trailingComma", header + key + "\"a\"=hex:01,\n", "line 4: a hex list ends" },
    { "badTypeNumber", header + key + "\"a\"=hex(z):01\n", "line 4: hex(" },
    { "missingEquals", header + key + "\"a\" \"b\"\n", "line 4: '=' expected" },
    { "unknownData", header + key + "\"a\"=qword:1\n", "line 4: a value is" },
    { "valueUnderDeletedKey", header + "[-HKCU\\x]\n\"a\"=\"b\"\n", "line 4: a value under" },
    { "lineNumbersCountContinuations", header + key + "\"a\"=hex:01,\\\n  02,\\\n  03\n\"b\"=bad\n",
        "line 7: a value is" },
};

class RegFileErrors : public ::testing::TestWithParam<BadFileCase> { };

TEST_P(RegFileErrors, nameTheLineAndTheMistake)
{
    auto parsed = parseRegFile(GetParam().text);
    ASSERT_FALSE(parsed);
    // Compares only the start of the message, so the wording after the expected part can change
    // freely.
    EXPECT_EQ(parsed.error().message.rfind(GetParam().expected, 0), 0u) << parsed.error().message;
}

INSTANTIATE_TEST_SUITE_P(RegFile, RegFileErrors, ::testing::ValuesIn(badFileCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
