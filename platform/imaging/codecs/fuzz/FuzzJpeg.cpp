// libFuzzer entry for the JPEG reader.

#include "platform/imaging/codecs/JpegCodec.h"
#include "platform/imaging/codecs/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return lumora::imaging::fuzzing::runDecoder(lumora::imaging::decodeJpeg, data, size);
}
