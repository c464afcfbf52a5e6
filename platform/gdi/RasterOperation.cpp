/*
 * Combines pattern, source and destination colours by the truth table held in a raster operation
 * code. Nine common tables have a direct formula and the others go through a general evaluation;
 * the ropUses queries inspect the same table.
 */
#include "platform/gdi/RasterOperation.h"

namespace lumora::gdi {

namespace {

constexpr std::uint32_t kColourBits = 0x00FFFFFFu;

std::uint32_t truthTable(DWORD rop)
{
    return (rop >> 16) & 0xFFu;
}

// ORs one term for each set table bit, each picking the bit positions whose inputs match that
// index. Table 0x44 sets indexes 2 and 6, which together give s & ~d.
std::uint32_t evaluate(std::uint32_t table, std::uint32_t p, std::uint32_t s, std::uint32_t d)
{
    std::uint32_t result = 0;
    for (int index = 0; index < 8; ++index) {
        if (!(table & (1u << index)))
            continue;
        std::uint32_t pp = (index & 4) ? p : ~p;
        std::uint32_t ss = (index & 2) ? s : ~s;
        std::uint32_t dd = (index & 1) ? d : ~d;
        result |= pp & ss & dd;
    }
    return result;
}

// An operation ignores an input when flipping that input never changes the table:
// the table's halves split on that input's bit are equal.
bool dependsOn(DWORD rop, int inputBit)
{
    // For 0xCC, flipping bit 2 pairs index 0 (clear) with index 2 (set), so the source matters;
    // flipping bit 1 or 4 pairs equal entries.
    std::uint32_t table = truthTable(rop);
    for (int index = 0; index < 8; ++index) {
        int flipped = index ^ inputBit;
        if (((table >> index) & 1u) != ((table >> flipped) & 1u))
            return true;
    }
    return false;
}

} // namespace

std::uint32_t applyRasterOperation(
    DWORD rop, std::uint32_t pattern, std::uint32_t source, std::uint32_t destination)
{
    std::uint32_t result;
    switch (truthTable(rop)) {
    case 0xCC:
        result = source;
        break;
    case 0x66:
        result = source ^ destination;
        break;
    case 0x55:
        result = ~destination;
        break;
    case 0x5A:
        result = pattern ^ destination;
        break;
    case 0x00:
        result = 0;
        break;
    case 0xFF:
        result = ~0u;
        break;
    case 0xF0:
        result = pattern;
        break;
    case 0x88:
        result = source & destination;
        break;
    case 0xEE:
        result = source | destination;
        break;
    default:
        result = evaluate(truthTable(rop), pattern, source, destination);
        break;
    }
    // Inverting operations also set the unused top byte, which must not reach the stored colour.
    return result & kColourBits;
}

bool ropUsesSource(DWORD rop)
{
    return dependsOn(rop, 2);
}
bool ropUsesDestination(DWORD rop)
{
    return dependsOn(rop, 1);
}
bool ropUsesPattern(DWORD rop)
{
    return dependsOn(rop, 4);
}

} // namespace lumora::gdi
