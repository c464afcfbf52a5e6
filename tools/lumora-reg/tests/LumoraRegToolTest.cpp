/*
 * Runs the built lumora-reg program and checks its exit code, its two output streams and what it
 * did to the registry. The tests also open the registry directly in their own process, with put to
 * prepare keys and snapshotOf to look at the outcome, so both processes have to see the same
 * registry. A tree is compared as a list of text lines, which makes a difference readable in the
 * failure message. The tests that store values work under different keys.
 */
#include "platform/registry/Registry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ToolRun.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

using lumora::registry::Value;
using lumora::testing::ChildProcess;

namespace {

using lumora::testing::ToolRun;

ToolRun runTool(const std::vector<std::string>& arguments)
{
    return lumora::testing::runBuiltProgram("lumora-reg", arguments);
}

// Standard error has to be empty as well, so a warning from a run that exits with 0 still fails
// the test.
void expectSuccess(const ToolRun& run)
{
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

// Gives the ERROR_ constants the type the registry functions return, so both sides of a comparison
// have the same type.
LSTATUS status(DWORD error)
{
    return static_cast<LSTATUS>(error);
}

// The view carries its own length, so zeros inside the text are kept when the caller passes that
// length.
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

// The key's values and subkeys, depth first, as comparable lines.
void snapshot(HKEY key, const std::string& path, std::vector<std::string>& lines)
{
    std::vector<Value> values;
    std::vector<std::string> subKeys;
    ASSERT_EQ(lumora::registry::listValues(key, values), status(ERROR_SUCCESS)) << path;
    ASSERT_EQ(lumora::registry::listSubKeys(key, subKeys), status(ERROR_SUCCESS)) << path;
    // Written even when the key holds nothing, so that an empty key also counts in a comparison.
    lines.push_back("[" + path + "]");
    // Built from the whole byte range rather than as a C string, so "x" with and without its
    // terminating zero give different lines.
    for (const Value& value : values)
        lines.push_back(value.name + " type " + std::to_string(value.type) + " = "
            + std::string(value.data.begin(), value.data.end()));
    for (const std::string& name : subKeys) {
        HKEY child = nullptr;
        ASSERT_EQ(RegOpenKeyEx(key, name.c_str(), 0, KEY_READ, &child), status(ERROR_SUCCESS));
        // The child is opened relative to its parent; path only labels the lines.
        snapshot(child, path + "\\" + name, lines);
        RegCloseKey(child);
    }
}

// Returns one marker line when the key cannot be opened. It cannot be mistaken for a real tree,
// whose first line starts with '['.
std::vector<std::string> snapshotOf(const char* path)
{
    std::vector<std::string> lines;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return { "<missing>" };
    // The lines come back through a reference because ASSERT macros need a function that returns
    // void.
    snapshot(key, path, lines);
    RegCloseKey(key);
    return lines;
}

// Stores a value without going through the tool, so that the setup of a test does not depend on
// the program being tested. It creates the key when missing.
void put(const char* path, const char* name, DWORD type, const std::vector<BYTE>& data)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, path, &key), status(ERROR_SUCCESS)) << path;
    ASSERT_EQ(RegSetValueEx(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())),
        status(ERROR_SUCCESS))
        << path << " " << name;
    RegCloseKey(key);
}

