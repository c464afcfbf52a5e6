#pragma once

// Deterministic picture bytes for the store's tests and their helper program.

#include <cstdint>
#include <random>
#include <string>

namespace store::testing {

// `length` bytes that differ for every seed.
inline std::string pictureBytes(std::size_t length, std::uint32_t seed)
{
    std::mt19937 random(seed * 2654435761u + 17);
    std::string bytes(length, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// The picture the helper program stores for `seed`: now and then a small one that is
// stored as it is, mostly large ones whose store takes a while.
inline std::string writerPicture(std::uint32_t seed)
{
    const std::size_t length = seed % 4 == 0 ? 200 : 20000 + (seed * 7919u) % 300000;
    return pictureBytes(length, seed);
}

} // namespace store::testing
