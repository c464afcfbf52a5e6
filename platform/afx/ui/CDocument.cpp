/*
 * Keeps the list of views on a document, passes changes on to them and decides when the document
 * is deleted. AddView and RemoveView set both ends of the link between view and document, then
 * call OnChangedViewList, which closes the document once no view is left and m_bAutoDelete is set.
 * OnCloseDocument may end in delete this, so after it, or after RemoveView, a caller must not
 * assume that the document still exists.
 */
#include "platform/afx/ui/CDocument.h"

#include "platform/afx/ui/CDocTemplate.h"
#include "platform/afx/ui/CFrameWnd.h"
#include "platform/afx/ui/CView.h"
#include "platform/afx/ui/CWinApp.h"
#include "platform/afx/ui/MessageBox.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // The views are not owned: they are only cut loose, so that none points at a deleted document.
    for (CView* view : m_views)
        view->m_pDocument = nullptr;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR title)
{
    m_strTitle = title;
    for (CView* view : m_views)
        if (CFrameWnd* frame = view->GetParentFrame())
            frame->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(LPCSTR path, BOOL addToRecentFiles)
{
    m_strPathName = path;
    const int slash = m_strPathName.ReverseFind('/');
    // "/a/b.txt" has its last slash at 2, so the title is "b.txt". Without a slash ReverseFind
    // gives -1 and the whole path becomes the title.
    SetTitle(m_strPathName.Mid(slash + 1).GetString());
    if (addToRecentFiles)
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(path);
}

BOOL CDocument::IsModified()
{
    return m_bModified;
}

void CDocument::SetModifiedFlag(BOOL modified)
{
    m_bModified = modified;
}

void CDocument::AddView(CView* view)
{
    // A view added twice is kept once, so UpdateAllViews calls it once and a single RemoveView is
    // enough.
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end())
        return;
    m_views.push_back(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view)
{
    auto found = std::find(m_views.begin(), m_views.end(), view);
    if (found == m_views.end())
        return;
    m_views.erase(found);
    view->m_pDocument = nullptr;
    // Must stay the last step, as it can delete this document.
    OnChangedViewList();
}

POSITION CDocument::GetFirstViewPosition() const
{
    return m_views.empty() ? nullptr : lumora::afx::positionOf(0);
}

CView* CDocument::GetNextView(POSITION& position) const
{
    const size_t index = lumora::afx::indexOf(position);
    if (!position || index >= m_views.size()) {
        position = nullptr;
        return nullptr;
    }
    // Moves on before returning: with two views the position goes from 0 to 1 and then to null,
    // which ends the caller's loop.
    position = index + 1 < m_views.size() ? lumora::afx::positionOf(index + 1) : nullptr;
    return m_views[index];
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject)
{
    // Iterates over a copy, so a view that adds or removes views in OnUpdate does not upset the
    // loop.
    const std::vector<CView*> views = m_views;
    for (CView* view : views)
        if (view != sender)
            view->OnUpdate(sender, hint, hintObject);
}

void CDocument::OnChangedViewList()
{
    // The last view gone: nothing shows this document any more.
    if (m_views.empty() && m_bAutoDelete)
        OnCloseDocument();
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    // Follows DeleteContents, so a modified flag set while the old contents are cleared does not
    // stick to the new document.
    SetModifiedFlag(FALSE);
    return TRUE;
}

// The path is not read here; loading the file is up to a derived class.
BOOL CDocument::OnOpenDocument(LPCSTR)
{
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR)
{
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    // Destroying the frames removes the views; that must not delete this meanwhile.
    const BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    const std::vector<CView*> views = m_views;
    for (CView* view : views)
        if (CFrameWnd* frame = view->GetParentFrame(); frame && frame->m_hWnd)
            frame->DestroyWindow();
    // Puts the caller's choice back: a document with m_bAutoDelete off survives the close, emptied
    // and ready for reuse.
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

void CDocument::DeleteContents()
{ }

BOOL CDocument::CanCloseFrame(CFrameWnd* frame)
{
    // Another frame still shows the document: closing this one loses nothing.
    for (CView* view : m_views)
        if (view->GetParentFrame() != frame)
            return TRUE;
    return SaveModified();
}

void CDocument::PreCloseFrame(CFrameWnd*)
{ }

// TRUE means the caller may go on. Cancel stops it, and so does a save that fails after Yes. No
// goes on but leaves the modified flag set, so a later call asks again.
BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString prompt;
    prompt.Format(
        "Save changes to %s?", m_strTitle.IsEmpty() ? "Untitled" : m_strTitle.GetString());
    switch (AfxMessageBox(prompt.GetString(), MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return OnSaveDocument(m_strPathName.GetString());
    default:
        return TRUE;
    }
}

// The document's own handlers come first; the template sees only what they leave.
BOOL CDocument::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (CCmdTarget::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(id, code, extra, handlerInfo);
}
