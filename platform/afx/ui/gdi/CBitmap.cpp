/*
 * Builds bitmap objects from raw bits, Qt images or resource ids, and reads their size and pixels
 * back. CreateCompatibleBitmap goes through CreateBitmap and LoadBitmap through CreateFromImage,
 * so both paths check the size limits, fill a new BitmapData with an RGB32 image and hand it to
 * adopt. The query methods look that data up again from m_hObject and return zero or an empty
 * result when no bitmap is found. Registered pictures and the loader share one table, guarded by
 * its mutex.
 */
#include "platform/afx/ui/gdi/CBitmap.h"

#include "platform/afx/ui/gdi/internal/GdiObjectData.h"
#include "platform/afx/ui/gdi/internal/HandleWrappers.h"

#include <map>
#include <mutex>

using namespace lumora::afxgdi;

namespace {

struct BitmapResources {
    std::mutex mutex;
    std::map<UINT, QImage> images;
    BitmapResourceLoader loader;
};

// Built on the first call, so pictures can be registered even from static initialisers of other
// source files.
BitmapResources& resources()
{
    static BitmapResources table;
    return table;
}

// Both limits are inclusive: 32768 by 4096 is exactly 2^27 pixels and passes, while 32768 by 4097
// fails.
bool sizeAllowed(int width, int height)
{
    return width > 0 && height > 0 && width <= CBitmap::kMaxSide && height <= CBitmap::kMaxSide
        && qint64(width) * height <= CBitmap::kMaxPixels;
}

// Rows of the bitmap record are padded to a 2-byte boundary.
int recordStride(int width, UINT bitsPerPixel)
{
    // Three pixels at 24 bits are 72 bits: (72 + 15) / 16 gives 5 words, so 10 bytes.
    return int(((qint64(width) * bitsPerPixel + 15) / 16) * 2);
}

// The image must already be 32-bit, and `bits` must hold height times stride bytes, as no length
// is passed to check.
void readBits(QImage& image, UINT bitsPerPixel, const BYTE* bits)
{
    const int stride = recordStride(image.width(), bitsPerPixel);
    for (int y = 0; y < image.height(); ++y) {
        const BYTE* row = bits + qint64(y) * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (bitsPerPixel == 1) {
                // The leftmost pixel is the high bit: x = 10 reads byte 1 shifted right by 5.
                bool set = (row[x / 8] >> (7 - x % 8)) & 1;
                out[x] = set ? 0xFFFFFFFFu : 0xFF000000u;
            } else {
                const BYTE* pixel = row + qint64(x) * (bitsPerPixel / 8);
                // At 32 bits the fourth byte is ignored; qRgb makes the pixel opaque.
                out[x] = qRgb(pixel[2], pixel[1], pixel[0]);
            }
        }
    }
}

} // namespace

BOOL CBitmap::CreateCompatibleBitmap(CDC* reference, int width, int height)
{
    (void)reference; // every context draws in 32-bit colour
    return CreateBitmap(width, height, 1, 32, nullptr);
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (!sizeAllowed(width, height) || planes != 1
        || (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32))
        return FALSE;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return FALSE;
    // QImage leaves new pixels uninitialised.
    image.fill(Qt::black);
    if (bits)
        readBits(image, bitsPerPixel, static_cast<const BYTE*>(bits));
    auto data = std::make_shared<BitmapData>();
    data->image = std::move(image);
    return adopt(std::move(data));
}

BOOL CBitmap::LoadBitmap(UINT resourceId)
{
    QImage image;
    BitmapResourceLoader loader;
    {
        std::lock_guard lock(resources().mutex);
        auto found = resources().images.find(resourceId);
        if (found != resources().images.end())
            image = found->second;
        loader = resources().loader;
    }
    // Runs after the lock is released, so a loader may itself register pictures without
    // deadlocking. Its result is not stored, so the next load asks again.
    if (image.isNull() && loader)
        image = loader(resourceId);
    return image.isNull() ? FALSE : CreateFromImage(image);
}

BOOL CBitmap::CreateFromImage(const QImage& image)
{
    if (image.isNull() || !sizeAllowed(image.width(), image.height()))
        return FALSE;
    auto data = std::make_shared<BitmapData>();
    // Transparent parts become black, as a bitmap has no transparency.
    data->image = image.convertToFormat(QImage::Format_RGB32);
    if (data->image.isNull())
        return FALSE;
    // An RGB32 source comes back from the conversion sharing its pixels with the caller's image;
    // detaching gives this bitmap its own.
    data->image.detach();
    return adopt(std::move(data));
}

int CBitmap::GetBitmap(BITMAP* info) const
{
    auto bitmap = findObjectAs<BitmapData>(m_hObject, GdiObjectKind::Bitmap);
    if (!bitmap || !info)
        return 0;
    *info = {};
    info->bmWidth = bitmap->image.width();
    info->bmHeight = bitmap->image.height();
    info->bmWidthBytes = int(bitmap->image.bytesPerLine());
    info->bmPlanes = 1;
    info->bmBitsPixel = 32;
    return int(sizeof(BITMAP));
}

CSize CBitmap::GetSize() const
{
    auto bitmap = findObjectAs<BitmapData>(m_hObject, GdiObjectKind::Bitmap);
    if (!bitmap)
        return { 0, 0 };
    return { bitmap->image.width(), bitmap->image.height() };
}

QImage CBitmap::image() const
{
    auto bitmap = findObjectAs<BitmapData>(m_hObject, GdiObjectKind::Bitmap);
    // A deep copy: the bytes of a selected bitmap must never become shared.
    return bitmap ? bitmap->image.copy() : QImage();
}

CBitmap* CBitmap::FromHandle(HBITMAP handle)
{
    return wrapperFor<CBitmap>(handle, int(GdiObjectKind::Bitmap));
}

void registerBitmapResource(UINT resourceId, const QImage& image)
{
    std::lock_guard lock(resources().mutex);
    if (image.isNull())
        resources().images.erase(resourceId);
    else
        resources().images[resourceId] = image.copy();
}

void setBitmapResourceLoader(BitmapResourceLoader loader)
{
    std::lock_guard lock(resources().mutex);
    resources().loader = std::move(loader);
}
