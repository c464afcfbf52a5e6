/*
 * Checks that ScrambleHead permutes and complements the head of a buffer in place, that Store and
 * Read undo each other, and that bytes past ScrambledHeadLength stay as they were. The helper
 * scrambled() takes its Head by value, so a test can nest calls and still compare with the
 * untouched original.
 */
#include "viewer/store/ScrambleHead.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <random>

namespace {

using Head = std::array<BYTE, ScrambledHeadLength>;

// Byte i holds i, so the complement of a stored byte tells which position it came from.
Head counting()
{
    Head head {};
    std::iota(head.begin(), head.end(), BYTE { 0 });
    return head;
}

Head scrambled(Head head, ScrambleMode mode)
{
    ScrambleHead(head.data(), mode);
    return head;
}

// Database files written by every earlier build hold heads in this form, so the
// permutation is pinned byte for byte.
TEST(StoreScrambleHead, storesTheFixedPermutationOfComplementedQuarters)
{
    const Head stored = scrambled(counting(), ScrambleMode::Store);
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        // For i = 0 this is ~74, or 0xB5: the last byte of quarter 2 comes first.
        EXPECT_EQ(stored[i], BYTE(~(74 - i))); // quarter 2, reversed
        EXPECT_EQ(stored[25 + i], BYTE(~i)); // quarter 0
        EXPECT_EQ(stored[50 + i], BYTE(~(99 - i))); // quarter 3, reversed
        EXPECT_EQ(stored[75 + i], BYTE(~(25 + i))); // quarter 1
    }
}

TEST(StoreScrambleHead, readUndoesStoreForAnyBytes)
{
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        Head head;
        for (BYTE& byte : head)
            byte = static_cast<BYTE>(random());
        EXPECT_EQ(scrambled(scrambled(head, ScrambleMode::Store), ScrambleMode::Read), head);
        EXPECT_EQ(scrambled(scrambled(head, ScrambleMode::Read), ScrambleMode::Store), head);
    }
}

TEST(StoreScrambleHead, changesOnlyTheFirstHundredBytes)
{
    std::array<BYTE, 140> block {};
    // With all bytes equal the permutation cannot show, only the complement: 0x5A turns into 0xA5.
    block.fill(0x5A);
    ScrambleHead(block.data(), ScrambleMode::Store);
    for (std::size_t i = ScrambledHeadLength; i < block.size(); ++i)
        EXPECT_EQ(block[i], 0x5A) << i;
    for (std::size_t i = 0; i < ScrambledHeadLength; ++i)
        EXPECT_EQ(block[i], BYTE(~0x5A)) << i;
}

} // namespace
