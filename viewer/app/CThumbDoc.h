#pragma once

// The thumbnail window's document: no data of its own. Like the viewer window, the
// thumbnail window is never closed by the user, only hidden; it ends with ExitAll.

#include "platform/afx/ui/CDocument.h"

class CThumbDoc : public CDocument {
public:
    CThumbDoc();
    ~CThumbDoc() override;

    // Hides the frame and keeps it.
    BOOL CanCloseFrame(CFrameWnd* frame) override;
};
