#pragma once

// A document template: which document, frame and view classes make up one kind of window,
// and the resource id of its menu, accelerators, icon and strings. The application keeps
// its templates; "new document" makes the document, the frame and the view from one.
//
// The template's string resource has up to seven parts separated by '\n': window title,
// document name, file-new name, filter name, filter extension, file type id and file type
// name.

#include "platform/afx/core/CString.h"
#include "platform/afx/ui/CCmdTarget.h"

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
public:
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName
    };

    CDocTemplate(UINT resourceId, const CRuntimeClass* documentClass,
        const CRuntimeClass* frameClass, const CRuntimeClass* viewClass);
    ~CDocTemplate() override;

    // A new document (null path) or the one of a file, with its frame and view.
    virtual CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) = 0;
    virtual CDocument* CreateNewDocument();
    // A frame (and its view) for `document`, which may be null: the view then shows no
    // document. Null on failure (the frame has deleted itself).
    virtual CFrameWnd* CreateNewFrame(CDocument* document, CFrameWnd* other);
    // Sends the views their first update and shows the frame (except the application's
    // main window, which the application shows itself).
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL makeVisible = TRUE);

    virtual void AddDocument(CDocument* document);
    virtual void RemoveDocument(CDocument* document);
    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& position) const = 0;
    virtual void SetDefaultTitle(CDocument* document) = 0;
    virtual BOOL GetDocString(CString& text, DocStringIndex index) const;

    void CloseAllDocuments(BOOL endSession);
    BOOL SaveAllModified();

    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
};
