#pragma once

// The viewer window's document: no data of its own. Its one task is the step before its
// frame closes: the viewer window is never closed by the user, only hidden.

#include "platform/afx/ui/CDocument.h"

class CViewerDoc : public CDocument {
public:
    CViewerDoc();
    ~CViewerDoc() override;

    // Hides the frame and keeps it.
    BOOL CanCloseFrame(CFrameWnd* frame) override;
};
