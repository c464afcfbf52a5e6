#pragma once

// The limits the imaging component puts on what a file may cost, read from the registry
// of the current user under HKEY_CURRENT_USER\Software\Lumora\Imaging:
//   MaxPixels     (REG_DWORD or REG_QWORD)  largest width × height decoded
//   MaxFileBytes  (REG_DWORD or REG_QWORD)  largest file read into memory
// A value that is missing, 0 or of another type leaves the default. The component reads
// them once per engine, so a change applies to engines made afterwards.

#include <cstdint>

namespace lumora::imaging {

struct ImagingLimits {
    static constexpr std::uint64_t kDefaultMaxPixels = 100'000'000;
    static constexpr std::uint64_t kDefaultMaxFileBytes = std::uint64_t(512) << 20;

    std::uint64_t maxPixels = kDefaultMaxPixels;
    std::uint64_t maxFileBytes = kDefaultMaxFileBytes;
};

// The registry key and value names, for lumora-img's help and for tests.
inline constexpr const char* kImagingSettingsKey = "Software\\Lumora\\Imaging";
inline constexpr const char* kMaxPixelsValue = "MaxPixels";
inline constexpr const char* kMaxFileBytesValue = "MaxFileBytes";

ImagingLimits readImagingLimits();

} // namespace lumora::imaging
