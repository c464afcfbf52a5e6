#pragma once

// The BMP entry (our own reader and writer) of the codec table (see CodecSupport.h); reached only
// through the facade in ImageCodecs.h, which sniffs, checks the depth and reports errors.

#include "platform/imaging/codecs/CodecSupport.h"

namespace lumora::imaging {

bool sniffBmp(Bytes bytes);
Result<ImageHeader> readBmpHeader(Bytes bytes);
Result<Image> decodeBmp(
    Bytes bytes, const DecodeLimits& limits, const std::optional<SizeHint>& hint);
Result<ByteVector> encodeBmp(const Image& image, int bitsPerPixel);

} // namespace lumora::imaging
