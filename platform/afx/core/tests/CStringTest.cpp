/*
 * Checks a byte string class: construction, comparison, searching, cutting, replacing, formatting
 * and direct access to its buffer. Positions and lengths are counted in bytes, and letters outside
 * ASCII are expected to pass through case changes untouched. Many tests are tables whose rows name
 * a case, with SCOPED_TRACE adding that name to a failure. The edge cases fix what happens with
 * null pointers, negative counts, positions past the end and arguments that point into the string
 * itself.
 */
#include "platform/afx/core/CString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(CString, constructionKeepsEveryByteAndTreatsNullAsEmpty)
{
    EXPECT_TRUE(CString(static_cast<LPCSTR>(nullptr)).IsEmpty());
    // A null pointer wins over the count: no bytes may be read from it.
    EXPECT_TRUE(CString(nullptr, 5).IsEmpty());

    // The explicit length keeps the zero byte and the 'b' behind it, while strlen stops at 1.
    // Comparison has to look past the zero too, or this would equal "a".
    CString withNul("a\0b", 3);
    EXPECT_EQ(withNul.GetLength(), 3);
    EXPECT_EQ(std::strlen(withNul), 1u);
    EXPECT_EQ(withNul.GetAt(2), 'b');
    EXPECT_NE(withNul, CString("a"));

    EXPECT_EQ(CString('x', 3), "xxx");
    EXPECT_TRUE(CString('x', -1).IsEmpty());

    CString text = "abc";
    // The cast selects the pointer overload; assigning null empties the text.
    text = static_cast<LPCSTR>(nullptr);
    EXPECT_TRUE(text.IsEmpty());
    text = 'q';
    EXPECT_EQ(text, "q");
}

TEST(CString, elementsAndConcatenation)
{
    CString text("abc");
    text.SetAt(1, 'X');
    EXPECT_EQ(text[1], 'X');
    EXPECT_EQ(text.GetAt(2), 'c');

    // Concatenation leaves its operands alone, so the checks below still find "aXc" in the left
    // one.
    CString joined = text + "-" + CString("d") + 'e';
    EXPECT_EQ(joined, "aXc-de");
    EXPECT_EQ("<" + text, "<aXc");
    EXPECT_EQ('<' + text, "<aXc");
    joined += 'f';
    joined += "g";
    joined += CString("h");
    EXPECT_EQ(joined, "aXc-defgh");
    text.Empty();
    EXPECT_TRUE(text.IsEmpty());
}

TEST(CString, comparisonsAreByteWiseAndUnsigned)
{
    CString accented("\xC3\xA9"); // é in UTF-8: its first byte is above every ASCII byte
    // 0xC3 is 195 as an unsigned byte, above 'z' with 122. As a signed char it would be -61 and
    // sort first.
    EXPECT_GT(accented.Compare("z"), 0);
    EXPECT_TRUE(CString("z") < accented);
    EXPECT_LT(CString("ab").Compare("abc"), 0);
    EXPECT_EQ(CString("abc").Compare(CString("abc")), 0);
    EXPECT_TRUE(CString("abc") == "abc");
    EXPECT_TRUE("abc" == CString("abc"));
    EXPECT_TRUE(CString("abc") != "abd");
}

TEST(CString, compareNoCaseFoldsAsciiOnly)
{
    // The '_' row shows the direction of the folding: '_' is 95 and 'a' is 97, so lower case gives
    // -1, while folding to 'A', 65, would give 1. In the last row the second bytes decide, 0x89
    // before 0xA9.
    struct Row {
        const char* name;
        const char* left;
        const char* right;
        int expected;
    } rows[] = {
        { "sameLetters", "HTTP://Host/A.GIF", "http://host/a.gif", 0 },
        { "shorterFirst", "abc", "ABCD", -1 }, { "differentLetter", "abd", "ABC", 1 },
        { "foldedBeforeCompare", "_", "a", -1 }, // '_' sorts after 'A' but before 'a'
        { "nonAsciiUntouched", "\xC3\x89", "\xC3\xA9", -1 }, // É and é stay different
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CString(row.left).CompareNoCase(row.right), row.expected);
        // Swapping the sides must flip the sign exactly, so the results are -1, 0 and 1 and not
        // just any negative or positive number.
        EXPECT_EQ(CString(row.right).CompareNoCase(CString(row.left)), -row.expected);
    }
}

