/*
 * Keeps the viewer's frame alive when asked to close: it is hidden, and FALSE stops the close.
 */
#include "viewer/app/CViewerDoc.h"

#include "platform/afx/ui/CFrameWnd.h"

CViewerDoc::CViewerDoc() = default;
CViewerDoc::~CViewerDoc() = default;

BOOL CViewerDoc::CanCloseFrame(CFrameWnd* frame)
{
    if (frame)
        frame->ShowWindow(SW_HIDE);
    return FALSE;
}
