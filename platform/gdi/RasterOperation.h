#pragma once

// Raster operations on 24-bit colours: how a drawn pixel combines with the pattern (the
// brush colour) and the pixel already in the target.
//
// A raster operation's truth table is the low byte of its high word: bit
// (pattern << 2 | source << 1 | destination) gives the result for each combination of
// input bits. Evaluating that table bit-parallel covers every operation, the named ones
// and the rest alike; the common ones take a short path.

#include "platform/kernel/WinTypes.h"

#include <cstdint>

namespace lumora::gdi {

// Colours are 0x00RRGGBB (any fixed channel order works: the operation is per bit).
std::uint32_t applyRasterOperation(
    DWORD rop, std::uint32_t pattern, std::uint32_t source, std::uint32_t destination);

// Whether the operation reads the source, the destination or the pattern at all.
bool ropUsesSource(DWORD rop);
bool ropUsesDestination(DWORD rop);
bool ropUsesPattern(DWORD rop);

} // namespace lumora::gdi
