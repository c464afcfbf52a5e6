/*
 * Checks the conversion between GUIDs and their braced text in both directions, through the narrow
 * string helpers and through the 16-bit platform functions. Formatting always gives upper case
 * with full padding, while parsing takes either case but no other deviation from the form. The
 * refused texts go through all three parsers, since CLSIDFromString and IIDFromString report the
 * same bad text with different codes.
 */
#include "platform/com/Guid.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// {49CED7F2-1149-44CB-8063-31D999414392}
constexpr GUID bandClass
    = { 0x49CED7F2, 0x1149, 0x44CB, { 0x80, 0x63, 0x31, 0xD9, 0x99, 0x41, 0x43, 0x92 } };

TEST(GuidText, formatsUpperCaseBracedText)
{
    EXPECT_EQ(lumora::com::guidToString(bandClass), "{49CED7F2-1149-44CB-8063-31D999414392}");
    EXPECT_EQ(lumora::com::guidToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
    // Leading zeros of every field are kept.
    constexpr GUID small = { 0x1, 0x2, 0x3, { 0, 4, 0, 0, 0, 0, 0, 5 } };
    // Data1 is padded to eight digits, Data2 and Data3 to four each. The first two bytes of Data4
    // make up the fourth group, so { 0, 4 } prints as 0004, and the other six bytes form the last
    // group.
    EXPECT_EQ(lumora::com::guidToString(small), "{00000001-0002-0003-0004-000000000005}");
}

TEST(GuidText, parsesEveryFieldInEitherCase)
{
    struct Row {
        const char* name;
        const char* text;
    };
    const Row rows[] = {
        { "upper", "{49CED7F2-1149-44CB-8063-31D999414392}" },
        { "lower", "{49ced7f2-1149-44cb-8063-31d999414392}" },
        { "mixed", "{49cEd7F2-1149-44Cb-8063-31d999414392}" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto parsed = lumora::com::guidFromString(std::string_view(row.text));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->Data1, 0x49CED7F2u);
        EXPECT_EQ(parsed->Data2, 0x1149);
        EXPECT_EQ(parsed->Data3, 0x44CB);
        // Data4 is an array in text order and is compared as bytes, unlike the three numeric
        // fields above.
        EXPECT_EQ(std::memcmp(parsed->Data4, bandClass.Data4, 8), 0);
        EXPECT_TRUE(*parsed == bandClass);
    }
}

TEST(GuidText, refusesEveryOtherForm)
{
    struct Row {
        const char* name;
        const char* text;
    };
    // Several rows, such as the moved dash, the sign and the inner space, keep the full 38
    // characters, so checking the length alone would let them through.
    const Row rows[] = {
        { "empty", "" },
        { "no braces", "49CED7F2-1149-44CB-8063-31D999414392" },
        { "no closing brace", "{49CED7F2-1149-44CB-8063-31D999414392" },
        { "no opening brace", "49CED7F2-1149-44CB-8063-31D999414392}" },
        { "round brackets", "(49CED7F2-1149-44CB-8063-31D999414392)" },
        { "leading space", " {49CED7F2-1149-44CB-8063-31D999414392}" },
        { "trailing text", "{49CED7F2-1149-44CB-8063-31D999414392}x" },
        { "space inside", "{49CED7F2-1149-44CB-8063-31D99941439 }" },
        { "non-hex digit", "{49CED7F2-1149-44CB-8063-31D99941439G}" },
        { "short first group", "{49CED7F-21149-44CB-8063-31D999414392}" },
        { "dash moved", "{49CED7F2-114944CB--8063-31D999414392}" },
        { "no dashes", "{49CED7F2114944CB806331D999414392}" },
        { "sign in a group", "{+9CED7F2-1149-44CB-8063-31D999414392}" },
        { "one digit short", "{49CED7F2-1149-44CB-8063-31D99941439}" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(lumora::com::guidFromString(std::string_view(row.text)).has_value());
        // The texts are plain ASCII, so widening them one character at a time is exact.
        std::u16string wide(row.text, row.text + std::strlen(row.text));
        // Starts out as a known value so that a parser which writes fields before it finds the
        // error is caught.
        CLSID clsid = bandClass;
        EXPECT_EQ(CLSIDFromString(wide.c_str(), &clsid), CO_E_CLASSSTRING);
        EXPECT_TRUE(clsid == bandClass) << "a refused text must leave the output alone";
        IID iid {};
        EXPECT_EQ(IIDFromString(wide.c_str(), &iid), E_INVALIDARG);
    }
}

TEST(GuidText, sixteenBitFormsRoundTrip)
{
    OLECHAR buffer[39];
    // The text has 38 characters; 39 makes room for the terminating zero, which the returned count
    // includes.
    ASSERT_EQ(StringFromGUID2(bandClass, buffer, 39), 39);
    EXPECT_EQ(std::u16string(buffer), u"{49CED7F2-1149-44CB-8063-31D999414392}");
    CLSID parsed {};
    ASSERT_EQ(CLSIDFromString(buffer, &parsed), S_OK);
    EXPECT_TRUE(parsed == bandClass);

    OLECHAR tooSmall[38];
    // One element short gives 0 rather than a cut-off text.
    EXPECT_EQ(StringFromGUID2(bandClass, tooSmall, 38), 0);
    EXPECT_EQ(CLSIDFromString(nullptr, &parsed), CO_E_CLASSSTRING);
}

} // namespace
