/*
 * Opens documents into a single slot, m_pOnlyDoc, which AddDocument fills and RemoveDocument
 * clears. OpenDocumentFile either reuses the document in the slot with the frame of its first
 * view, or makes a new document and frame; then it loads or initialises the document, sets its
 * title or path and has the frame updated.
 */
#include "platform/afx/ui/CSingleDocTemplate.h"

#include "platform/afx/ui/CDocument.h"
#include "platform/afx/ui/CFrameWnd.h"
#include "platform/afx/ui/CView.h"
#include "platform/afx/ui/CWinApp.h"
#include "platform/afx/ui/FrameworkIds.h"
#include "platform/afx/ui/Resources.h"

CSingleDocTemplate::CSingleDocTemplate(UINT resourceId, const CRuntimeClass* documentClass,
    const CRuntimeClass* frameClass, const CRuntimeClass* viewClass)
    : CDocTemplate(resourceId, documentClass, frameClass, viewClass)
{ }

CSingleDocTemplate::~CSingleDocTemplate()
{
    // A document that outlives the template must not keep a pointer to it.
    if (m_pOnlyDoc)
        m_pOnlyDoc->m_pDocTemplate = nullptr;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR path, BOOL makeVisible)
{
    CDocument* document = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    bool created = false;
    if (document) {
        // When SaveModified refuses, the current document stays open and untouched.
        if (!document->SaveModified())
            return nullptr;
        POSITION position = document->GetFirstViewPosition();
        if (CView* view = document->GetNextView(position))
            frame = view->GetParentFrame();
    } else {
        document = CreateNewDocument();
        if (!document)
            return nullptr;
        created = true;
        // The frame's views hold the document; it must not go while they are made.
        const BOOL autoDelete = document->m_bAutoDelete;
        document->m_bAutoDelete = FALSE;
        frame = CreateNewFrame(document, nullptr);
        document->m_bAutoDelete = autoDelete;
        // Without a frame there is no window whose closing could release the new document, so it
        // is deleted here.
        if (!frame) {
            delete document;
            return nullptr;
        }
    }
    const BOOL opened = path ? document->OnOpenDocument(path) : document->OnNewDocument();
    if (!opened) {
        // Only a frame made by this call is taken down; a reused one stays open after a failed
        // load.
        if (created && frame->m_hWnd)
            frame->DestroyWindow();
        return nullptr;
    }
    if (path)
        document->SetPathName(path);
    else
        SetDefaultTitle(document);
    if (CWinApp* app = AfxGetApp(); created && app && app->m_pMainWnd == nullptr)
        app->m_pMainWnd = frame;
    InitialUpdateFrame(frame, document, makeVisible);
    return document;
}

void CSingleDocTemplate::AddDocument(CDocument* document)
{
    CDocTemplate::AddDocument(document);
    m_pOnlyDoc = document;
}

void CSingleDocTemplate::RemoveDocument(CDocument* document)
{
    CDocTemplate::RemoveDocument(document);
    if (m_pOnlyDoc == document)
        m_pOnlyDoc = nullptr;
}

// The position is merely a token for index 0. GetNextDoc hands out the document and nulls the
// position, so a loop over the documents ends after one round, or never starts when the slot is
// empty.
POSITION CSingleDocTemplate::GetFirstDocPosition() const
{
    return m_pOnlyDoc ? lumora::afx::positionOf(0) : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& position) const
{
    CDocument* document = position ? m_pOnlyDoc : nullptr;
    position = nullptr;
    return document;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* document)
{
    CString title;
    // The template's own document name comes first; the general untitled string is the fallback.
    if (!GetDocString(title, docName))
        AfxLoadString(AFX_IDS_UNTITLED, title);
    document->SetTitle(title.GetString());
}
