#pragma once

// The body every fuzz target shares: one reader on the fuzzer's bytes, with and without
// a size hint, then the cheap operations on whatever it decoded. Pictures are limited to
// 4 megapixels so that a fuzzer's memory limit measures our faults, not big pictures.

#include "platform/imaging/codecs/CodecSupport.h"

#include <cstddef>
#include <cstdint>

namespace lumora::imaging::fuzzing {

inline constexpr DecodeLimits kFuzzLimits { 4'000'000 };

using DecodeFunction
    = Result<Image> (*)(Bytes, const DecodeLimits&, const std::optional<SizeHint>&);

inline void checkImage(const Result<Image>& image)
{
    if (!image)
        return;
    if (image->pixels.size() != std::size_t(image->width) * image->height)
        __builtin_trap();
    (void)resize(*image, 7, 5);
}

inline int runDecoder(DecodeFunction decodeFunction, const std::uint8_t* data, std::size_t size)
{
    const Bytes bytes(data, size);
    checkImage(decodeFunction(bytes, kFuzzLimits, std::nullopt));
    checkImage(decodeFunction(bytes, kFuzzLimits, SizeHint { 80, 60 }));
    return 0;
}

} // namespace lumora::imaging::fuzzing
