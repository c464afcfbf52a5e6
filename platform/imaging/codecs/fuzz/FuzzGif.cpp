// libFuzzer entry for the GIF reader.

#include "platform/imaging/codecs/GifCodec.h"
#include "platform/imaging/codecs/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return lumora::imaging::fuzzing::runDecoder(lumora::imaging::decodeGif, data, size);
}
