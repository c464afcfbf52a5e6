/*
 * Checks raster operations against the plain bitwise formula for fifteen named codes, and the
 * queries that tell which inputs a code reads.
 */
#include "platform/gdi/RasterOperation.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

using namespace lumora::gdi;

namespace {

// Pattern, source and destination differ in every combination of bits across the three
// low bytes, so a wrong truth-table bit shows in the result.
constexpr std::uint32_t P = 0x00F0F0F0;
// Bit k of each byte of P, S and D spells out table index k, so every result byte equals the
// operation's truth table: S & ~D gives 0x44, the table of SRCERASE.
constexpr std::uint32_t S = 0x00CCCCCC;
constexpr std::uint32_t D = 0x00AAAAAA;

} // namespace

TEST(RasterOperation, everyNamedOperationMatchesItsFormula)
{
    struct Case {
        const char* name;
        DWORD rop;
        std::uint32_t expected;
    };
    // The list reaches both routes: SRCCOPY has a direct formula, while SRCERASE and PATPAINT go
    // through the general evaluation.
    const Case cases[] = {
        { "SRCCOPY", SRCCOPY, S },
        { "SRCPAINT", SRCPAINT, S | D },
        { "SRCAND", SRCAND, S & D },
        { "SRCINVERT", SRCINVERT, S ^ D },
        { "SRCERASE", SRCERASE, S & ~D },
        { "NOTSRCCOPY", NOTSRCCOPY, ~S },
        { "NOTSRCERASE", NOTSRCERASE, ~(S | D) },
        { "MERGECOPY", MERGECOPY, P & S },
        { "MERGEPAINT", MERGEPAINT, ~S | D },
        { "PATCOPY", PATCOPY, P },
        { "PATPAINT", PATPAINT, P | ~S | D },
        { "PATINVERT", PATINVERT, P ^ D },
        { "DSTINVERT", DSTINVERT, ~D },
        { "BLACKNESS", BLACKNESS, 0 },
        { "WHITENESS", WHITENESS, ~0u },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Formulas with ~ also set the top byte, which the operation clears, so the expected value
        // is masked too.
        EXPECT_EQ(applyRasterOperation(c.rop, P, S, D), c.expected & 0x00FFFFFFu);
    }
}

TEST(RasterOperation, tellsWhichInputsAnOperationReads)
{
    EXPECT_TRUE(ropUsesSource(SRCCOPY));
    EXPECT_FALSE(ropUsesDestination(SRCCOPY));
    EXPECT_FALSE(ropUsesSource(DSTINVERT));
    EXPECT_TRUE(ropUsesDestination(DSTINVERT));
    EXPECT_TRUE(ropUsesPattern(PATINVERT));
    EXPECT_FALSE(ropUsesPattern(SRCINVERT));
    // BLACKNESS has an all-zero table, so flipping an input never changes the result.
    EXPECT_FALSE(
        ropUsesSource(BLACKNESS) || ropUsesDestination(BLACKNESS) || ropUsesPattern(BLACKNESS));
}
