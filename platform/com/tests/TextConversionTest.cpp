/*
 * Checks conversion between UTF-8 and UTF-16 at two levels: the toUtf16 and toUtf8 helpers, which
 * repair bad input, and the Win32-style calls, which can refuse it. Tables of rows feed the same
 * text to both levels, so that the repaired result and the strict refusal are seen side by side.
 * The Win32-style calls report failure as a return of 0 plus a last-error code, so the code is
 * read right after the call. Later tests cover buffer sizes, refused arguments and the OLE2A and
 * A2OLE helpers.
 */
#include "platform/com/TextConversion.h"
#include "platform/kernel/LastError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One text in both encodings. In the tables of bad input, one side is the malformed source and the
// other the expected repair. The strings carry their own length, which lets a row contain a zero
// character.
struct TextRow {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

TEST(TextConversion, wellFormedTextRoundTrips)
{
    // The two-byte row splits its literal before the e because a hex escape swallows all hex
    // digits after it. In the surrogate row, U+1F600 less 0x10000 is 0xF600: its upper ten bits,
    // 0x3D, give D83D and its lower ten, 0x200, give DE00.
    const TextRow rows[] = {
        { "empty", "", u"" },
        { "ascii", "about:blank", u"about:blank" },
        { "two-byte",
            "Gr\xC3\xBC\xC3\x9F"
            "e",
            u"Gr\u00FC\u00DFe" },
        { "three-byte", "\xE5\x9B\xBE\xE7\x89\x87", u"\u56FE\u7247" },
        { "surrogate pair", "a\xF0\x9F\x98\x80z", u"a\xD83D\xDE00z" },
        { "highest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF" },
        { "embedded zero", std::string("a\0b", 3), std::u16string(u"a\0b", 3) },
    };
    for (const TextRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lumora::com::toUtf16(row.utf8), row.utf16);
        EXPECT_EQ(lumora::com::toUtf8(row.utf16), row.utf8);
    }
}

TEST(TextConversion, illFormedUtf8BecomesReplacementCharacters)
{
    // A valid beginning that is cut short counts as one error, so E2 82 becomes a single U+FFFD.
    // Where the second byte already cannot follow the first, each byte is replaced by itself: two
    // for C0 AF, three for ED A0 80, four for F4 90 80 80.
    const TextRow rows[] = {
        { "stray continuation", "a\x80z", u"a\uFFFDz" },
        { "overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD" },
        { "overlong three-byte", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD" },
        { "encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD" },
        { "above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "cut short at the end", "a\xE2\x82", u"a\uFFFD" },
        { "cut short before ascii", "\xE2\x82z", u"\uFFFDz" },
        { "invalid lead byte", "\xFF", u"\uFFFD" },
    };
    for (const TextRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lumora::com::toUtf16(row.utf8), row.utf16);
        WCHAR out[16];
        // With the strict flag the same bytes must fail and not be repaired. Sixteen units are
        // more than any row needs, so a short buffer cannot be the cause.
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, row.utf8.data(),
                      static_cast<int>(row.utf8.size()), out, 16),
            0);
        EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    }
}

TEST(TextConversion, unpairedSurrogatesBecomeTheDefaultCharacter)
{
    // Each unpaired unit turns into one question mark, so a reversed pair gives two, while a
    // letter after a lone high surrogate survives.
    const TextRow rows[] = {
        { "high at the end", "ab?", std::u16string(u"ab") + char16_t(0xD83D) },
        { "low alone", "?b", std::u16string(1, char16_t(0xDE00)) + u"b" },
        { "pair reversed", "??", { char16_t(0xDE00), char16_t(0xD83D) } },
        { "high before a letter", "?A", { char16_t(0xD83D), u'A' } },
    };
    for (const TextRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lumora::com::toUtf8(row.utf16), row.utf8);
        char out[16] = {};
        BOOL usedDefault = FALSE;
        int written = WideCharToMultiByte(CP_ACP, 0, row.utf16.data(),
            static_cast<int>(row.utf16.size()), out, 16, nullptr, &usedDefault);
        // A failed call counts as zero characters here, so the comparison fails with a readable
        // message.
        EXPECT_EQ(std::string(out, written > 0 ? written : 0), row.utf8);
        EXPECT_EQ(usedDefault, TRUE);
        EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, row.utf16.data(),
                      static_cast<int>(row.utf16.size()), out, 16, nullptr, nullptr),
            0);
        EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    }
    char out[4] = {};
    // Starts as TRUE so that the check proves the call writes FALSE for text that needed no
    // substitute.
    BOOL usedDefault = TRUE;
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"ok", 2, out, 4, nullptr, &usedDefault), 2);
    EXPECT_EQ(usedDefault, FALSE);
    const char16_t lone[] = { 0xD800, 0 };
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, lone, 1, out, 4, "*", nullptr), 1);
    EXPECT_EQ(out[0], '*');
}

TEST(TextConversion, win32SizingRules)
{
    // -1: up to and including the terminator, which is counted.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "h\xC3\xA9", -1, nullptr, 0), 3);
    WCHAR wide[3];
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "h\xC3\xA9", -1, wide, 3), 3);
    EXPECT_EQ(std::u16string(wide), u"h\u00E9");
    // Four bytes: one for h, two for the accented letter and one for the terminator. The UTF-16
    // form above counts three units for the same text.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"h\u00E9", -1, nullptr, 0, nullptr, nullptr), 4);

    // Clears the code so that an error seen below must come from the call under test.
    SetLastError(0);
    WCHAR small[2];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, small, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char narrow[2];
    // The letter needs two bytes in UTF-8 and the size passed is one, although the array itself
    // holds two.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u00E9", 1, narrow, 1, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    struct Bad {
        const char* name;
        UINT codePage;
        const char* source;
        int length;
    };
    // Of the negative lengths only -1 has a meaning, so -2 is refused like a zero length. The
    // three-unit buffer would fit the text, which leaves the argument itself as the reason for
    // failure.
    const Bad rows[] = {
        { "other code page", 1252, "abc", 3 },
        { "zero length", CP_ACP, "abc", 0 },
        { "negative length", CP_ACP, "abc", -2 },
        { "null source", CP_ACP, nullptr, 3 },
    };
    for (const Bad& row : rows) {
        SCOPED_TRACE(row.name);
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(row.codePage, 0, row.source, row.length, wide, 3), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST(TextConversion, conversionHelpersTakeNull)
{
    EXPECT_EQ(OLE2A(nullptr), "");
    EXPECT_EQ(A2OLE(nullptr), u"");
    EXPECT_EQ(OLE2A(u"caf\u00E9"), "caf\xC3\xA9");
    EXPECT_EQ(A2OLE("caf\xC3\xA9"), u"caf\u00E9");
}

} // namespace
