// The windows the processes find each other by: the browser toolbars' table, the
// viewer's two views, and the counters and flags beside them.

#include "qelcom1/SharedSegment.h"

#include "platform/user/Messaging.h"
#include "platform/user/WindowQueries.h"

namespace {

// A handle in the segment can outlive its window, for instance when its process was killed, so
// stored handles are tested before use.
bool isLive(HWND window)
{
    return window != 0 && IsWindow(window);
}

// The views register themselves, but callers want the frame around them; a dead or unset view
// gives 0.
HWND parentOfLive(HWND window)
{
    return isLive(window) ? GetParent(window) : HWND(0);
}

} // namespace

void ComSetNewBroswerWindowHandle(HWND window, bool add)
{
    using namespace qelcom1;
    for (HWND& slot : segment().toolbarWindows) {
        const HWND current = loadShared(slot);
        // Adding takes the first empty or dead slot without looking for duplicates. Removing
        // clears the first match only, so a window added twice needs two removals. With no
        // suitable slot, nothing changes.
        if (add ? !isLive(current) : current == window) {
            storeShared(slot, add ? window : HWND(0));
            return;
        }
    }
}

void ComInfoToolbars(HWND except)
{
    using namespace qelcom1;
    for (HWND& slot : segment().toolbarWindows) {
        const HWND current = loadShared(slot);
        if (current != except && isLive(current))
            PostMessage(current, WM_INFO_TOOLBAR, 0, 0);
    }
}

bool ComIsBroswerRuning()
{
    using namespace qelcom1;
    // The loop does not stop at the first live window, because it also empties each slot whose
    // window is gone.
    bool running = false;
    for (HWND& slot : segment().toolbarWindows) {
        if (isLive(loadShared(slot)))
            running = true;
        else
            storeShared(slot, HWND(0));
    }
    return running;
}

void ComRegisterThumbWindow(HWND window)
{
    qelcom1::storeShared(qelcom1::segment().thumbViewWindow, window);
}

void ComRegisterViewerWindow(HWND window)
{
    qelcom1::storeShared(qelcom1::segment().viewerViewWindow, window);
}

HWND ComGetThumbMainWnd()
{
    return parentOfLive(qelcom1::loadShared(qelcom1::segment().thumbViewWindow));
}

HWND ComGetViewerMainWnd()
{
    return parentOfLive(qelcom1::loadShared(qelcom1::segment().viewerViewWindow));
}

// fetch_add returns the value before the addition, hence the + 1: a counter at 0 yields 1.
SHORT ComGetID()
{
    // One atomic step, so two callers never get the same number; wraps after 32767.
    return static_cast<SHORT>(std::atomic_ref<SHORT>(qelcom1::segment().idCounter).fetch_add(1) + 1);
}

// Hands out the record itself, not a copy, so a write through the pointer is a write to the
// segment.
TAG_SAVETHUMBOPTIONS* GetComSaveThumbOptions()
{
    return &qelcom1::segment().options;
}

void ComSetCompactStatus(bool started)
{
    qelcom1::storeShared(qelcom1::segment().compactStarted, BYTE(started ? 1 : 0));
}

bool ComIsCompactStarted()
{
    return qelcom1::loadShared(qelcom1::segment().compactStarted) != 0;
}
