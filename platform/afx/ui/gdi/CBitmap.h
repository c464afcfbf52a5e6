#pragma once

// A bitmap: a width × height grid of 32-bit colour pixels that a memory device context
// draws into once the bitmap is selected into it (CDC::SelectObject). A bitmap is in at
// most one context at a time. Every bitmap is colour, also when made compatible with a
// memory context (which would otherwise give a useless one-bit bitmap).
//
// Bitmap resources (LoadBitmap) come from the pictures registered here by id, else from
// the loader the framework installs over its resource table.

#include "platform/afx/ui/CSize.h"
#include "platform/afx/ui/gdi/CGdiObject.h"

#include <QImage>
#include <functional>

class CDC;

class CBitmap : public CGdiObject {
public:
    // Largest side and area; bigger requests fail rather than exhaust memory.
    static constexpr int kMaxSide = 32768;
    static constexpr qint64 kMaxPixels = qint64(1) << 27;

    CBitmap() = default;

    // A black bitmap of that size (any reference context, or null for the screen).
    BOOL CreateCompatibleBitmap(CDC* reference, int width, int height);
    // A bitmap from bits: `bitsPerPixel` 1 (rows of bits, 1 white), 24 or 32 (blue,
    // green, red order, rows padded to 2 bytes as the format has it), top-down; null
    // bits give black. planes must be 1.
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    // The bitmap resource of that id; FALSE when the program has none.
    BOOL LoadBitmap(UINT resourceId);
    // A bitmap holding a copy of `image` (converted to 32-bit colour).
    BOOL CreateFromImage(const QImage& image);

    // Size and layout: bmWidth, bmHeight, 32 bits per pixel, no bits pointer.
    int GetBitmap(BITMAP* info) const;
    CSize GetSize() const;
    // A copy of the pixels (RGB32); null image for an empty object.
    QImage image() const;

    operator HBITMAP() const { return reinterpret_cast<HBITMAP>(m_hObject); }
    static CBitmap* FromHandle(HBITMAP handle);
};

// Registers the picture of bitmap resource `resourceId` (replacing an earlier one); a
// null image removes it.
void registerBitmapResource(UINT resourceId, const QImage& image);

// Where LoadBitmap looks for ids not registered above; a null image means none. An empty
// function removes the loader.
using BitmapResourceLoader = std::function<QImage(UINT resourceId)>;
void setBitmapResourceLoader(BitmapResourceLoader loader);
