/*
 * Checks what the registry keeps of a value: its type, exact bytes, name and place in the list.
 * Three parameterized suites run tables of cases: round trips of each type, buffer sizes in
 * queries, and writes that must or must not reach the file. Plain tests cover missing items, name
 * matching, the default value and bad arguments. The suites use the same key path for all their
 * rows, so each test first sets the value it relies on.
 */
#include "platform/registry/tests/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace lumora::registry;
using namespace lumora::registry::testing;

namespace {

struct TypeCase {
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    DWORD type;
    std::vector<BYTE> data;
};

// Puts the lowest byte first: 0xDEADBEEF with width 4 gives EF BE AD DE.
std::vector<BYTE> littleEndian(std::uint64_t number, size_t width)
{
    std::vector<BYTE> bytes;
    for (size_t i = 0; i < width; ++i)
        bytes.push_back(static_cast<BYTE>(number >> (8 * i)));
    return bytes;
}

// The step of 7 runs through all 256 byte values before repeating, so zeros and high bytes occur
// throughout the large value.
std::vector<BYTE> largeBinary()
{
    std::vector<BYTE> bytes(100000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i * 7);
    return bytes;
}

// Texts with zeros pass an explicit length, because a view made from a bare literal would stop at
// the first zero. The utf8 row counts bytes and not characters: 2 + 2 + 2 + 1 + 3 and the zero
// make 11. The odd rows show that the type number and the bytes are stored without being
// interpreted, such as a string lacking its zero or a type nobody defined.
const TypeCase typeCases[] = {
    { "stringWithZero", REG_SZ, bytesOf(std::string_view("hello\0", 6)) },
    { "stringWithoutZero", REG_SZ, bytesOf("no terminator") },
    { "utf8String", REG_SZ, bytesOf(std::string_view("gr\xc3\xbc\xc3\x9f \xe2\x82\xac\0", 11)) },
    { "expandString", REG_EXPAND_SZ, bytesOf(std::string_view("%HOME%/pictures\0", 16)) },
    { "multiString", REG_MULTI_SZ, bytesOf(std::string_view("one\0two\0\0", 9)) },
    { "emptyBinary", REG_BINARY, {} },
    { "binaryWithZerosAndHighBytes", REG_BINARY, { 0x00, 0xFF, 0x00, 0x80, 0x7F } },
    { "largeBinary", REG_BINARY, largeBinary() },
    { "dword", REG_DWORD, littleEndian(0xDEADBEEF, 4) },
    { "qword", REG_QWORD, littleEndian(0x0123456789ABCDEFull, 8) },
    { "noneType", REG_NONE, { 1, 2 } },
    { "unknownType", 0x12345, { 9 } },
};

// GoogleTest finds this by argument type and prints the row's name on failure instead of dumping
// its bytes.
void PrintTo(const TypeCase& row, std::ostream* out)
{
    *out << row.name;
}

class ValueTypes : public ::testing::TestWithParam<TypeCase> { };

// Reads the value back in the two usual steps, first the size and then the data, and then once
// more through listValues.
TEST_P(ValueTypes, keepTypeAndBytesExactly)
{
    const TypeCase& row = GetParam();
    OwnedKey key(createKey("Software\\Types"));
    ASSERT_EQ(setBytes(key.get(), "value", row.type, row.data), status(ERROR_SUCCESS));

    DWORD type = 0;
    DWORD size = 0;
    ASSERT_EQ(
        RegQueryValueEx(key.get(), "value", nullptr, &type, nullptr, &size), status(ERROR_SUCCESS));
    EXPECT_EQ(type, row.type);
    ASSERT_EQ(size, row.data.size());

    // The spare byte keeps data() from being null for the empty value, where a null pointer would
    // turn the read into a size query. The size passed on is still the exact one, without the
    // spare byte.
    std::vector<BYTE> read(size + 1, 0xAA);
    ASSERT_EQ(RegQueryValueEx(key.get(), "value", nullptr, &type, read.data(), &size),
        status(ERROR_SUCCESS));
    read.resize(size);
    EXPECT_EQ(read, row.data);

    std::vector<Value> listed;
    ASSERT_EQ(listValues(key.get(), listed), status(ERROR_SUCCESS));
    // Rows share one key and one value name, so even a value left by an earlier row is overwritten
    // and exactly one is listed.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].type, row.type);
    EXPECT_EQ(listed[0].data, row.data);
}

INSTANTIATE_TEST_SUITE_P(Registry, ValueTypes, ::testing::ValuesIn(typeCases),
    [](const auto& info) { return std::string(info.param.name); });

// The stored value is "hello\0" (6 bytes).
struct SizeCase {
    const char* name;
    // Whether a data pointer is passed; without one the call only asks for size and type.
    bool withData;
    bool withSize;
    // The size the call is told, not that of the real buffer, which is 40 bytes in each row.
    DWORD bufferSize;
    LSTATUS expected;
    // Compared only when a size pointer is passed. It is 6 also when the data does not fit, so
    // that a caller can learn how much to allocate.
    DWORD sizeAfter;
    bool copied;
};

// Six bytes is the boundary: 6 copies and 5 does not. A size of 0 is too small when a data pointer
// is given but fine without one, and data without a size is refused because the call could not
// know its limit.
const SizeCase sizeCases[] = {
    { "exactBuffer", true, true, 6, status(ERROR_SUCCESS), 6, true },
    { "largerBuffer", true, true, 32, status(ERROR_SUCCESS), 6, true },
    { "oneByteShort", true, true, 5, status(ERROR_MORE_DATA), 6, false },
    { "emptyBuffer", true, true, 0, status(ERROR_MORE_DATA), 6, false },
    { "nullDataGivesSize", false, true, 0, status(ERROR_SUCCESS), 6, false },
    { "nullDataAndSizeOnlyAsks", false, false, 0, status(ERROR_SUCCESS), 0, false },
    { "dataWithoutSize", true, false, 0, status(ERROR_INVALID_PARAMETER), 0, false },
};

void PrintTo(const SizeCase& row, std::ostream* out)
{
    *out << row.name;
}

class QuerySizes : public ::testing::TestWithParam<SizeCase> { };

TEST_P(QuerySizes, reportTheSizeNeededAndNeverOverrun)
{
    const SizeCase& row = GetParam();
    OwnedKey key(createKey("Software\\Sizes"));
    ASSERT_EQ(setString(key.get(), "greeting", "hello"), status(ERROR_SUCCESS));

    // Larger than the largest size in the table (32), so bytes written past the stated size land
    // where the loop below sees them.
    BYTE buffer[40];
    std::memset(buffer, 0xAA, sizeof buffer);
    DWORD size = row.bufferSize;
    DWORD type = 0;
    LSTATUS result = RegQueryValueEx(key.get(), "greeting", nullptr, &type,
        row.withData ? buffer : nullptr, row.withSize ? &size : nullptr);
    EXPECT_EQ(result, row.expected);
    if (row.withSize) {
        EXPECT_EQ(size, row.sizeAfter);
    }
    // The refused call is left out, as it need not give a type.
    if (row.expected != status(ERROR_INVALID_PARAMETER)) {
        EXPECT_EQ(type, REG_SZ) << "the type is given also when the data does not fit";
    }
    if (row.copied) {
        EXPECT_EQ(std::memcmp(buffer, "hello", 6), 0);
    }
    // After a copy, bytes 6 to 39 must still hold the fill, even where the stated size allowed
    // more. When nothing was copied the check starts at 0, so a partial copy fails too.
    const size_t untouchedFrom = row.copied ? 6 : 0;
    for (size_t i = untouchedFrom; i < sizeof buffer; ++i)
        ASSERT_EQ(buffer[i], 0xAA) << "byte " << i << " was written";
}

INSTANTIATE_TEST_SUITE_P(Registry, QuerySizes, ::testing::ValuesIn(sizeCases),
    [](const auto& info) { return std::string(info.param.name); });

// Missing values, keys, parents and subkeys all give the same code, for reading, deleting and
// marking alike.
TEST(RegistryValues, missingValuesAndKeysAreNotFound)
{
    OwnedKey key(createKey("Software\\Present"));
    ASSERT_EQ(setDword(key.get(), "there", 1), status(ERROR_SUCCESS));
    OwnedKey opened;
    const struct {
        const char* name;
        std::function<LSTATUS()> call;
    } rows[] = {
        { "query missing value",
            [&] {
                return RegQueryValueEx(key.get(), "absent", nullptr, nullptr, nullptr, nullptr);
            } },
        { "query unset default value",
            [&] {
                return RegQueryValueEx(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
            } },
        { "delete missing value", [&] { return RegDeleteValue(key.get(), "absent"); } },
        { "open missing key", [&] { return openKey("Software\\Absent", KEY_READ, opened); } },
        { "open below missing key",
            [&] { return openKey("Software\\Absent\\Deeper", KEY_READ, opened); } },
        { "open missing subkey of handle",
            [&] { return RegOpenKeyEx(key.get(), "absent", 0, KEY_READ, opened.out()); } },
        { "delete missing key",
            [&] { return RegDeleteKey(HKEY_CURRENT_USER, "Software\\Absent"); } },
        { "mark missing key",
            [&] { return RegMarkKeyReadOnly(HKEY_CURRENT_USER, "Software\\Absent", true); } },
        { "same name in another root",
            [&] {
                // The key exists under the current user's root only, so finding it here would mean
                // that the roots share their keys.
                return RegOpenKeyEx(
                    HKEY_LOCAL_MACHINE, "Software\\Present", 0, KEY_READ, opened.out());
            } },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.call(), status(ERROR_FILE_NOT_FOUND)) << row.name;
    EXPECT_EQ(opened.get(), nullptr) << "a failed open leaves no handle";
}

// Names match in any case, but the spelling and position come from the first write.
TEST(RegistryValues, namesCompareWithoutCaseAndKeepTheirFirstSpelling)
{
    OwnedKey key(createKey("Software\\MixedCase"));
    ASSERT_EQ(setDword(key.get(), "Width", 1), status(ERROR_SUCCESS));
    ASSERT_EQ(setDword(key.get(), "Height", 2), status(ERROR_SUCCESS));
    // Overwrites "Width" and adds no third value, so the read below finds 3 and the list still has
    // two names.
    ASSERT_EQ(setDword(key.get(), "WIDTH", 3), status(ERROR_SUCCESS));

    DWORD number = 0;
    DWORD size = sizeof number;
    ASSERT_EQ(RegQueryValueEx(
                  key.get(), "wIdTh", nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size),
        status(ERROR_SUCCESS));
    EXPECT_EQ(number, 3u);
    EXPECT_EQ(valueNames(key.get()), (std::vector<std::string> { "Width", "Height" }))
        << "an overwrite keeps the first spelling and the place";

    OwnedKey sameKey;
    ASSERT_EQ(openKey("SOFTWARE\\mixedcase", KEY_READ, sameKey), status(ERROR_SUCCESS));
    // Reads the number 2 as text: its bytes are 02 00 00 00 in little-endian order, so the text
    // ends after the first.
    EXPECT_EQ(stringValue(sameKey.get(), "HEIGHT"), "\x02");
    OwnedKey software;
    ASSERT_EQ(openKey("software", KEY_READ, software), status(ERROR_SUCCESS));
    // Expects a single subkey, so the test needs a registry in which nothing else was created
    // under Software.
    EXPECT_EQ(subKeyNames(software.get()), (std::vector<std::string> { "MixedCase" }));

    // Only ASCII letters fold: U+00C4 and U+00E4 are two names.
    ASSERT_EQ(setString(key.get(), "\xc3\x84", "upper"), status(ERROR_SUCCESS));
    // Were the two names folded together, this would overwrite "upper" and the first read below
    // would give "lower".
    ASSERT_EQ(setString(key.get(), "\xc3\xa4", "lower"), status(ERROR_SUCCESS));
    EXPECT_EQ(stringValue(key.get(), "\xc3\x84"), "upper");
    EXPECT_EQ(stringValue(key.get(), "\xc3\xa4"), "lower");
}

// Writes with one form and reads with the other, in both directions, so null and "" must lead to
// one value. It is listed under the empty name and can be deleted like a named value.
TEST(RegistryValues, nullAndEmptyNameAreTheDefaultValue)
{
    OwnedKey key(createKey("Software\\Default"));
    ASSERT_EQ(setString(key.get(), nullptr, "first"), status(ERROR_SUCCESS));
    EXPECT_EQ(stringValue(key.get(), ""), "first");
    ASSERT_EQ(setString(key.get(), "", "second"), status(ERROR_SUCCESS));
    EXPECT_EQ(stringValue(key.get(), nullptr), "second");
    EXPECT_EQ(valueNames(key.get()), (std::vector<std::string> { "" }));
    ASSERT_EQ(RegDeleteValue(key.get(), nullptr), status(ERROR_SUCCESS));
    EXPECT_EQ(stringValue(key.get(), ""), "<missing>");
}

TEST(RegistryValues, badArgumentsAreRefused)
{
    OwnedKey key(createKey("Software\\Arguments"));
    // Null data is refused only when the size claims there are bytes; with size 0 it stores an
    // empty value, which the query then finds with size 0.
    EXPECT_EQ(
        RegSetValueEx(key.get(), "x", 0, REG_BINARY, nullptr, 4), status(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegSetValueEx(key.get(), "empty", 0, REG_BINARY, nullptr, 0), status(ERROR_SUCCESS));
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key.get(), "empty", nullptr, nullptr, nullptr, &size),
        status(ERROR_SUCCESS));
    EXPECT_EQ(size, 0u);
}

// Every row starts from Software\Same holding "v" = "abc\0" (REG_SZ) and a subkey "Sub".
struct WriteCase {
    const char* name;
    // Gets the open handle of Software\Same and must itself succeed; a row that failed would tell
    // nothing about writes.
    std::function<LSTATUS(HKEY)> call;
    // Whether the call must insert, update or delete at least one row in the file.
    bool writes;
};

// Equality means the same type and the same bytes under a name matched without case. Another type
// with equal bytes counts as a change, and so does dropping the final zero.
const WriteCase writeCases[] = {
    { "sameTypeAndBytes", [](HKEY key) { return setString(key, "v", "abc"); }, false },
    { "sameDataOtherSpelling", [](HKEY key) { return setString(key, "V", "abc"); }, false },
    { "createExistingKey",
        [](HKEY key) {
            // Matches the existing "Sub" without case, so the call only opens it. The handle is
            // closed here because the row hands back just the result code.
            HKEY sub = nullptr;
            LSTATUS result = RegCreateKey(key, "sub", &sub);
            RegCloseKey(sub);
            return result;
        },
        false },
    { "markAlreadyWritableKey", [](HKEY key) { return RegMarkKeyReadOnly(key, "Sub", false); },
        false },
    { "sameBytesOtherType",
        [](HKEY key) {
            return setBytes(key, "v", REG_EXPAND_SZ, bytesOf({ "abc\0", 4 }));
        },
        true },
    { "otherBytes", [](HKEY key) { return setString(key, "v", "abd"); }, true },
    { "bytesWithoutZero", [](HKEY key) { return setBytes(key, "v", REG_SZ, bytesOf("abc")); },
        true },
    { "newValue", [](HKEY key) { return setString(key, "w", "abc"); }, true },
};

void PrintTo(const WriteCase& row, std::ostream* out)
{
    *out << row.name;
}

class EqualWrites : public ::testing::TestWithParam<WriteCase> { };

// The preparation comes before the counting starts, so only the row's own call can move the
// counter.
TEST_P(EqualWrites, reachTheFileOnlyWhenTheyChangeSomething)
{
    const WriteCase& row = GetParam();
    OwnedKey key(createKey("Software\\Same"));
    // Must exist beforehand, or the rows that create and mark "Sub" would add a key or fail.
    OwnedKey sub(createKey("Software\\Same\\Sub"));
    ASSERT_EQ(setString(key.get(), "v", "abc"), status(ERROR_SUCCESS));

    FileObserver file;
    // Installs its table and triggers in the file, which works once per file, so every row needs a
    // registry file without them.
    file.countRowWrites();
    const auto before = file.rowWrites();
    ASSERT_EQ(row.call(key.get()), status(ERROR_SUCCESS));
    const auto after = file.rowWrites();
    if (row.writes) {
        // Asks only for some difference, since the number of rows one change touches is up to the
        // library.
        EXPECT_NE(after, before) << "the change did not reach the file";
    } else {
        EXPECT_EQ(after, before) << "a write of equal data was committed";
    }
}

INSTANTIATE_TEST_SUITE_P(Registry, EqualWrites, ::testing::ValuesIn(writeCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