TEST(CString, findGivesBytePositions)
{
    // The slashes are at 1 and 3, "gif" starts at 6, and the length is 9.
    CString text("a/b/c.gif");
    // A search includes its start position. A negative start counts as 0, and a start beyond the
    // length finds nothing. The empty text is found at the start itself, even when that equals the
    // length.
    struct Row {
        const char* name;
        int found;
        int expected;
    } rows[] = {
        { "charFirst", text.Find('/'), 1 },
        { "charFromStart", text.Find('/', 2), 3 },
        { "charAtStart", text.Find('/', 3), 3 },
        { "charMissing", text.Find('x'), -1 },
        { "charStartPastEnd", text.Find('a', 50), -1 },
        { "charNegativeStart", text.Find('a', -4), 0 },
        { "textFirst", text.Find("/c"), 3 },
        { "textFromStart", text.Find("gif", 6), 6 },
        { "textMissingAfterStart", text.Find("a/", 1), -1 },
        { "emptyTextAtStart", text.Find("", 4), 4 },
        { "emptyTextAtEnd", text.Find("", text.GetLength()), text.GetLength() },
        { "textStartPastEnd", text.Find("", 50), -1 },
        { "reverse", text.ReverseFind('/'), 3 },
        { "reverseMissing", text.ReverseFind('x'), -1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.found, row.expected);
    }
}

