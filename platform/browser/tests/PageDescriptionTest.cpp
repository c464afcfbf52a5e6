/*
 * Checks the parser of page descriptions from both sides. A table of faulty texts must each be
 * rejected with a message that names the problem, and one long text that uses many statements at
 * once must come out with the expected fields. A last case covers a page that has no top document
 * on purpose.
 */
#include "platform/browser/PageDescription.h"

#include <gtest/gtest.h>

using lumora::browser::ElementDescription;
using lumora::browser::parsePageDescription;

namespace {

struct BadDescription {
    const char* name;
    const char* text;
    const char* expectedMessage; // a part of the error message
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadDescription. With it, a failing case shows the row's name.
void PrintTo(const BadDescription& row, std::ostream* out)
{
    *out << row.name;
}

class RejectsDescription : public ::testing::TestWithParam<BadDescription> { };

} // namespace

TEST_P(RejectsDescription, withTheLineAndReason)
{
    auto page = parsePageDescription(GetParam().text);
    ASSERT_FALSE(page.ok());
    EXPECT_NE(page.error().message.find(GetParam().expectedMessage), std::string::npos)
        << page.error().message;
}

INSTANTIATE_TEST_SUITE_P(PageDescription, RejectsDescription,
    ::testing::Values(BadDescription { "empty", "", "no document line" },
        BadDescription { "unknownStatement", "document url=a\nimgg src=b\n",
            "line 2: unknown statement 'imgg'" },
        BadDescription { "contentBeforeDocument", "img src=a\ndocument url=b\n", "line 1:" },
        BadDescription {
            "twoDocuments", "document url=a\ndocument url=b\n", "line 2: a page has one document" },
        BadDescription { "documentWithoutAddress", "document\n", "needs url=" },
        BadDescription { "contentWithoutDocument", "document none\nimg src=a\n", "line 2:" },
        BadDescription { "unclosedFrame", "document url=a\nframe url=b {\n", "not closed" },
        BadDescription { "strayBrace", "document url=a\n}\n", "line 2: } without an open frame" },
        BadDescription {
            "sizeNotANumber", "document url=a\nimg src=b width=12px\n", "width is a whole number" },
        BadDescription { "readyOutOfRange", "ready 5\ndocument url=a\n", "0 to 4" },
        BadDescription { "pictureWithoutAddress", "document url=a\nimg width=3\n", "needs src=" },
        BadDescription { "unknownEscape", "document url=\"a\\q\"\n", "unknown escape" },
        BadDescription {
            "shortUnicodeEscape", "document url=\"a\\u12\"\n", "four hexadecimal digits" },
        BadDescription { "openQuote", "document url=\"abc\n", "not closed" },
        BadDescription { "unknownSitePart", "site door=none\ndocument url=a\n", "no part 'door'" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageDescription, readsNestedFramesElementsAndEscapes)
{
    // The raw string passes the backslash escapes to the parser untouched; in an ordinary literal
    // the compiler would try to translate them itself. The indentation, the blank first line and
    // the comments are part of the test too.
    auto page = parsePageDescription(R"(
        # a comment line
        ready 3
        site input-site=none
        document url=http://a.test/ frames=refused
        img src="http://a.test/x y.png" width=-2 height=?   # trailing comment
        element div
        opaque
        hole
        error
        frame url=http://a.test/f.html ready=2 {
            frame cross-origin url="http://b.test/\u00E9\uD800" images=refused
        }
        frame
    )");
    ASSERT_TRUE(page.ok()) << page.error().message;
    EXPECT_EQ(page->readyState, 3);
    EXPECT_FALSE(page->site.hasInputObjectSite);
    EXPECT_TRUE(page->site.hasWindow);
    ASSERT_TRUE(page->top);
    const auto& top = *page->top;
    EXPECT_TRUE(top.framesRefused);
    // Pictures, other elements, opaque objects, holes and errors all take a place in `images`, in
    // the order written. The frames are listed separately, and they are kept even though the
    // document says frames=refused.
    ASSERT_EQ(top.images.size(), 5u);
    EXPECT_EQ(top.images[0].address, std::u16string(u"http://a.test/x y.png"));
    EXPECT_EQ(top.images[0].width, -2);
    // The question mark leaves the height unset, which is different from a height of 0.
    EXPECT_FALSE(top.images[0].height);
    EXPECT_EQ(top.images[1].kind, ElementDescription::Kind::OtherElement);
    EXPECT_EQ(top.images[1].tagName, u"DIV");
    EXPECT_EQ(top.images[2].kind, ElementDescription::Kind::NonElement);
    EXPECT_EQ(top.images[3].kind, ElementDescription::Kind::Missing);
    EXPECT_EQ(top.images[4].kind, ElementDescription::Kind::Failing);
    ASSERT_EQ(top.frames.size(), 2u);
    EXPECT_EQ(top.frames[0].readyState, 2);
    ASSERT_EQ(top.frames[0].frames.size(), 1u);
    const auto& inner = top.frames[0].frames[0];
    EXPECT_TRUE(inner.crossOrigin);
    EXPECT_TRUE(inner.imagesRefused);
    EXPECT_EQ(inner.address, (std::u16string { u"http://b.test/\u00E9" } + char16_t(0xD800)));
    // A frame written without an address gets this one, whereas a document without an address is
    // an error.
    EXPECT_EQ(top.frames[1].address, u"about:blank");
}

TEST(PageDescription, documentNoneMeansNoTopDocument)
{
    // Leaving out the top document has to be said explicitly: this text parses, while the empty
    // text in the table above is rejected.
    auto page = parsePageDescription("document none\n");
    ASSERT_TRUE(page.ok());
    EXPECT_FALSE(page->top);
}
