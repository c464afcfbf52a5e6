#pragma once

// The resolution an EXIF block gives a JPEG file: the XResolution, YResolution and
// ResolutionUnit tags of its first directory.

#include "platform/imaging/codecs/CodecSupport.h"

#include <optional>

namespace lumora::imaging {

struct Resolution {
    int xDpi = 0;
    int yDpi = 0;
};

// `tiff` starts at the TIFF header inside the block (after "Exif\0\0"). Nothing when the
// block is malformed or holds no usable resolution.
std::optional<Resolution> readExifResolution(Bytes tiff);

} // namespace lumora::imaging
