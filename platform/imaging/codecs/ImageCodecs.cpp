/*
 * Connects the public reading and writing calls to the codecs through one table. Reading picks the
 * entry by the content's first bytes, writing by the format code. A header is read from a short
 * prefix of the file where possible, while decoding a file loads it whole; a codec's request for
 * more bytes is answered with a larger read or, once there are none left, turned into a
 * corrupt-file error. Encoded files are built in memory and then moved into place. The size and
 * resolution helpers are shared with the codecs.
 */
#include "platform/imaging/codecs/ImageCodecs.h"

#include "platform/imaging/codecs/BmpCodec.h"
#include "platform/imaging/codecs/CodecSupport.h"
#include "platform/imaging/codecs/GifCodec.h"
#include "platform/imaging/codecs/JpegCodec.h"
#include "platform/imaging/codecs/PngCodec.h"
#include "platform/imaging/codecs/TiffCodec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora::imaging {

namespace {

// These lists are what canEncode() searches, and encode() refuses other depths before it calls a
// codec. A depth may be added only together with support in that codec's encoder.
constexpr int kBmpDepths[] = { 1, 4, 8, 16, 24, 32 };
constexpr int kPngDepths[] = { 1, 2, 4, 8, 24, 32 };
constexpr int kTiffDepths[] = { 1, 4, 8, 24, 32 };
constexpr int kGifDepths[] = { 1, 2, 3, 4, 5, 6, 7, 8 };
constexpr int kJpegDepths[] = { 8, 24 };

// Adapts a header reader that takes no `complete` flag to the signature the table needs. The flag
// is dropped, so such a reader has to report running out of bytes in the same way either way.
template <Result<ImageHeader> (*read)(Bytes)> Result<ImageHeader> readAnyPart(Bytes bytes, bool)
{
    return read(bytes);
}

// A null readHeaderFromFile means the header is read from bytes in memory; TIFF supplies one and
// so reads through the descriptor.
const std::array<CodecEntry, 5> kCodecs = { {
    { ImageFormat::Bmp, "BMP", sniffBmp, readAnyPart<readBmpHeader>, nullptr, decodeBmp, encodeBmp,
        kBmpDepths },
    { ImageFormat::Png, "PNG", sniffPng, readAnyPart<readPngHeader>, nullptr, decodePng, encodePng,
        kPngDepths },
    { ImageFormat::Jpeg, "JPEG", sniffJpeg, readAnyPart<readJpegHeader>, nullptr, decodeJpeg,
        encodeJpeg, kJpegDepths },
    { ImageFormat::Gif, "GIF", sniffGif, readGifHeader, nullptr, decodeGif, encodeGif, kGifDepths },
    { ImageFormat::Tiff, "TIFF", sniffTiff, readAnyPart<readTiffHeader>, readTiffHeaderFromFile,
        decodeTiff, encodeTiff, kTiffDepths },
} };

// The first entry whose sniffer matches wins, so the table order would matter if two sniffers
// accepted the same bytes.
const CodecEntry* codecForBytes(Bytes bytes)
{
    for (const CodecEntry& codec : kCodecs) {
        if (codec.sniff(bytes))
            return &codec;
    }
    return nullptr;
}

// Gives null for Unknown and for any other value without an entry.
const CodecEntry* codecForFormat(ImageFormat format)
{
    for (const CodecEntry& codec : kCodecs) {
        if (codec.format == format)
            return &codec;
    }
    return nullptr;
}

Error notAPicture()
{
    return unsupportedError("not a picture in a known format");
}

// Takes the code as an argument so that callers can save errno before a cleanup call changes it.
Error errnoError(int code, const std::filesystem::path& path, const char* what)
{
    return Error { code, std::string(what) + " " + path.string() + ": " + std::strerror(code) };
}

// Owns a file descriptor for the span of one call.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    { }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Two copies would close the same descriptor twice, possibly hitting a file opened in between.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    // Leaves -1 behind, so the destructor does nothing and the caller has to close the descriptor.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// On success the caller owns the returned descriptor. Only regular files pass, since `size` bounds
// the later reads and has no such meaning for pipes or devices.
Result<int> openForReading(const std::filesystem::path& path, std::uint64_t& size)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errnoError(errno, path, "cannot open");
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int code = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return errnoError(code, path, "not a regular file:");
    }
    size = std::uint64_t(info.st_size);
    return fd;
}

