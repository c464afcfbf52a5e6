/*
 * Checks by table that five format codes yield their extension and true, and that four others
 * yield tmp and false.
 */
#include "viewer/imageview/FormatExtension.h"

#include <gtest/gtest.h>

TEST(FormatExtension, givesTheExtensionOfEachFormatCodeAndTmpForTheRest)
{
    struct Case {
        LONG format;
        const char* text;
        bool known;
    };
    const Case cases[] = {
        { 1, "JPG", true },
        { 2, "PNG", true },
        { 3, "TIF", true },
        { 6, "BMP", true },
        { 11, "GIF", true },
        { 10, "tmp", false },
        { 0, "tmp", false },
        { 4, "tmp", false },
        { -1, "tmp", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Starts non-empty so that a call which leaves the string untouched fails the comparison
        // below.
        CString text("left over");
        EXPECT_EQ(FormatExtension(c.format, text), c.known);
        EXPECT_EQ(text, c.text);
    }
}