TEST(CString, partsAreClampedToTheText)
{
    CString text("abcdef");
    // Counts are cut to what is there and negative ones give an empty text. For Mid(-2, 3) the
    // start is raised to 0 while the count stays 3, so the result is "abc" and not "a".
    struct Row {
        const char* name;
        CString part;
        const char* expected;
    } rows[] = {
        { "left", text.Left(2), "ab" },
        { "leftTooMany", text.Left(99), "abcdef" },
        { "leftNegative", text.Left(-1), "" },
        { "midToEnd", text.Mid(4), "ef" },
        { "midPastEnd", text.Mid(9), "" },
        { "midCount", text.Mid(1, 3), "bcd" },
        { "midCountTooMany", text.Mid(4, 10), "ef" },
        { "midNegativeFirst", text.Mid(-2, 3), "abc" },
        { "midNegativeCount", text.Mid(1, -3), "" },
        { "right", text.Right(2), "ef" },
        { "rightTooMany", text.Right(99), "abcdef" },
        { "rightNegative", text.Right(-1), "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.part, row.expected);
    }
}

TEST(CString, caseChangesLeaveUtf8Intact)
{
    // The literal is split because a hex escape takes in every hex digit that follows, and the 'e'
    // would be one.
    CString text("Stra\xC3\x9F"
                 "e \xC3\xA9t\xC3\xA9 .GIF");
    // Works on a copy so that the lower-case check below starts from the same mixed text. The two
    // bytes of each accented letter must come out unchanged.
    EXPECT_EQ(CString(text).MakeUpper(),
        "STRA\xC3\x9F"
        "E \xC3\xA9T\xC3\xA9 .GIF");
    EXPECT_EQ(CString(text).MakeLower(),
        "stra\xC3\x9F"
        "e \xC3\xA9t\xC3\xA9 .gif");
}

TEST(CString, trimming)
{
    // Trimming stops at the first character that does not belong, so inner spaces stay. A set is
    // matched character by character in any order: "a\/\" loses all three slashes on its right.
    struct Row {
        const char* name;
        CString trimmed;
        const char* expected;
    } rows[] = {
        { "both", CString(" \t a b \r\n").Trim(), "a b" },
        { "left", CString("  a ").TrimLeft(), "a " },
        { "right", CString(" a \n").TrimRight(), " a" },
        { "onlyWhiteSpace", CString(" \t\n").Trim(), "" },
        { "leftChar", CString("xxaxx").TrimLeft('x'), "axx" },
        { "rightChar", CString("xxaxx").TrimRight('x'), "xxa" },
        { "leftSet", CString("/\\a/").TrimLeft("/\\"), "a/" },
        { "rightSet", CString("a\\/\\").TrimRight("/\\"), "a" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.trimmed, row.expected);
    }
}

TEST(CString, replaceCountsAndNeverRescansWhatItInserted)
{
    // Searching goes on behind the inserted text: "aaa" with "a" turned into "aa" gives three
    // replacements and six letters, where a rescan would never end. Matches do not overlap, so
    // "aa" is found once in "aaa" and the last 'a' stays. An empty needle changes nothing and
    // counts 0.
    struct Row {
        const char* name;
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
        int count;
    } rows[] = {
        { "every", "a\\b\\c", "\\", "/", "a/b/c", 2 },
        { "longer", "aaa", "a", "aa", "aaaaaa", 3 },
        { "nonOverlapping", "aaa", "aa", "b", "ba", 1 },
        { "removes", "a--b", "--", "", "ab", 1 },
        { "nothingFound", "abc", "x", "y", "abc", 0 },
        { "emptyNeedle", "abc", "", "y", "abc", 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString text(row.text);
        EXPECT_EQ(text.Replace(row.from, row.to), row.count);
        EXPECT_EQ(text, row.expected);
    }
    CString path("C:\\a\\b");
    EXPECT_EQ(path.Replace('\\', '/'), 2);
    EXPECT_EQ(path, "C:/a/b");
}

TEST(CString, formatGivesTheWholeResultAtAnyLength)
{
    // Lengths around the size up to which a result is formatted in one pass.
    for (int length : { 0, 1, 254, 255, 256, 257, 4095, 4096, 100000 }) {
        SCOPED_TRACE(length);
        std::string word(static_cast<std::size_t>(length), 'w');
        CString text;
        // The brackets make the result two longer than the word, so 254 letters give 256
        // characters.
        text.Format("[%s]", word.c_str());
        EXPECT_EQ(text.str(), "[" + word + "]");
        text.AppendFormat("%s|%d", word.c_str(), length);
        EXPECT_EQ(text.str(), "[" + word + "]" + word + "|" + std::to_string(length));
    }
}

TEST(CString, formatBuildsTransferFileNames)
{
    CString folder("/run/user/1000/lumora/QEL/");
    CString name;
    // The minus sign of the second number is all that separates it from the first.
    name.Format("%d%d%s", 3, -32768, ".tmp");
    EXPECT_EQ(name, "3-32768.tmp");
    CString path;
    // Format takes variable arguments, where %s needs a plain pointer, hence the casts.
    path.Format("%s%s", static_cast<LPCSTR>(folder), static_cast<LPCSTR>(name));
    EXPECT_EQ(path, "/run/user/1000/lumora/QEL/3-32768.tmp");
}

TEST(CString, formatMayReadItsOwnText)
{
    CString text(std::string(300, 'a'));
    // The argument points into the text being replaced, so the result must be complete before the
    // old characters are overwritten or freed.
    text.Format("<%s>", static_cast<LPCSTR>(text));
    EXPECT_EQ(text.str(), "<" + std::string(300, 'a') + ">");

    CString doubled(std::string(3000, 'b'));
    // Growing from 3000 to 6000 bytes may move the buffer while the argument still points to the
    // old place.
    doubled.AppendFormat("%s", static_cast<LPCSTR>(doubled));
    EXPECT_EQ(doubled.str(), std::string(6000, 'b'));
}

TEST(CString, bufferTakesWhatACFunctionWrote)
{
    CString text("old");
    char* buffer = text.GetBuffer(MAX_PATH);
    std::strcpy(buffer, "/tmp/lumora/QEL/");
    // Without a length the text ends at the first zero byte, here after 16 characters.
    text.ReleaseBuffer();
    EXPECT_EQ(text, "/tmp/lumora/QEL/");
    EXPECT_EQ(text.GetLength(), 16);

    std::memcpy(text.GetBuffer(4), "ab\0d", 4);
    // The given length keeps the zero byte inside; looking for the end would have stopped at 2.
    text.ReleaseBuffer(4);
    EXPECT_EQ(text.GetLength(), 4);
    EXPECT_EQ(text.GetAt(3), 'd');

    CString kept("keep me");
    // Asking for less room than the seven characters in use must not shorten the text.
    kept.GetBuffer(2);
    kept.ReleaseBuffer();
    EXPECT_EQ(kept, "keep me");

    CString grown("ab");
    grown.GetBuffer(10);
    // -1 means the same as no length: the text ends at its zero byte, not at the ten bytes asked
    // for.
    grown.ReleaseBuffer(-1);
    EXPECT_EQ(grown, "ab");
    grown.GetBuffer(10);
    grown.ReleaseBuffer(1);
    EXPECT_EQ(grown, "a");
}

} // namespace
