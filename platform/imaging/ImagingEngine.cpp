/*
 * Turns interface calls into work on one optional LoadedPicture and its results back into
 * HRESULTs. LoadFile fills m_picture; the calls that measure, draw, copy, save or resize answer
 * E_UNEXPECTED while it is empty. Incoming paths pass through pathOf, and errno-style failures
 * leave through hresultFromError. ReadFileInfo works from its own path and neither needs nor
 * changes m_picture.
 */
#include "platform/imaging/ImagingEngine.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace lumora::imaging {

namespace {

// Win32 codes that HRESULT_FROM_WIN32 wraps below: 13 becomes 0x8007000D and 223 becomes
// 0x800700DF.
constexpr DWORD kErrorInvalidData = 13;
constexpr DWORD kErrorFileTooLarge = 223;

// Two codes, 6 and 10, both mean BMP. IMG_FORMAT_NONE and unknown codes give nullopt, which
// SaveFile reports as E_INVALIDARG.
std::optional<ImageFormat> formatOfCode(LONG code)
{
    switch (code) {
    case IMG_FORMAT_JPG:
        return ImageFormat::Jpeg;
    case IMG_FORMAT_PNG:
        return ImageFormat::Png;
    case IMG_FORMAT_TIF:
        return ImageFormat::Tiff;
    case IMG_FORMAT_BMP:
    case IMG_FORMAT_BMP_PLAIN:
        return ImageFormat::Bmp;
    case IMG_FORMAT_GIF:
        return ImageFormat::Gif;
    default:
        return std::nullopt;
    }
}

// Callers turn nullopt into E_INVALIDARG, so an unusable name never reaches the file system.
std::optional<std::filesystem::path> pathOf(BSTR text)
{
    std::string utf8 = com::bstrToUtf8(text);
    // A zero inside would end the name early at the system call: another file.
    if (utf8.empty() || utf8.find('\0') != std::string::npos)
        return std::nullopt;
    return std::filesystem::path(utf8);
}

// Reading a header from a FIFO or a device could block or never end.
HRESULT checkRegularFile(const std::filesystem::path& path)
{
    struct stat info { };
    // stat follows symbolic links, so a link to a regular file passes and a dangling one gives
    // ENOENT. The message stays empty because hresultFromError reads the code alone.
    if (::stat(path.c_str(), &info) != 0)
        return hresultFromError(Error { errno, {} });
    // The same answer that EISDIR gets in hresultFromError, so a directory looks alike to
    // ReadFileInfo and LoadFile.
    if (S_ISDIR(info.st_mode))
        return E_ACCESSDENIED;
    if (!S_ISREG(info.st_mode))
        return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    return S_OK;
}

} // namespace

// The message is dropped; callers see the code only. EINVAL also stands for bad arguments found by
// LoadedPicture, so Resize to a width of 0 returns 0x8007000D, not E_INVALIDARG. Codes without a
// case, such as EIO, end as E_FAIL.
HRESULT hresultFromError(const Error& error)
{
    switch (error.code) {
    case ENOENT:
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case ENOTDIR:
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EISDIR:
        return E_ACCESSDENIED;
    case ENOMEM:
        return E_OUTOFMEMORY;
    case EFBIG:
        return HRESULT_FROM_WIN32(kErrorFileTooLarge);
    case ENOTSUP:
        return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    case EINVAL:
        return HRESULT_FROM_WIN32(kErrorInvalidData);
    case ENOSPC:
        return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    default:
        return E_FAIL;
    }
}

// Cannot fail, since readImagingLimits falls back to defaults. LoadFile passes m_limits along when
// it opens a picture, so these must be in place first.
HRESULT ImagingEngine::finalConstruct()
{
    m_limits = readImagingLimits();
    return S_OK;
}

void* ImagingEngine::interfaceFor(REFIID iid)
{
    return imagingInterfaceOf(this, iid);
}

// Checks the pointer, clears it, then checks for a picture, so a refused GetInfo leaves null
// rather than an old pointer. On success the caller owns one reference and must release it.
template <class Interface>
HRESULT ImagingEngine::handOut(Interface* self, Interface** out, bool needsPicture)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (needsPicture && !m_picture)
        return E_UNEXPECTED;
    self->AddRef();
    *out = self;
    return S_OK;
}

HRESULT ImagingEngine::GetSuppressDraw(SHORT* suppress)
{
    // The answer is 0 with or without a picture, so callers go on to draw.
    if (!suppress)
        return E_POINTER;
    *suppress = 0;
    return S_OK;
}

HRESULT ImagingEngine::GetResizer(IImgResize** resizer)
{
    // The explicit template argument converts `this` to the right base; deduction would find
    // ImagingEngine from one argument and IImgResize from the other and fail. No picture is needed
    // yet, because Resize checks for itself.
    return handOut<IImgResize>(this, resizer, false);
}

HRESULT ImagingEngine::GetOutput(IImgOutput** output)
{
    return handOut<IImgOutput>(this, output, false);
}

HRESULT ImagingEngine::GetInfo(IImgInfo** info)
{
    return handOut<IImgInfo>(this, info, true);
}

HRESULT ImagingEngine::GetLoader(IImgLoad** loader)
{
    return handOut<IImgLoad>(this, loader, false);
}

HRESULT ImagingEngine::GetDrawer(IImgDraw** drawer)
{
    return handOut<IImgDraw>(this, drawer, true);
}

HRESULT ImagingEngine::GetFileInfo(IImgFileInfo** fileInfo)
{
    return handOut<IImgFileInfo>(this, fileInfo, false);
}