// Fills one tree with names and data that are hard to write as lines of text: quotes, backslashes,
// brackets, non-ASCII letters, line breaks, and data that is empty or lacks its zero.
void makeOddTree()
{
    const char* top = "Software\\Odd";
    put(top, "", REG_SZ, sz("the default"));
    put(top, "quote\"and\\backslash", REG_SZ, sz("C:\\path\\\"quoted\"\\"));
    // The second literal is split because 'd' and 'e' are hex digits and would otherwise be read
    // as part of the \xb6 escape.
    put(top, "gr\xc3\xbc\xc3\x9f \xe2\x82\xac", REG_SZ,
        sz("\xc3\xbcnic\xc3\xb6"
           "de"));
    put(top, "semi;colon=equals [x]", REG_SZ, sz("; not a comment"));
    // The bytes of 0x8000002a: with the top bit set and the other bytes uneven, a sign or byte
    // order mistake would show.
    put(top, "count", REG_DWORD, { 0x2a, 0, 0, 0x80 });
    put(top, "big", REG_QWORD, { 1, 2, 3, 4, 5, 6, 7, 8 });
    // Long enough that the exported hex list has to continue over several lines.
    put(top, "blob", REG_BINARY, std::vector<BYTE>(200, 0x5a));
    put(top, "nothing", REG_BINARY, {});
    put(top, "expand", REG_EXPAND_SZ, sz("%HOME%\\x"));
    // The length 7 is given because a plain literal would end at the first zero; it takes in the
    // zero that ends the list.
    put(top, "list", REG_MULTI_SZ, bytes({ "a\0b c\0\0", 7 }));
    put(top, "two lines", REG_SZ, sz("one\ntwo"));
    // Has no terminating zero, and the import must not add one.
    put(top, "no zero", REG_SZ, bytes("raw"));
    put("Software\\Odd\\Child ]odd[ \"name\"", "inner", REG_SZ, sz("x"));
    put("Software\\Odd\\Child ]odd[ \"name\"\\Grand", "deep", REG_DWORD, { 1, 0, 0, 0 });
    // A key without values or subkeys, which only its own heading in the file can bring back.
    HKEY empty = nullptr;
    ASSERT_EQ(
        RegCreateKey(HKEY_CURRENT_USER, "Software\\Odd\\Empty", &empty), status(ERROR_SUCCESS));
    RegCloseKey(empty);
}

TEST(LumoraReg, exportThenImportGivesBackTheSameTree)
{
    makeOddTree();
    const auto before = snapshotOf("Software\\Odd");
    const std::string file = (lumora::testing::sandboxDir() / "odd.reg").string();

    expectSuccess(runTool({ "export", "HKCU\\Software\\Odd", file }));
    const std::string text = lumora::testing::readFile(file);
    // rfind with position 0 can match only at the start, so this checks the first line of the
    // file.
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
    // The line breaks around the searched text pin it to whole lines; here the unnamed value is
    // written as @.
    EXPECT_NE(
        text.find("\n[HKEY_CURRENT_USER\\Software\\Odd]\n@=\"the default\"\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\n\"quote\\\"and\\\\backslash\"=\"C:\\\\path\\\\\\\"quoted\\\"\\\\\"\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("\n\"gr\xc3\xbc\xc3\x9f \xe2\x82\xac\"=\"\xc3\xbcnic\xc3\xb6"
                        "de\"\n"),
        std::string::npos)
        << "UTF-8 text stays text: " << text;

    ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Odd"), status(ERROR_SUCCESS));
    // Without this check an import that did nothing would pass, because the old tree would still
    // be there.
    ASSERT_EQ(snapshotOf("Software\\Odd"), std::vector<std::string> { "<missing>" });
    expectSuccess(runTool({ "import", file }));
    EXPECT_EQ(snapshotOf("Software\\Odd"), before);
}

TEST(LumoraReg, importDeletesWhatTheFileSaysAndChangesNothingWhenItHasAMistake)
{
    put("Software\\Imp\\Old\\Below", "x", REG_SZ, sz("x"));
    put("Software\\Imp", "drop", REG_SZ, sz("x"));
    put("Software\\Imp", "keep", REG_SZ, sz("x"));
    const auto file = lumora::testing::sandboxDir() / "changes.reg";
    // Deletes a subtree and a value and adds another value. "keep" is not mentioned and has to
    // survive.
    lumora::testing::writeFile(file,
        "Windows Registry Editor Version 5.00\n\n"
        "[-HKEY_CURRENT_USER\\Software\\Imp\\Old]\n\n"
        "[HKEY_CURRENT_USER\\Software\\Imp]\n"
        "\"drop\"=-\n"
        "\"new\"=dword:00000007\n");
    expectSuccess(runTool({ "import", file.string() }));
    // The types appear as numbers, 1 for REG_SZ and 4 for REG_DWORD. The zeros are added with
    // explicit lengths, since a plain literal would lose them.
    EXPECT_EQ(snapshotOf("Software\\Imp"),
        (std::vector<std::string> { "[Software\\Imp]", "keep type 1 = x" + std::string(1, '\0'),
            "new type 4 = " + std::string("\x07\0\0\0", 4) }));

    const auto before = snapshotOf("Software\\Imp");
    lumora::testing::writeFile(file,
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software\\Imp]\n"
        "\"keep\"=-\n"
        "\"late\"=dword:1\n");
    const ToolRun run = runTool({ "import", file.string() });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("line 5"), std::string::npos) << run.err;
    EXPECT_EQ(snapshotOf("Software\\Imp"), before) << "a file with a mistake was half applied";
}

