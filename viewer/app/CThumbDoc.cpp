/*
 * Turns a request to close the frame into hiding it; the FALSE answer stops the close.
 */
#include "viewer/app/CThumbDoc.h"

#include "platform/afx/ui/CFrameWnd.h"

CThumbDoc::CThumbDoc() = default;
CThumbDoc::~CThumbDoc() = default;

BOOL CThumbDoc::CanCloseFrame(CFrameWnd* frame)
{
    if (frame)
        frame->ShowWindow(SW_HIDE);
    return FALSE;
}
