/*
 * Hands out cursor and icon handles, which are raw pointers to small structs wrapping a QCursor or
 * QIcon. Loading by id goes through caches keyed by that id, so asking again yields the same
 * handle, while pictures turned into handles at run time are appended to lists. All of them sit in
 * one mutex-guarded store that drops nothing while the program runs. SetCursor remembers the
 * handle and applies its QCursor to whichever window cursorTarget picks.
 */
#include "platform/afx/ui/Cursors.h"

#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/WindowFunctions.h"
#include "platform/afx/ui/internal/WindowAccess.h"

#include <QApplication>
#include <QPixmap>
#include <QStyle>

#include <map>
#include <memory>
#include <mutex>

struct CursorHandle {
    QCursor cursor;
};

struct IconHandle {
    QIcon icon;
};

namespace lumora::afx {

namespace {

// Handles point at the heap objects, not at the containers' elements, so a growing vector or map
// moves or adds unique_ptrs without invalidating a handle already given out.
struct HandleStore {
    std::mutex lock;
    std::map<UINT_PTR, std::unique_ptr<CursorHandle>> standardCursors;
    std::map<UINT, std::unique_ptr<CursorHandle>> resourceCursors;
    std::map<UINT_PTR, std::unique_ptr<IconHandle>> standardIcons;
    std::map<UINT, std::unique_ptr<IconHandle>> resourceIcons;
    std::vector<std::unique_ptr<CursorHandle>> madeCursors;
    std::vector<std::unique_ptr<IconHandle>> madeIcons;
};

HandleStore& store()
{
    static HandleStore instance;
    return instance;
}

HCURSOR currentCursor = nullptr;

Qt::CursorShape standardShape(UINT_PTR id)
{
    switch (id) {
    case 32513:
        return Qt::IBeamCursor;
    case 32514:
        return Qt::WaitCursor;
    case 32515:
        return Qt::CrossCursor;
    case 32516:
        return Qt::UpArrowCursor;
    case 32642:
        return Qt::SizeFDiagCursor;
    case 32643:
        return Qt::SizeBDiagCursor;
    case 32644:
        return Qt::SizeHorCursor;
    case 32645:
        return Qt::SizeVerCursor;
    case 32646:
        return Qt::SizeAllCursor;
    case 32648:
        return Qt::ForbiddenCursor;
    case 32649:
        return Qt::PointingHandCursor;
    case 32650:
        return Qt::BusyCursor;
    case 32651:
        return Qt::WhatsThisCursor;
    }
    // 32512, the arrow, has no case of its own and lands here along with unknown ids.
    return Qt::ArrowCursor;
}

HCURSOR standardCursor(UINT_PTR id)
{
    HandleStore& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    auto& slot = s.standardCursors[id];
    if (!slot)
        slot = std::make_unique<CursorHandle>(CursorHandle { QCursor(standardShape(id)) });
    return slot.get();
}

HCURSOR resourceCursor(UINT id)
{
    const CursorResource* resource = findCursor(id);
    if (!resource)
        return nullptr;
    // The picture is loaded before the lock is taken, so other threads don't wait on it. If the id
    // already has a cursor, that one is kept and this image is dropped.
    const QImage image = resource->image.load();
    if (image.isNull())
        return nullptr;
    HandleStore& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    auto& slot = s.resourceCursors[id];
    if (!slot)
        slot = std::make_unique<CursorHandle>(CursorHandle {
            QCursor(QPixmap::fromImage(image), resource->hotSpotX, resource->hotSpotY) });
    return slot.get();
}

// Where SetCursor shows its cursor (see the header).
CWnd* cursorTarget()
{
    // The order matters: the window whose message is being handled wins over the capturing one,
    // and the screen position is consulted last, which needs a running application.
    if (CWnd* window = cursorTargetWindow())
        return window;
    if (CWnd* captured = CWnd::FromHandlePermanent(::GetCapture()))
        return captured;
    if (!qApp)
        return nullptr;
    return windowOfWidget(QApplication::widgetAt(QCursor::pos()));
}

} // namespace

HCURSOR makeCursor(const QImage& image, int hotSpotX, int hotSpotY)
{
    HandleStore& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.madeCursors.push_back(std::make_unique<CursorHandle>(
        CursorHandle { QCursor(QPixmap::fromImage(image), hotSpotX, hotSpotY) }));
    return s.madeCursors.back().get();
}

HICON makeIcon(const QImage& image)
{
    HandleStore& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.madeIcons.push_back(
        std::make_unique<IconHandle>(IconHandle { QIcon(QPixmap::fromImage(image)) }));
    return s.madeIcons.back().get();
}

QCursor qcursorOf(HCURSOR cursor)
{
    // A null handle means "no cursor", so it becomes a blank one that hides the pointer.
    return cursor ? cursor->cursor : QCursor(Qt::BlankCursor);
}

QIcon qiconOf(HICON icon)
{
    return icon ? icon->icon : QIcon();
}

} // namespace lumora::afx

using namespace lumora::afx;

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name)
{
    const UINT_PTR id = reinterpret_cast<UINT_PTR>(name);
    // A name that is a real string pointer, not an id, finds nothing: resources are looked up by
    // number alone.
    if (!IS_INTRESOURCE(name))
        return nullptr;
    // With a null instance, ids below 32512 still go to the program's resources; with a non-null
    // one, even 32512 and above do.
    if (instance == nullptr && id >= 32512)
        return standardCursor(id);
    return resourceCursor(static_cast<UINT>(id));
}

HICON LoadIcon(HINSTANCE, LPCSTR name)
{
    if (!IS_INTRESOURCE(name))
        return nullptr;
    const UINT id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(name));
    HandleStore& s = store();
    // Unlike LoadCursor, the instance plays no part here: every id from 32512 up gets the style's
    // computer icon, with one handle per id.
    if (id >= 32512) {
        std::lock_guard<std::mutex> guard(s.lock);
        auto& slot = s.standardIcons[id];
        if (!slot)
            slot = std::make_unique<IconHandle>(IconHandle {
                qApp ? QApplication::style()->standardIcon(QStyle::SP_ComputerIcon) : QIcon() });
        return slot.get();
    }
    const ImageResource* resource = findIcon(id);
    if (!resource)
        return nullptr;
    const QImage image = resource->load();
    if (image.isNull())
        return nullptr;
    std::lock_guard<std::mutex> guard(s.lock);
    auto& slot = s.resourceIcons[id];
    if (!slot)
        slot = std::make_unique<IconHandle>(IconHandle { QIcon(QPixmap::fromImage(image)) });
    return slot.get();
}

HCURSOR SetCursor(HCURSOR cursor)
{
    // The old handle is returned so that a caller can restore it later; it is null before the
    // first call. The new one is recorded even when no window is found to show it.
    HCURSOR before = currentCursor;
    currentCursor = cursor;
    if (CWnd* target = cursorTarget())
        target->setCursor(qcursorOf(cursor));
    return before;
}

HCURSOR GetCursor()
{
    return currentCursor;
}

BOOL DestroyCursor(HCURSOR)
{
    // Cursors live as long as the process; nothing to free early.
    return TRUE;
}

BOOL DestroyIcon(HICON)
{
    return TRUE;
}
