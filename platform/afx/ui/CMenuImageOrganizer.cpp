/*
 * Loads a command's two bitmaps, makes their light grey transparent and hands them to the attached
 * frame, which must be set first.
 */
#include "platform/afx/ui/CMenuImageOrganizer.h"

#include "platform/afx/ui/CFrameWnd.h"
#include "platform/afx/ui/Resources.h"

namespace {

QImage pictureOf(UINT bitmapId)
{
    const lumora::afx::ImageResource* resource = lumora::afx::findBitmap(bitmapId);
    if (!resource)
        return {};
    QImage picture = resource->load().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // The mask leaves alpha out, so an opaque 0xFFC0C0C0 matches and becomes 0, fully
        // transparent, while 0xFFC0C0C1 stays as it is.
        for (int x = 0; x < picture.width(); ++x)
            if ((row[x] & 0x00FFFFFF) == 0x00C0C0C0)
                row[x] = 0;
    }
    return picture;
}

} // namespace

BOOL CMenuImageOrganizer::AttachFrameWnd(CFrameWnd* frame)
{
    m_frame = frame;
    return frame != nullptr;
}

BOOL CMenuImageOrganizer::SetMenuBitmap(UINT command, UINT bitmapId, UINT highlightedBitmapId)
{
    if (!m_frame)
        return FALSE;
    const QImage normal = pictureOf(bitmapId);
    const QImage highlighted = pictureOf(highlightedBitmapId);
    // A single missing bitmap still goes to the frame, as a null image.
    if (normal.isNull() && highlighted.isNull())
        return FALSE;
    m_frame->SetMenuImages(command, normal, highlighted);
    return TRUE;
}
