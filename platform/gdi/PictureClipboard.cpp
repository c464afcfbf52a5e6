/*
 * Passes a picture to one process-wide sink guarded by a mutex, and reports an absent sink or a
 * malformed picture as an error.
 */
#include "platform/gdi/PictureClipboard.h"

#include <cerrno>
#include <mutex>

namespace lumora::gdi {

namespace {

struct SinkSlot {
    std::mutex mutex;
    PictureClipboardSink sink;
};

SinkSlot& slot()
{
    static SinkSlot instance;
    return instance;
}

} // namespace

PictureClipboardSink setPictureClipboardSink(PictureClipboardSink sink)
{
    std::lock_guard lock(slot().mutex);
    std::swap(slot().sink, sink);
    return sink;
}

Status putPictureOnClipboard(const ClipboardPicture& picture)
{
    PictureClipboardSink sink;
    {
        // Copied under the lock but called after it is released, so a sink may itself call
        // setPictureClipboardSink without deadlocking.
        std::lock_guard lock(slot().mutex);
        sink = slot().sink;
    }
    if (!sink)
        return Error { ENOTSUP, "no clipboard is connected to this program" };
    if (picture.width <= 0 || picture.height <= 0
        || picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height))
        return Error { EINVAL, "the picture to copy is empty or malformed" };
    return sink(picture);
}

} // namespace lumora::gdi
