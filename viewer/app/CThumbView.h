#pragma once

// The view of the thumbnail window, through which collected pictures arrive. When its
// window is made it registers it with QelCom1 as the thumbnail view window (the window
// the image events are pushed to) and clears the compact-started flag: a viewer whose
// thumbnail window exists is ready for image events again.
//
// WM_CAN_PUSH_IMAGE (sent by QelCom1 before each image event): 1 while no maintenance
// run is pending, 0 once one is, so that new events stay queued for the next viewer.

#include "platform/afx/ui/CView.h"

class CThumbView : public CView {
public:
    CThumbView();
    ~CThumbView() override;

    void OnDraw(CDC* dc) override;

    afx_msg int OnCreate(LPCREATESTRUCT createStruct);
    afx_msg LRESULT OnCanPushImage(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
