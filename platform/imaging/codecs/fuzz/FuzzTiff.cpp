// libFuzzer entry for the TIFF reader.

#include "platform/imaging/codecs/TiffCodec.h"
#include "platform/imaging/codecs/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return lumora::imaging::fuzzing::runDecoder(lumora::imaging::decodeTiff, data, size);
}
