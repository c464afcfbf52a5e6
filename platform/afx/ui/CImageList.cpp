/*
 * Keeps pictures of one size as separate ARGB images, cut from wider strips by Add; Create must
 * come first, since it sets the size Add cuts by.
 */
#include "platform/afx/ui/CImageList.h"

#include "platform/afx/ui/gdi/CBitmap.h"

namespace {

QImage withTransparent(const QImage& source, COLORREF mask)
{
    QImage picture = source.convertToFormat(QImage::Format_ARGB32);
    if (mask == CLR_INVALID)
        return picture;
    // COLORREF and QRgb order their channels differently, so the key is rebuilt channel by
    // channel. The comparison leaves out alpha.
    const QRgb key = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
    for (int y = 0; y < picture.height(); ++y) {
        // scanLine() detaches the copy, so the source image keeps its pixels.
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((row[x] & 0x00FFFFFF) == (key & 0x00FFFFFF))
                row[x] = 0;
    }
    return picture;
}

} // namespace

BOOL CImageList::Create(int width, int height, UINT, int, int)
{
    // Add divides by the width, so zero must never be stored.
    if (width <= 0 || height <= 0)
        return FALSE;
    m_width = width;
    m_height = height;
    m_images.clear();
    m_created = true;
    return TRUE;
}

BOOL CImageList::DeleteImageList()
{
    m_images.clear();
    m_created = false;
    return TRUE;
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask)
{
    return bitmap ? Add(bitmap->image(), mask) : -1;
}

int CImageList::Add(CBitmap* bitmap, CBitmap*)
{
    return bitmap ? Add(bitmap->image(), CLR_INVALID) : -1;
}

int CImageList::Add(const QImage& picture, COLORREF mask)
{
    if (!m_created || picture.isNull())
        return -1;
    const int first = GetImageCount();
    // With width 16, a strip of 70 columns gives 4 pictures and its last 6 columns are dropped; a
    // narrower one still gives one.
    const int pictures = std::max(1, picture.width() / m_width);
    for (int index = 0; index < pictures; ++index)
        m_images.push_back(
            withTransparent(picture.copy(index * m_width, 0, m_width, m_height), mask));
    return first;
}

const QImage& CImageList::image(int index) const
{
    // Gives a bad index a lasting null image to refer to.
    static const QImage none;
    return index >= 0 && index < GetImageCount() ? m_images[static_cast<size_t>(index)] : none;
}
