#pragma once

// What the format codecs share and nothing else includes: error values, a bounds-checked
// reader over file bytes, pixel packing, and the {sniff, header, decode, encode} entry
// each codec offers to the facade in ImageCodecs.cpp.
//
// Every read through ByteReader is checked against the end of the bytes: a short read
// sets the reader's failure flag and yields zeros, so parsing code reads straight on and
// tests `ok()` at the points where a decision depends on what it read.

#include "platform/imaging/codecs/ImageCodecs.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace lumora::imaging {

using Bytes = std::span<const std::uint8_t>;
using ByteVector = std::vector<std::uint8_t>;

inline Error corruptError(const std::string& what)
{
    return Error { EINVAL, what };
}
inline Error unsupportedError(const std::string& what)
{
    return Error { ENOTSUP, what };
}
inline Error tooLargeError(const std::string& what)
{
    return Error { EFBIG, what };
}

// A header that ran out of bytes. The facade reads the rest of the file and asks again
// when it gave the codec only the first part of a file.
inline constexpr int kNeedMoreBytes = ENODATA;
inline Error truncatedError(const std::string& what)
{
    return Error { kNeedMoreBytes, what };
}

// Refuses sizes that are not positive or whose product passes the limit, without
// overflowing on the way.
Status checkPictureSize(std::int64_t width, std::int64_t height, const DecodeLimits& limits);

// Packs straight-alpha channels into the 0xAARRGGBB form.
constexpr std::uint32_t packPixel(
    std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}
constexpr std::uint8_t alphaOf(std::uint32_t p)
{
    return std::uint8_t(p >> 24);
}
constexpr std::uint8_t redOf(std::uint32_t p)
{
    return std::uint8_t(p >> 16);
}
constexpr std::uint8_t greenOf(std::uint32_t p)
{
    return std::uint8_t(p >> 8);
}
constexpr std::uint8_t blueOf(std::uint32_t p)
{
    return std::uint8_t(p);
}

class ByteReader {
public:
    explicit ByteReader(Bytes bytes, std::size_t offset = 0)
        : m_bytes(bytes)
        , m_offset(offset)
    {
        if (offset > bytes.size())
            m_failed = true;
    }

    bool ok() const { return !m_failed; }
    std::size_t offset() const { return m_offset; }
    std::size_t remaining() const { return m_failed ? 0 : m_bytes.size() - m_offset; }

    void seek(std::size_t offset)
    {
        if (offset > m_bytes.size())
            m_failed = true;
        else
            m_offset = offset;
    }
    void skip(std::size_t count)
    {
        if (count > remaining())
            m_failed = true;
        else
            m_offset += count;
    }
    // The next `count` bytes, or an empty span (and failure) when fewer remain.
    Bytes take(std::size_t count)
    {
        if (count > remaining()) {
            m_failed = true;
            return {};
        }
        Bytes result = m_bytes.subspan(m_offset, count);
        m_offset += count;
        return result;
    }

    std::uint8_t u8() { return std::uint8_t(read(1, false)); }
    std::uint16_t u16le() { return std::uint16_t(read(2, false)); }
    std::uint32_t u32le() { return std::uint32_t(read(4, false)); }
    std::int32_t i32le() { return std::int32_t(u32le()); }
    std::uint16_t u16be() { return std::uint16_t(read(2, true)); }
    std::uint32_t u32be() { return std::uint32_t(read(4, true)); }

private:
    std::uint64_t read(int size, bool bigEndian)
    {
        if (std::size_t(size) > remaining()) {
            m_failed = true;
            return 0;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i) {
            std::uint64_t byte = m_bytes[m_offset + i];
            value |= bigEndian ? byte << (8 * (size - 1 - i)) : byte << (8 * i);
        }
        m_offset += size;
        return value;
    }

    Bytes m_bytes;
    std::size_t m_offset = 0;
    bool m_failed = false;
};

// Appends little- and big-endian numbers to a growing file image.
class ByteWriter {
public:
    void u8(std::uint32_t v) { m_bytes.push_back(std::uint8_t(v)); }
    void u16le(std::uint32_t v)
    {
        u8(v);
        u8(v >> 8);
    }
    void u32le(std::uint32_t v)
    {
        u16le(v);
        u16le(v >> 16);
    }
    void bytes(Bytes data) { m_bytes.insert(m_bytes.end(), data.begin(), data.end()); }
    void zeros(std::size_t count) { m_bytes.resize(m_bytes.size() + count, 0); }
    std::size_t size() const { return m_bytes.size(); }
    ByteVector& data() { return m_bytes; }
    void reserve(std::size_t count) { m_bytes.reserve(count); }
    void patchU32le(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + i] = std::uint8_t(v >> (8 * i));
    }

private:
    ByteVector m_bytes;
};

// Dots per inch from dots per metre (BMP, PNG) and from a TIFF/EXIF style rational in a
// unit (2 inch, 3 centimetre); 0 when the file's numbers give no usable resolution.
int dpiFromDotsPerMetre(std::uint32_t dotsPerMetre);
int dpiFromResolution(double value, int unit);
std::uint32_t dotsPerMetreFromDpi(int dpi);

// One codec's entry in the facade's table. `encodeDepths` lists what encode() accepts.
struct CodecEntry {
    ImageFormat format;
    const char* name;
    bool (*sniff)(Bytes bytes);
    // `complete`: the bytes are the whole file (else a prefix that may run out).
    Result<ImageHeader> (*readHeader)(Bytes bytes, bool complete);
    // For formats whose headers may sit anywhere in a file; null for the others.
    Result<ImageHeader> (*readHeaderFromFile)(int fd, std::uint64_t size);
    Result<Image> (*decode)(
        Bytes bytes, const DecodeLimits& limits, const std::optional<SizeHint>& hint);
    Result<ByteVector> (*encode)(const Image& image, int bitsPerPixel);
    std::span<const int> encodeDepths;
};

} // namespace lumora::imaging
