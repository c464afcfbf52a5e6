#pragma once

// A list of same-sized pictures, as tool bars take their hot images from one.

#include "platform/afx/ui/CObject.h"
#include "platform/gdi/Gdi.h"

#include <QImage>

#include <vector>

class CBitmap;

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

class CImageList : public CObject {
public:
    CImageList() = default;

    BOOL Create(int width, int height, UINT flags, int initial, int grow);
    BOOL DeleteImageList();
    // The index of the first picture added: a wide bitmap adds one picture per `width`
    // columns. With a mask colour, pixels of that colour become transparent. -1 on failure.
    int Add(CBitmap* bitmap, COLORREF mask);
    int Add(CBitmap* bitmap, CBitmap* mask);
    int Add(const QImage& picture, COLORREF mask = CLR_INVALID);
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    const QImage& image(int index) const;
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    std::vector<QImage> m_images;
    int m_width = 0;
    int m_height = 0;
    bool m_created = false;
};