TEST(LumoraReg, setAndQueryEveryTypeAsTextAndJson)
{
    // One row per type: data goes to set, line is the complete text output of query, and json is
    // only the data member of the JSON output.
    const struct {
        const char* name;
        std::vector<std::string> data;
        const char* line;
        nlohmann::json json;
    } rows[] = {
        { "sz", { "hello world" }, "    s    REG_SZ    hello world", "hello world" },
        { "expand_sz", { "%HOME%/x" }, "    e    REG_EXPAND_SZ    %HOME%/x", "%HOME%/x" },
        { "multi_sz", { "one", "two" }, "    m    REG_MULTI_SZ    one\\0two",
            nlohmann::json::array({ "one", "two" }) },
        { "dword", { "0x2A" }, "    d    REG_DWORD    0x2a (42)", 42 },
        { "qword", { "18446744073709551615" },
            "    q    REG_QWORD    0xffffffffffffffff (18446744073709551615)",
            18446744073709551615ull },
        { "binary", { "01,ff:00 7f" }, "    b    REG_BINARY    01 ff 00 7f", "01ff007f" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The first letters of the six type names differ, so each row gets a value of its own and
        // all six are there for the query after the loop.
        const std::string valueName(1, row.name[0]);
        std::vector<std::string> arguments { "set", "HKCU\\Software\\Tool", valueName, row.name };
        arguments.insert(arguments.end(), row.data.begin(), row.data.end());
        expectSuccess(runTool(arguments));

        ToolRun text = runTool({ "query", "HKEY_CURRENT_USER\\Software\\Tool", valueName });
        expectSuccess(text);
        EXPECT_EQ(text.out, std::string(row.line) + "\n");

        // Asks in lower case and with the short root; the reply still has to name the key with its
        // full root and in the spelling it was created with.
        ToolRun json = runTool({ "--json", "query", "hkcu\\software\\tool", valueName });
        expectSuccess(json);
        // The last argument turns exceptions off, so bad JSON gives a discarded value and the
        // assertion can print the output.
        auto parsed = nlohmann::json::parse(json.out, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << json.out;
        EXPECT_EQ(parsed["data"], row.json) << json.out;
        EXPECT_EQ(parsed["key"], "HKEY_CURRENT_USER\\Software\\Tool");
    }

    // Here --json follows the command, while in the loop it came first; both places have to work.
    ToolRun whole = runTool({ "query", "--json", "HKCU\\Software\\Tool" });
    expectSuccess(whole);
    auto parsed = nlohmann::json::parse(whole.out, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << whole.out;
    ASSERT_EQ(parsed["values"].size(), 6u);
    // Index 3 is the dword row, so this also checks that values are listed in the order they were
    // stored.
    EXPECT_EQ(parsed["values"][3]["type"], "REG_DWORD");
    EXPECT_EQ(parsed["subkeys"], nlohmann::json::array());
}

TEST(LumoraReg, deleteAndMarkReadOnly)
{
    expectSuccess(runTool({ "set", "HKCU\\Software\\Locked\\Sub", "v", "sz", "one" }));
    // The mark is set on the parent while the write below aims at its subkey, so the refusal has
    // to reach down the tree.
    expectSuccess(runTool({ "mark-readonly", "HKCU\\Software\\Locked", "on" }));
    ToolRun refused = runTool({ "set", "HKCU\\Software\\Locked\\Sub", "v", "sz", "two" });
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("access denied"), std::string::npos) << refused.err;
    EXPECT_EQ(runTool({ "delete", "HKCU\\Software\\Locked" }).exitCode, 1);

    expectSuccess(runTool({ "mark-readonly", "HKCU\\Software\\Locked", "off" }));
    expectSuccess(runTool({ "delete", "HKCU\\Software\\Locked\\Sub", "v" }));
    // Deleting the value leaves its key in place, now empty, and the parent too.
    EXPECT_EQ(snapshotOf("Software\\Locked"),
        (std::vector<std::string> { "[Software\\Locked]", "[Software\\Locked\\Sub]" }));
    expectSuccess(runTool({ "delete", "HKCU\\Software\\Locked" }));
    EXPECT_EQ(snapshotOf("Software\\Locked"), std::vector<std::string> { "<missing>" });
}

TEST(LumoraReg, helpSucceeds)
{
    ToolRun help = runTool({ "--help" });
    expectSuccess(help);
    EXPECT_NE(help.out.find("usage: lumora-reg"), std::string::npos);
}

TEST(LumoraReg, badInputFailsWithOneLineOnStandardError)
{
    const auto notRegFile = lumora::testing::sandboxDir() / "notes.txt";
    lumora::testing::writeFile(notRegFile, "just some notes\n");
    // Exit code 2 stands for a wrong command line and 1 for a command that started and failed; an
    // unknown root is therefore 1. The says text only has to occur somewhere in the message.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        const char* says;
    } rows[] = {
        { "no command", {}, 2, "no command" },
        { "unknown command", { "frobnicate" }, 2, "unknown command" },
        { "unknown option", { "--frobnicate", "query", "HKCU" }, 2, "unknown option" },
        { "missing key", { "query" }, 2, "usage: lumora-reg query" },
        { "json for set", { "--json", "set", "HKCU\\S", "v", "sz", "x" }, 2, "--json" },
        { "unknown root", { "query", "HKEY_USERS\\S" }, 1, "not a key name" },
        { "key not found", { "query", "HKCU\\Software\\Absent" }, 1, "not found" },
        { "value not found", { "query", "HKCU", "absent" }, 1, "not found" },
        { "empty name in path", { "query", "HKCU\\Software\\\\X" }, 1, "invalid name" },
        { "dword not a number", { "set", "HKCU\\S", "v", "dword", "12abc" }, 1, "not a number" },
        { "dword too large", { "set", "HKCU\\S", "v", "dword", "4294967296" }, 1, "not a number" },
        { "odd hex digits", { "set", "HKCU\\S", "v", "binary", "abc" }, 1, "pairs" },
        { "unknown type", { "set", "HKCU\\S", "v", "float", "1.5" }, 1, "unknown type" },
        { "two strings for sz", { "set", "HKCU\\S", "v", "sz", "a", "b" }, 1, "one DATA" },
        { "empty multi_sz item", { "set", "HKCU\\S", "v", "multi_sz", "a", "" }, 1, "empty" },
        { "bad mark state", { "mark-readonly", "HKCU", "maybe" }, 1, "on or off" },
        { "delete a root", { "delete", "HKLM" }, 1, "root" },
        { "import missing file", { "import", "/nonexistent/x.reg" }, 1, "cannot read" },
        { "import not a reg file", { "import", notRegFile.string() }, 1, "line 1" },
        { "export to a missing folder", { "export", "HKCU", "/nonexistent/x.reg" }, 1,
            "cannot write" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ToolRun run = runTool(row.arguments);
        EXPECT_EQ(run.exitCode, row.exitCode);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("lumora-reg: ", 0), 0u) << run.err;
        // One line break in all, which is also the last character, means exactly one line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.back(), '\n');
        EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
    }
    // The set rows aim at HKCU\S, so its absence shows that type and data are checked before the
    // key is created.
    EXPECT_EQ(snapshotOf("S"), std::vector<std::string> { "<missing>" })
        << "a refused set created its key";
}

} // namespace
