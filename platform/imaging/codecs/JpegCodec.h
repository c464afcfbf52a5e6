#pragma once

// The JPEG entry (libjpeg-turbo) of the codec table (see CodecSupport.h); reached only through the
// facade in ImageCodecs.h, which sniffs, checks the depth and reports errors.

#include "platform/imaging/codecs/CodecSupport.h"

namespace lumora::imaging {

bool sniffJpeg(Bytes bytes);
Result<ImageHeader> readJpegHeader(Bytes bytes);
Result<Image> decodeJpeg(
    Bytes bytes, const DecodeLimits& limits, const std::optional<SizeHint>& hint);
Result<ByteVector> encodeJpeg(const Image& image, int bitsPerPixel);

} // namespace lumora::imaging
