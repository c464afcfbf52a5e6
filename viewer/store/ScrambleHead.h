#pragma once

// The stored form of a picture's first 100 bytes. A picture file longer than 250 bytes is
// kept in the database with its head scrambled, so that the table does not hand out
// ready-made picture files; files of 250 bytes or less are kept as they are.
//
// Both modes complement each of the 100 bytes and move whole 25-byte quarters:
//
//     stored quarter   holds original quarter
//     0 (bytes  0-24)  2, in reverse byte order
//     1 (bytes 25-49)  0
//     2 (bytes 50-74)  3, in reverse byte order
//     3 (bytes 75-99)  1
//
// Read undoes Store exactly. Every database file ever written depends on this table:
// it must never change. Bytes from position 100 on are never touched, and equal files
// give equal stored bytes (the search for repeated pictures compares stored bytes).

#include "platform/kernel/WinTypes.h"

#include <cstddef>

enum class ScrambleMode { Store, Read };

// The length of the scrambled head, and the largest file that is stored unchanged.
constexpr std::size_t ScrambledHeadLength = 100;
constexpr std::size_t LargestUnscrambledFile = 250;

// Scrambles (Store) or restores (Read) the 100 bytes at `head` in place.
void ScrambleHead(BYTE* head, ScrambleMode mode);