// Reads up to `limit` bytes from the start; a file that shrinks meanwhile just gives less.
Status readPrefix(int fd, std::uint64_t limit, ByteVector& out, const std::filesystem::path& path)
{
    // Allocates the full limit up front, so callers cap it first.
    out.resize(limit);
    std::size_t filled = 0;
    while (filled < out.size()) {
        // Reads at explicit offsets and leaves the file position alone, so a second call on the
        // same descriptor starts again from the beginning without a seek.
        ssize_t got = ::pread(fd, out.data() + filled, out.size() - filled, off_t(filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errnoError(errno, path, "cannot read");
        if (got == 0)
            break;
        filled += std::size_t(got);
    }
    out.resize(filled);
    return success();
}

// Pictures larger than this are not read into memory whole; no format we decode needs a
// file this large for a picture within the default pixel limit.
constexpr std::uint64_t kMaxFileBytes = 2ull << 30;
// How much readHeader() loads before it knows the format.
constexpr std::uint64_t kHeaderPrefixBytes = 64 * 1024;

Result<ByteVector> readWholeFile(const std::filesystem::path& path)
{
    std::uint64_t size = 0;
    Result<int> fd = openForReading(path, size);
    if (!fd)
        return fd.error();
    FileDescriptor owner(*fd);
    // Checked before the buffer is allocated from the file's size.
    if (size > kMaxFileBytes)
        return tooLargeError("file too large: " + path.string());
    ByteVector bytes;
    if (Status read = readPrefix(owner.get(), size, bytes, path); !read)
        return read.error();
    return bytes;
}

Status writeWholeFile(const std::filesystem::path& path, const ByteVector& bytes)
{
    // A sibling temporary name and a rename, so that a failed write never leaves a
    // half-written picture under the caller's name.
    std::string temporary = path.string() + ".lumora-XXXXXX";
    // Replaces the X characters in place, so `temporary` holds the real name from here on. The
    // file is created readable and writable by its owner alone, which is why its mode is set again
    // after writing.
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return errnoError(errno, path, "cannot create");
    FileDescriptor owner(fd);
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        // A write that makes no progress counts as an I/O error; otherwise the loop could spin
        // without end.
        if (put <= 0) {
            int code = put < 0 ? errno : EIO;
            ::unlink(temporary.c_str());
            return errnoError(code, path, "cannot write");
        }
        written += std::size_t(put);
    }
    ::fchmod(
        fd, 0666 & ~[] {
            mode_t mask = ::umask(0);
            ::umask(mask);
            return mask;
        }());
    // The file is closed before the rename because closing can still report a failed write, and
    // then the old file must stay. Releasing the descriptor keeps the owner from closing it again.
    if (::close(owner.release()) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved before unlink(), which may overwrite errno.
        int code = errno;
        ::unlink(temporary.c_str());
        return errnoError(code, path, "cannot write");
    }
    return success();
}

} // namespace

// Takes 64-bit values so that codecs can pass sizes from a file before narrowing them. A codec
// calls this before it allocates pixels.
Status checkPictureSize(std::int64_t width, std::int64_t height, const DecodeLimits& limits)
{
    if (width <= 0 || height <= 0)
        return corruptError("picture size " + std::to_string(width) + " x " + std::to_string(height)
            + " is not a size");
    // Dividing the limit avoids an overflowing product. With a limit of 100,000,000 and height
    // 30,000 the quotient is 3333, so width 3333 passes and 3334 is refused. The height is known
    // to be positive here, so the division is valid.
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max()
        || std::uint64_t(width) > limits.maxPixels / std::uint64_t(height))
        return tooLargeError("picture of " + std::to_string(width) + " x " + std::to_string(height)
            + " pixels is beyond the limit of " + std::to_string(limits.maxPixels) + " pixels");
    return success();
}

// 0 stands for no usable resolution. 2835 dots per metre give 72.009, rounded to 72; values below
// 20 also round to 0.
int dpiFromDotsPerMetre(std::uint32_t dotsPerMetre)
{
    if (dotsPerMetre == 0 || dotsPerMetre > 10'000'000)
        return 0;
    return int(std::lround(dotsPerMetre * 0.0254));
}

int dpiFromResolution(double value, int unit)
{
    // Written as a negation so that NaN is refused too.
    if (!(value > 0) || value > 1e6)
        return 0;
    // Unit 3 is dots per centimetre: 118.11 becomes 299.9994 and rounds to 300. Other units are
    // taken as dots per inch, so callers must reject unknown ones themselves.
    double dpi = unit == 3 ? value * 2.54 : value;
    // At least 1, so that a tiny positive resolution such as 0.3 is not mistaken for the 0 that
    // means none.
    return std::max(1, int(std::lround(dpi)));
}

// Rounding keeps the round trip stable: 96 dpi give 3779.5, stored as 3780, which
// dpiFromDotsPerMetre() turns back into 96.
std::uint32_t dotsPerMetreFromDpi(int dpi)
{
    return dpi > 0 ? std::uint32_t(std::lround(dpi / 0.0254)) : 0;
}

