#pragma once

// The TIFF entry (libtiff) of the codec table (see CodecSupport.h); reached only through the
// facade in ImageCodecs.h, which sniffs, checks the depth and reports errors.

#include "platform/imaging/codecs/CodecSupport.h"

namespace lumora::imaging {

bool sniffTiff(Bytes bytes);
Result<ImageHeader> readTiffHeader(Bytes bytes);
// Reads only the parts of the file that hold the directories.
Result<ImageHeader> readTiffHeaderFromFile(int fd, std::uint64_t size);
Result<Image> decodeTiff(
    Bytes bytes, const DecodeLimits& limits, const std::optional<SizeHint>& hint);
Result<ByteVector> encodeTiff(const Image& image, int bitsPerPixel);

} // namespace lumora::imaging
