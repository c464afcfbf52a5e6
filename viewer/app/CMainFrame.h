#pragma once

// The frame of the viewer window and the program's main window: destroying it ends the
// message loop. Closing it (close box, Alt+F4, "Hide") only hides it, through its
// document (CViewerDoc); the program ends by ExitAll alone.
//
// Commands it answers: ID_SHOW_VIEWER and ID_SHOW_THUMBNAIL show the two windows in
// their normal state (each enabled while its window is not visible), ID_EXIT_ALL runs
// ExitAll. They arrive from menus and, as WM_COMMAND, from other processes (a second
// start with "--exit").

#include "platform/afx/ui/CFrameWnd.h"

class CMainFrame : public CFrameWnd {
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // The program's exit: asks the intake worker to stop, then destroys the viewer
    // window and the thumbnail window.
    void ExitAll();

    afx_msg void OnShowViewer();
    afx_msg void OnShowThumbnail();
    afx_msg void OnExitAll();
    afx_msg void OnUpdateShowViewer(CCmdUI* cmdUI);
    afx_msg void OnUpdateShowThumbnail(CCmdUI* cmdUI);

    DECLARE_MESSAGE_MAP()
};
