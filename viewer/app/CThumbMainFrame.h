#pragma once

// The frame of the thumbnail window: a caption-less pop-up strip (its view draws its own
// caption) with a system menu, a sizing border and a minimise box, placed where the
// settings store says, above other windows while AlwaysOntop is set. It is made once at
// start-up without a document and is never closed by the user, only hidden: its close
// box, Alt+F4 and the system menu's Close hide it. ExitAll destroys it.
//
// The application keeps a pointer to it (CViewerApp::thumbFrame); the destructor clears
// that pointer, so the application never reaches a frame that is gone.

#include "platform/afx/ui/CFrameWnd.h"

class CThumbMainFrame : public CFrameWnd {
public:
    CThumbMainFrame();
    ~CThumbMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    afx_msg void OnClose();
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);

    // 1 while the frame stays above the windows that are not topmost.
    LONG alwaysOnTop = 0;

    DECLARE_MESSAGE_MAP()
};