ImageFormat sniffFormat(Bytes bytes)
{
    const CodecEntry* codec = codecForBytes(bytes);
    return codec ? codec->format : ImageFormat::Unknown;
}

Result<ImageHeader> readHeader(Bytes bytes)
{
    const CodecEntry* codec = codecForBytes(bytes);
    if (!codec)
        return notAPicture();
    // The caller's bytes are all there is, so a codec that still asks for more has met a file that
    // was cut short.
    Result<ImageHeader> header = codec->readHeader(bytes, true);
    if (!header && header.error().code == kNeedMoreBytes)
        return corruptError(header.error().message);
    return header;
}

Result<ImageHeader> readHeader(const std::filesystem::path& path)
{
    std::uint64_t size = 0;
    Result<int> fd = openForReading(path, size);
    if (!fd)
        return fd.error();
    FileDescriptor owner(*fd);

    // Most headers sit in the first bytes; a GIF's frames or a TIFF's pages may need the
    // whole file, which is read only when the prefix ran out.
    ByteVector bytes;
    // Covers the whole file when that is no larger than the prefix.
    if (Status read = readPrefix(owner.get(), std::min(size, kHeaderPrefixBytes), bytes, path);
        !read)
        return read.error();
    const CodecEntry* codec = codecForBytes(bytes);
    if (!codec)
        return notAPicture();
    // This reader gets the descriptor and the file size, and the prefix served only to recognise
    // the format.
    if (codec->readHeaderFromFile)
        return codec->readHeaderFromFile(owner.get(), size);
    // A file that shrank since its size was taken counts as incomplete here, and goes through the
    // second read below if the codec wants more.
    const bool complete = bytes.size() >= size;
    Result<ImageHeader> header = codec->readHeader(bytes, complete);
    if (header || header.error().code != kNeedMoreBytes)
        return header;
    if (complete)
        return corruptError(header.error().message);
    if (size > kMaxFileBytes)
        return tooLargeError("file too large: " + path.string());
    // Reads again from the start, replacing the prefix. The overload for bytes then picks the
    // codec afresh and treats the content as complete.
    if (Status read = readPrefix(owner.get(), size, bytes, path); !read)
        return read.error();
    return readHeader(Bytes(bytes));
}

Result<Image> decode(Bytes bytes, const DecodeLimits& limits, std::optional<SizeHint> hint)
{
    const CodecEntry* codec = codecForBytes(bytes);
    if (!codec)
        return notAPicture();
    Result<Image> image = codec->decode(bytes, limits, hint);
    // kNeedMoreBytes is an internal signal and must not reach callers, who expect errno values.
    if (!image && image.error().code == kNeedMoreBytes)
        return corruptError(image.error().message);
    return image;
}

Result<Image> decode(
    const std::filesystem::path& path, const DecodeLimits& limits, std::optional<SizeHint> hint)
{
    Result<ByteVector> bytes = readWholeFile(path);
    if (!bytes)
        return bytes.error();
    return decode(Bytes(*bytes), limits, hint);
}

bool canEncode(ImageFormat format, int bitsPerPixel)
{
    const CodecEntry* codec = codecForFormat(format);
    return codec
        && std::find(codec->encodeDepths.begin(), codec->encodeDepths.end(), bitsPerPixel)
        != codec->encodeDepths.end();
}

Result<ByteVector> encode(const Image& image, ImageFormat format, int bitsPerPixel)
{
    const CodecEntry* codec = codecForFormat(format);
    if (!codec)
        return unsupportedError(
            "format code " + std::to_string(int(format)) + " cannot be written");
    if (!canEncode(format, bitsPerPixel))
        return unsupportedError(std::string(codec->name) + " cannot be written at "
            + std::to_string(bitsPerPixel) + " bits per pixel");
    // The pixel count must match the dimensions, because pixels are addressed as y * width + x and
    // a shorter vector would be read past its end.
    if (image.empty() || image.pixels.size() != std::size_t(image.width) * image.height)
        return Error { EINVAL, "no picture to write" };
    return codec->encode(image, bitsPerPixel);
}

Status encode(
    const Image& image, const std::filesystem::path& path, ImageFormat format, int bitsPerPixel)
{
    // Encoding finishes in memory before the path is touched, so a picture that cannot be encoded
    // leaves an existing file as it was.
    Result<ByteVector> bytes = encode(image, format, bitsPerPixel);
    if (!bytes)
        return bytes.error();
    return writeWholeFile(path, *bytes);
}

} // namespace lumora::imaging
