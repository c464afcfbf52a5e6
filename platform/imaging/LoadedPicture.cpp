/*
 * Holds a picture first as file bytes plus header and, once pixels are needed, as a decoded image
 * that replaces the bytes. open reads and checks without decoding; draw, save and copyToClipboard
 * go through pixels, which decodes on first use, while resize may decode with a size hint. New
 * pixels enter through replaceImage, which also drops the cached opaque copy. A failed decode is
 * remembered and returned again.
 */
#include "platform/imaging/LoadedPicture.h"

#include "platform/gdi/PictureClipboard.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora::imaging {

namespace {

// Takes the code by value, so callers can pass errno before building the message can change it.
Error systemError(int code, const std::filesystem::path& path)
{
    return Error { code, path.string() + ": " + std::strerror(code) };
}

// Closes the descriptor on every way out of readWholeFile.
struct FileDescriptor {
    int fd;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Only regular files: a FIFO or a device could block or never end.
Result<std::vector<std::uint8_t>> readWholeFile(
    const std::filesystem::path& path, std::uint64_t maxBytes)
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before the type check below could
    // refuse it.
    FileDescriptor file { ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) };
    if (file.fd < 0)
        return systemError(errno, path);
    // Asks the open descriptor, not the path, so the checks hold for the very file that is read
    // even if the name is replaced meanwhile.
    struct stat info { };
    if (::fstat(file.fd, &info) != 0)
        return systemError(errno, path);
    if (S_ISDIR(info.st_mode))
        return systemError(EISDIR, path);
    if (!S_ISREG(info.st_mode))
        return Error { ENOTSUP, path.string() + ": not a regular file" };
    // Checked before allocating. A file of exactly maxBytes is accepted.
    if (std::uint64_t(info.st_size) > maxBytes)
        return Error { EFBIG, path.string() + ": file larger than the imaging limit" };
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(std::size_t(info.st_size));
    } catch (const std::bad_alloc&) {
        return systemError(ENOMEM, path);
    }
    std::size_t done = 0;
    // read may return less than asked, so it continues from `done`. Bytes appended after fstat are
    // not read.
    while (done < bytes.size()) {
        ssize_t got = ::read(file.fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return systemError(errno, path);
        if (got == 0)
            break; // the file shrank while we read: keep what is there
        done += std::size_t(got);
    }
    // Cuts off the zero-filled tail left when the file shrank.
    bytes.resize(done);
    return bytes;
}

bool hasTransparency(const Image& image)
{
    return std::any_of(image.pixels.begin(), image.pixels.end(),
        [](std::uint32_t p) { return (p >> 24) != 0xFF; });
}

// Blends a pixel with straight alpha over white and makes it opaque; adding 127 rounds to nearest.
// For 0x80FF0000 alpha is 128: red stays 255, green and blue become (0 + 255 × 127 + 127) / 255 =
// 127, giving 0xFFFF7F7F.
std::uint32_t onWhite(std::uint32_t pixel)
{
    std::uint32_t alpha = pixel >> 24;
    auto blend = [alpha](std::uint32_t channel) {
        return (channel * alpha + 255 * (255 - alpha) + 127) / 255;
    };
    return 0xFF000000u | (blend((pixel >> 16) & 0xFF) << 16) | (blend((pixel >> 8) & 0xFF) << 8)
        | blend(pixel & 0xFF);
}

// An empty rectangle is not inside. The sums use 64 bits because x = 2147483647 with width 1 would
// overflow 32 bits and could pass.
bool inside(const PixelRect& rect, int width, int height)
{
    return rect.width > 0 && rect.height > 0 && rect.x >= 0 && rect.y >= 0
        && std::int64_t(rect.x) + rect.width <= width
        && std::int64_t(rect.y) + rect.height <= height;
}

} // namespace

Result<LoadedPicture> LoadedPicture::open(
    const std::filesystem::path& path, const ImagingLimits& limits)
{
    auto bytes = readWholeFile(path, limits.maxFileBytes);
    if (!bytes)
        return bytes.error();
    auto header = readHeader(std::span<const std::uint8_t>(*bytes));
    if (!header)
        return Error { header.error().code, path.string() + ": " + header.error().message };
    // Uses the size the header claims, so an oversized picture is refused before memory is spent
    // on pixels. At the default limit 10000 × 10000 just passes.
    if (std::uint64_t(header->width) * std::uint64_t(header->height) > limits.maxPixels)
        return Error { EFBIG, path.string() + ": picture larger than the imaging limit" };
    return LoadedPicture(std::move(*bytes), *header, limits);
}

LoadedPicture::LoadedPicture(
    std::vector<std::uint8_t> bytes, ImageHeader header, ImagingLimits limits)
    : m_bytes(std::move(bytes))
    , m_header(header)
    , m_limits(limits)
{ }

int LoadedPicture::width() const
{
    return m_image ? m_image->width : m_header.width;
}
int LoadedPicture::height() const
{
    return m_image ? m_image->height : m_header.height;
}

// The pointer leads into m_image and is good only until replaceImage runs, so use it at once and
// do not store it.
Result<Image*> LoadedPicture::pixels()
{
    if (m_image)
        return &*m_image;
    auto image = decodeBytes(std::nullopt);
    if (!image)
        return image.error();
    replaceImage(std::move(*image));
    return &*m_image;
}

// Call only while m_image is empty, because replaceImage discards the bytes this needs. Any
// decoding error, whatever its code, is kept for the life of the object; opening the file again
// starts afresh.
Result<Image> LoadedPicture::decodeBytes(std::optional<SizeHint> hint)
{
    if (m_decodeError)
        return *m_decodeError;
    auto image
        = decode(std::span<const std::uint8_t>(m_bytes), DecodeLimits { m_limits.maxPixels }, hint);
    if (!image)
        m_decodeError = image.error();
    return image;
}

