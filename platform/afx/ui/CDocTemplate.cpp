/*
 * Makes documents and frames from the template's runtime classes and cuts its string resource into
 * parts. It keeps no list of documents: derived classes supply the walk (GetFirstDocPosition,
 * GetNextDoc) that closing and saving use. What it does keep is the link from a document to its
 * template, set in AddDocument and cleared by RemoveDocument, which the document's destructor
 * calls.
 */
#include "platform/afx/ui/CDocTemplate.h"

#include "platform/afx/ui/CCreateContext.h"
#include "platform/afx/ui/CDocument.h"
#include "platform/afx/ui/CFrameWnd.h"
#include "platform/afx/ui/CView.h"
#include "platform/afx/ui/Resources.h"

#include <vector>

CDocTemplate::CDocTemplate(UINT resourceId, const CRuntimeClass* documentClass,
    const CRuntimeClass* frameClass, const CRuntimeClass* viewClass)
    : m_nIDResource(resourceId)
    , m_pDocClass(documentClass)
    , m_pFrameClass(frameClass)
    , m_pViewClass(viewClass)
{ }

CDocTemplate::~CDocTemplate() = default;

CDocument* CDocTemplate::CreateNewDocument()
{
    CObject* made = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
    // The runtime class promises only a CObject; one of another kind is deleted here, as nobody
    // else holds it.
    auto* document = dynamic_cast<CDocument*>(made);
    if (!document) {
        delete made;
        return nullptr;
    }
    AddDocument(document);
    return document;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* document, CFrameWnd* other)
{
    // The context lives only for this call, so whatever LoadFrame's callees need later they must
    // copy.
    CCreateContext context;
    context.m_pCurrentFrame = other;
    context.m_pCurrentDoc = document;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* made = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(made);
    if (!frame) {
        delete made;
        return nullptr;
    }
    // A frame that fails to load has already arranged its own deletion.
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr;
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL makeVisible)
{
    if (frame)
        frame->InitialUpdateFrame(document, makeVisible);
}

void CDocTemplate::AddDocument(CDocument* document)
{
    document->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* document)
{
    // A document that has since moved to another template keeps that link.
    if (document->m_pDocTemplate == this)
        document->m_pDocTemplate = nullptr;
}

BOOL CDocTemplate::GetDocString(CString& text, DocStringIndex index) const
{
    text.Empty();
    CString all;
    if (!AfxLoadString(m_nIDResource, all))
        return FALSE;
    int start = 0;
    // Each turn skips one part. For "A\nB\nC" and docName (1), start moves to 2, the next break is
    // at 3 and the text is "B". A missing part and an empty one both return FALSE with empty text.
    for (int part = 0; part < static_cast<int>(index); ++part) {
        const int next = all.Find('\n', start);
        if (next < 0)
            return FALSE;
        start = next + 1;
    }
    const int end = all.Find('\n', start);
    text = end < 0 ? all.Mid(start) : all.Mid(start, end - start);
    return !text.IsEmpty();
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    // Collected first, because OnCloseDocument can delete a document and so change the list being
    // walked.
    std::vector<CDocument*> documents;
    for (POSITION position = GetFirstDocPosition(); position;)
        documents.push_back(GetNextDoc(position));
    for (CDocument* document : documents)
        document->OnCloseDocument();
}

BOOL CDocTemplate::SaveAllModified()
{
    // Stops at the first document that refuses; those before it may already have been saved.
    for (POSITION position = GetFirstDocPosition(); position;)
        if (!GetNextDoc(position)->SaveModified())
            return FALSE;
    return TRUE;
}
