/*
 * Converts a picture's head between its file form and its stored form, driven by one table of
 * quarter placements that both directions share. Store reads from the original place and writes to
 * the stored one, and Read swaps the two.
 */
#include "viewer/store/ScrambleHead.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::size_t QuarterLength = ScrambledHeadLength / 4;

struct Placement {
    int original; // which quarter of the file the stored quarter holds
    bool reversed;
};

// Stored quarter k holds original quarter storedQuarters[k].original.
constexpr std::array<Placement, 4> storedQuarters = { {
    { 2, true },
    { 0, false },
    { 3, true },
    { 1, false },
} };

void copyQuarter(const BYTE* from, BYTE* to, bool reversed)
{
    if (reversed)
        std::reverse_copy(from, from + QuarterLength, to);
    else
        std::copy(from, from + QuarterLength, to);
}

} // namespace

void ScrambleHead(BYTE* head, ScrambleMode mode)
{
    // The quarters are written back over head, so they must come from a copy; otherwise a later
    // quarter would read bytes already replaced.
    BYTE source[ScrambledHeadLength];
    std::memcpy(source, head, sizeof source);
    for (BYTE& byte : source)
        byte = static_cast<BYTE>(~byte);
    for (std::size_t stored = 0; stored < storedQuarters.size(); ++stored) {
        const Placement& placement = storedQuarters[stored];
        // For stored quarter 0, Store puts the complement of file byte 74 at position 0, and Read
        // takes position 0 back to 74.
        BYTE* storedQuarter = head + stored * QuarterLength;
        BYTE* originalQuarter = head + placement.original * QuarterLength;
        if (mode == ScrambleMode::Store)
            copyQuarter(
                source + placement.original * QuarterLength, storedQuarter, placement.reversed);
        else
            copyQuarter(source + stored * QuarterLength, originalQuarter, placement.reversed);
    }
}
