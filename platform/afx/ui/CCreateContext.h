#pragma once

// What a frame needs to make its contents: the view class to make, the document it shows
// (none for a frame made without one), the template that made them and, when a second
// frame is made for a document, the frame it follows.

#include "platform/afx/ui/CObject.h"

class CDocument;
class CDocTemplate;
class CFrameWnd;
class CView;

struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};
