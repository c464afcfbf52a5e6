#pragma once

// Pictures in a frame's menus: for each command, a picture and a second one shown while
// the item is highlighted, taken from bitmap resources (light grey RGB(192, 192, 192) shows
// as transparent). They appear wherever the frame shows the command: its menu bar and the
// pop-ups it owns.

#include "platform/afx/ui/WindowStructs.h"

class CFrameWnd;

class CMenuImageOrganizer {
public:
    BOOL AttachFrameWnd(CFrameWnd* frame);
    void DetachFrameWnd() { m_frame = nullptr; }
    // FALSE when there is no frame or neither bitmap exists.
    BOOL SetMenuBitmap(UINT command, UINT bitmapId, UINT highlightedBitmapId);

private:
    CFrameWnd* m_frame = nullptr;
};
