// libFuzzer entry for the PNG reader.

#include "platform/imaging/codecs/PngCodec.h"
#include "platform/imaging/codecs/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return lumora::imaging::fuzzing::runDecoder(lumora::imaging::decodePng, data, size);
}