HRESULT ImagingEngine::LoadFile(BSTR path, LONG option, BSTR undoLabel)
{
    (void)option;
    (void)undoLabel;
    // Dropped before anything can fail, so even an invalid path leaves no current picture. It also
    // frees the old pixels before the new file is read. Interfaces handed out earlier remain
    // usable, as they belong to the engine and not to the picture.
    m_picture.reset();
    auto file = pathOf(path);
    if (!file)
        return E_INVALIDARG;
    auto picture = LoadedPicture::open(*file, m_limits);
    if (!picture)
        return hresultFromError(picture.error());
    m_picture.emplace(std::move(*picture));
    return S_OK;
}

// Leaves `*out` untouched on failure, unlike handOut. The value arrives already computed, so each
// caller must guard its own access to m_picture.
HRESULT ImagingEngine::pictureNumber(LONG* out, int value)
{
    if (!out)
        return E_POINTER;
    if (!m_picture)
        return E_UNEXPECTED;
    *out = value;
    return S_OK;
}

HRESULT ImagingEngine::GetXResolution(LONG* dpi)
{
    // The argument is evaluated before pictureNumber can check, so the 0 only avoids reading an
    // empty optional; it is never stored.
    return pictureNumber(dpi, m_picture ? m_picture->xDpi() : 0);
}

HRESULT ImagingEngine::GetYResolution(LONG* dpi)
{
    return pictureNumber(dpi, m_picture ? m_picture->yDpi() : 0);
}

HRESULT ImagingEngine::GetWidth(LONG* width)
{
    // Comes from the file's header until pixels are decoded, and follows Resize afterwards.
    return pictureNumber(width, m_picture ? m_picture->width() : 0);
}

HRESULT ImagingEngine::GetHeight(LONG* height)
{
    return pictureNumber(height, m_picture ? m_picture->height() : 0);
}

HRESULT ImagingEngine::StretchDraw(HDC hdc, IImgInfo** info, LONG sourceX, LONG sourceY,
    LONG sourceWidth, LONG sourceHeight, LONG destX, LONG destY, LONG destWidth, LONG destHeight,
    DWORD rop, LONG reserved)
{
    (void)reserved;
    if (!info)
        return E_POINTER;
    if (!m_picture)
        return E_UNEXPECTED;
    // A destination of zero width or height succeeds before any decoding, which is why ok() counts
    // below as well as decoded().
    auto drawn = m_picture->draw(hdc, { sourceX, sourceY, sourceWidth, sourceHeight },
        { destX, destY, destWidth, destHeight }, rop);
    // The information interface goes back whenever the picture itself is sound, even if
    // this device context refused the drawing; a picture that cannot be decoded gets
    // none, so its holder stops trying to draw it.
    if (m_picture->decoded() || drawn.ok()) {
        // The conversion selects the IImgInfo base. Whatever `*info` held is overwritten without a
        // Release, so the caller must have let go of it.
        IImgInfo* fresh = this;
        fresh->AddRef();
        *info = fresh;
    }
    return drawn.ok() ? S_OK : hresultFromError(drawn.error());
}

HRESULT ImagingEngine::CopyToClipboard()
{
    if (!m_picture)
        return E_UNEXPECTED;
    auto copied = m_picture->copyToClipboard();
    return copied.ok() ? S_OK : hresultFromError(copied.error());
}

HRESULT ImagingEngine::SaveFile(BSTR path, LONG format, LONG bitsPerPixel, SHORT flag)
{
    (void)flag;
    if (!m_picture)
        return E_UNEXPECTED;
    auto file = pathOf(path);
    auto kind = formatOfCode(format);
    // Both arguments are checked before the picture is touched, so a bad format code costs no
    // decoding and writes no file.
    if (!file || !kind)
        return E_INVALIDARG;
    auto saved = m_picture->save(*file, *kind, bitsPerPixel);
    return saved.ok() ? S_OK : hresultFromError(saved.error());
}

HRESULT ImagingEngine::Resize(LONG width, LONG height, LONG mode, BSTR undoLabel)
{
    (void)mode;
    (void)undoLabel;
    if (!m_picture)
        return E_UNEXPECTED;
    // With the default limit, 20000 × 10000 is 200,000,000 pixels, above 100,000,000, and fails
    // before any decoding.
    auto resized = m_picture->resize(width, height);
    return resized.ok() ? S_OK : hresultFromError(resized.error());
}

HRESULT ImagingEngine::ReadFileInfo(BSTR path, LONG* width, LONG* height, LONG* bitsPerPixel,
    LONG* pageCount, LONG reserved, LONG* format)
{
    (void)reserved;
    // All outputs are checked before the first is written. Past the zeroing below, each failure
    // leaves zeros.
    if (!width || !height || !bitsPerPixel || !pageCount || !format)
        return E_POINTER;
    *width = *height = *bitsPerPixel = *pageCount = *format = 0;
    auto file = pathOf(path);
    if (!file)
        return E_INVALIDARG;
    // Must come before readHeader, which would otherwise open a FIFO or device by name.
    if (HRESULT hr = checkRegularFile(*file); FAILED(hr))
        return hr;
    auto header = readHeader(*file);
    if (!header)
        return hresultFromError(header.error());
    *width = header->width;
    *height = header->height;
    *bitsPerPixel = header->bitsPerPixel;
    *pageCount = header->pageCount;
    *format = LONG(header->format);
    return S_OK;
}

} // namespace lumora::imaging
