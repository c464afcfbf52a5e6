/*
 * Reads the two limits from the current user's registry, each falling back to its default on its
 * own, so callers get usable limits without handling errors.
 */
#include "platform/imaging/ImagingSettings.h"

#include "platform/registry/Registry.h"

#include <cstring>

namespace lumora::imaging {

namespace {

// Data longer than 8 bytes makes the query fail and gives the fallback.
std::uint64_t readNumber(HKEY key, const char* name, std::uint64_t fallback)
{
    BYTE data[8] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof(data);
    if (RegQueryValueEx(key, name, nullptr, &type, data, &size) != ERROR_SUCCESS)
        return fallback;
    std::uint64_t value = 0;
    if (type == REG_DWORD && size == 4) {
        // Copied at its own width: four bytes put straight into the 64-bit value would land in the
        // wrong half on a big-endian machine.
        std::uint32_t small = 0;
        std::memcpy(&small, data, 4);
        value = small;
    } else if (type == REG_QWORD && size == 8) {
        std::memcpy(&value, data, 8);
    }
    // Zero covers both a stored 0 and a type or size not accepted above.
    return value != 0 ? value : fallback;
}

} // namespace

ImagingLimits readImagingLimits()
{
    ImagingLimits limits;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kImagingSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return limits;
    limits.maxPixels = readNumber(key, kMaxPixelsValue, limits.maxPixels);
    limits.maxFileBytes = readNumber(key, kMaxFileBytesValue, limits.maxFileBytes);
    RegCloseKey(key);
    return limits;
}

} // namespace lumora::imaging
