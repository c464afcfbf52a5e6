/*
 * Covers the parsing of a width-by-height text and the order in which a screen size is looked up:
 * a registered provider, then the LUMORA_SCREEN_SIZE variable, then 1920 by 1080. The lookup test
 * changes state outside itself, so each of its steps builds on the setting left by the one before.
 */
#include "platform/user/SystemMetrics.h"
#include "platform/user/Messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

using namespace lumora::user;

struct ScreenSizeRow {
    const char* name;
    const char* text;
    std::optional<SIZE> expected;
};

std::ostream& operator<<(std::ostream& out, const ScreenSizeRow& row)
{
    return out << row.name;
}

class ScreenSizeText : public ::testing::TestWithParam<ScreenSizeRow> { };

TEST_P(ScreenSizeText, parsesOnlyWholePositiveSizes)
{
    const ScreenSizeRow& row = GetParam();
    auto parsed = parseScreenSize(row.text);
    // This must be an ASSERT: the comparisons below dereference expected whenever parsed has a
    // value.
    ASSERT_EQ(parsed.has_value(), row.expected.has_value());
    if (parsed) {
        EXPECT_EQ(parsed->cx, row.expected->cx);
        EXPECT_EQ(parsed->cy, row.expected->cy);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ScreenSizeText,
    ::testing::Values(ScreenSizeRow { "plain", "1280x720", SIZE { 1280, 720 } },
        ScreenSizeRow { "null", nullptr, std::nullopt },
        ScreenSizeRow { "empty", "", std::nullopt },
        ScreenSizeRow { "noSeparator", "1280", std::nullopt },
        ScreenSizeRow { "zeroWidth", "0x720", std::nullopt },
        ScreenSizeRow { "negative", "-5x720", std::nullopt },
        ScreenSizeRow { "trailing", "1280x720px", std::nullopt },
        ScreenSizeRow { "spaces", " 1280x720", std::nullopt },
        ScreenSizeRow { "huge", "99999999999x1", std::nullopt },
        ScreenSizeRow { "capitalX", "1280X720", std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemMetrics, theProviderComesFirstThenTheSettingThenTheDefault)
{
    unsetenv("LUMORA_SCREEN_SIZE");
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    // The new size shows at once, so the variable is read again after an earlier query.
    setenv("LUMORA_SCREEN_SIZE", "800x600", 1);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    setenv("LUMORA_SCREEN_SIZE", "wide", 1);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920) << "a bad setting falls back to the default";
    setScreenSizeProvider([] { return std::optional<SIZE>(SIZE { 2560, 1440 }); });
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 2560);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1440);
    setScreenSizeProvider([] { return std::optional<SIZE>(); });
    // A valid setting shows that an empty answer leads to the variable, not straight to the
    // default.
    setenv("LUMORA_SCREEN_SIZE", "1024x768", 1);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024) << "a provider without an answer falls back";
    // An empty function takes the provider out again. The unsupported index below yields 0.
    setScreenSizeProvider({});
    EXPECT_EQ(GetSystemMetrics(42), 0);
}
