/*
 * Takes one memory block through allocation, growth to a megabyte, shrinking and release, checking
 * its bytes on the way.
 */
#include "platform/afx/core/GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GlobalMemory, resizeKeepsTheBytesAndZeroesTheGrowth)
{
    HGLOBAL block = GlobalAlloc(GHND, 4);
    ASSERT_NE(block, nullptr);
    std::memcpy(GlobalLock(block), "pict", 4);
    // FALSE is the good result here: the last lock is gone.
    EXPECT_FALSE(GlobalUnlock(block));

    ASSERT_EQ(GlobalReAlloc(block, 1 << 20, GMEM_ZEROINIT), block);
    EXPECT_EQ(GlobalSize(block), SIZE_T(1) << 20);
    auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
    EXPECT_EQ(std::memcmp(bytes, "pict", 4), 0);
    EXPECT_EQ(bytes[4], 0);
    // The last byte shows that zeroing reaches the end.
    EXPECT_EQ(bytes[(1 << 20) - 1], 0);
    GlobalUnlock(block);

    ASSERT_EQ(GlobalReAlloc(block, 2, 0), block);
    EXPECT_EQ(std::memcmp(GlobalLock(block), "pi", 2), 0);
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

} // namespace
