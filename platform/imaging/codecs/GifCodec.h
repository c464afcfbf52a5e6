#pragma once

// The GIF entry (giflib) of the codec table (see CodecSupport.h); reached only through the
// facade in ImageCodecs.h, which sniffs, checks the depth and reports errors.

#include "platform/imaging/codecs/CodecSupport.h"

namespace lumora::imaging {

bool sniffGif(Bytes bytes);
// `complete`: the bytes are the whole file, so running out means the file was cut short.
Result<ImageHeader> readGifHeader(Bytes bytes, bool complete);
Result<Image> decodeGif(
    Bytes bytes, const DecodeLimits& limits, const std::optional<SizeHint>& hint);
Result<ByteVector> encodeGif(const Image& image, int bitsPerPixel);

} // namespace lumora::imaging
