#pragma once

// The PNG entry (libpng) of the codec table (see CodecSupport.h); reached only through the
// facade in ImageCodecs.h, which sniffs, checks the depth and reports errors.

#include "platform/imaging/codecs/CodecSupport.h"

namespace lumora::imaging {

bool sniffPng(Bytes bytes);
Result<ImageHeader> readPngHeader(Bytes bytes);
Result<Image> decodePng(
    Bytes bytes, const DecodeLimits& limits, const std::optional<SizeHint>& hint);
Result<ByteVector> encodePng(const Image& image, int bitsPerPixel);

} // namespace lumora::imaging
