// libFuzzer entry for readHeader: every format through the sniffing facade, from memory
// and, for a share of the inputs, from a file as the component reads it.

#include "platform/imaging/codecs/fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumora::imaging;
    using lumora::Result;
    const Bytes bytes(data, size);
    Result<ImageHeader> header = readHeader(bytes);
    (void)sniffFormat(bytes);
    // The file path reads a prefix first and the whole file only when needed; both must
    // agree with the reader in memory.
    if (size > 0 && data[size - 1] % 4 == 0) {
        static const std::string path = [] {
            const char* folder = std::getenv("TMPDIR");
            return std::string(folder ? folder : "/tmp") + "/lumora-fuzz-header-"
                + std::to_string(::getpid());
        }();
        if (FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fwrite(data, 1, size, file);
            std::fclose(file);
            Result<ImageHeader> fromFile = readHeader(path);
            if (bool(fromFile) != bool(header))
                __builtin_trap();
            if (fromFile
                && (fromFile->width != header->width || fromFile->pageCount != header->pageCount))
                __builtin_trap();
            std::remove(path.c_str());
        }
    }
    return 0;
}
