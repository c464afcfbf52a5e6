#pragma once

// The view of the viewer window. When its window is made it registers it with QelCom1
// as the viewer view window; its frame is what ComGetViewerMainWnd gives other
// processes, the sign that a viewer runs.
//
// Commands: the two maintenance requests of the "&Optimize" menu.

#include "platform/afx/ui/CView.h"

class CViewerView : public CView {
public:
    CViewerView();
    ~CViewerView() override;

    void OnDraw(CDC* dc) override;

    afx_msg int OnCreate(LPCREATESTRUCT createStruct);
    afx_msg void OnOptimizeCompact();
    afx_msg void OnOptimizeDeleteRepeated();

    DECLARE_MESSAGE_MAP()
};