void LoadedPicture::replaceImage(Image image)
{
    m_image = std::move(image);
    // The cache belongs to the old pixels; kept, it would be drawn with the new image's
    // dimensions. With the bytes gone as well, later resizes start from the current pixels, so
    // shrinking and enlarging again does not bring detail back.
    m_opaquePixels.reset();
    // Decoded pixels make the file's bytes useless; let them go.
    std::vector<std::uint8_t>().swap(m_bytes);
}

Status LoadedPicture::resize(int width, int height)
{
    if (width < 1 || height < 1)
        return Error { EINVAL, "a picture needs a width and a height of at least 1" };
    if (std::uint64_t(width) * std::uint64_t(height) > m_limits.maxPixels)
        return Error { EFBIG, "the new size is larger than the imaging limit" };
    // A first decode made for this size (possibly scaled down by the decoder) is kept
    // only once the resampling worked, so a failure changes nothing.
    std::optional<Image> fresh;
    if (!m_image) {
        // The hint lets the decoder aim near the target; the result may still differ in size, so
        // it is compared below.
        auto image = decodeBytes(SizeHint { width, height });
        if (!image)
            return image.error();
        fresh = std::move(*image);
    }
    const Image& current = fresh ? *fresh : *m_image;
    if (current.width == width && current.height == height) {
        // `current` refers to what is moved away here, so it must not be used afterwards.
        if (fresh)
            replaceImage(std::move(*fresh));
        return success();
    }
    // Qualified because the member function of the same name would hide the free one.
    auto resized = imaging::resize(current, width, height, m_limits.maxPixels);
    if (!resized)
        return resized.error();
    replaceImage(std::move(*resized));
    return success();
}

namespace {

// A picture saved in its own format may be deeper than we write its format (16-bit
// channels, CMYK); it is written at the deepest depth the format takes instead of not at
// all. The depths a user can choose (up to 24) are never changed.
int writableDepth(ImageFormat format, int bitsPerPixel)
{
    if (bitsPerPixel <= 24 || canEncode(format, bitsPerPixel))
        return bitsPerPixel;
    // A depth of 48 becomes 32 if the format takes it, else 24. If neither fits, 48 is returned
    // and save reports ENOTSUP.
    for (int candidate : { 32, 24 }) {
        if (canEncode(format, candidate))
            return candidate;
    }
    return bitsPerPixel;
}

} // namespace

Status LoadedPicture::save(
    const std::filesystem::path& path, ImageFormat format, int requestedDepth)
{
    const int bitsPerPixel = writableDepth(format, requestedDepth);
    // Asked before pixels(), so an impossible request costs no decoding.
    if (!canEncode(format, bitsPerPixel))
        return Error { ENOTSUP,
            "this format cannot be written at " + std::to_string(bitsPerPixel)
                + " bits per pixel" };
    auto image = pixels();
    if (!image)
        return image.error();
    return encode(**image, path, format, bitsPerPixel);
}

// Needs m_image to be set. Opaque pictures are returned directly without a copy; others are
// blended once and cached until replaceImage. The image keeps its alpha, which save and
// copyToClipboard still use.
const std::vector<std::uint32_t>& LoadedPicture::drawablePixels()
{
    if (m_opaquePixels)
        return *m_opaquePixels;
    if (!hasTransparency(*m_image))
        return m_image->pixels;
    std::vector<std::uint32_t> opaque(m_image->pixels.size());
    std::transform(m_image->pixels.begin(), m_image->pixels.end(), opaque.begin(), onWhite);
    m_opaquePixels = std::move(opaque);
    return *m_opaquePixels;
}

Status LoadedPicture::draw(HDC hdc, PixelRect source, PixelRect destination, DWORD rop)
{
    if (destination.width == 0 || destination.height == 0)
        return success();
    auto image = pixels();
    if (!image)
        return image.error();
    // Measured against the decoded image, whose buffer StretchDIBits is about to read.
    if (!inside(source, (*image)->width, (*image)->height))
        return Error { EINVAL, "the source rectangle is not inside the picture" };
    const std::vector<std::uint32_t>* drawn = nullptr;
    try {
        drawn = &drawablePixels();
    } catch (const std::bad_alloc&) {
        return Error { ENOMEM, "no memory to draw the picture" };
    }
    // Our pixels in memory are B, G, R, A: exactly a top-down 32-bit bitmap's rows.
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = (*image)->width;
    // A negative height marks the rows as running from top to bottom; a positive one would draw
    // the picture upside down.
    info.bmiHeader.biHeight = -(*image)->height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    int rows = StretchDIBits(hdc, destination.x, destination.y, destination.width,
        destination.height, source.x, source.y, source.width, source.height, drawn->data(), &info,
        DIB_RGB_COLORS, rop);
    if (rows == 0)
        return Error { EINVAL, "the device context did not take the drawing" };
    return success();
}

Status LoadedPicture::copyToClipboard()
{
    auto image = pixels();
    if (!image)
        return image.error();
    gdi::ClipboardPicture picture;
    picture.width = (*image)->width;
    picture.height = (*image)->height;
    try {
        // The original pixels with their alpha, not the version blended on white for drawing.
        picture.pixels = (*image)->pixels;
    } catch (const std::bad_alloc&) {
        return Error { ENOMEM, "no memory to copy the picture" };
    }
    // The resolution still comes from the file's header, so resizing does not change it.
    picture.xDpi = m_header.xDpi;
    picture.yDpi = m_header.yDpi;
    return gdi::putPictureOnClipboard(picture);
}

} // namespace lumora::imaging
