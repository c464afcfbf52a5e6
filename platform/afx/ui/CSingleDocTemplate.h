#pragma once

// A template with at most one document at a time: opening another replaces the one it
// has, keeping its frame.

#include "platform/afx/ui/CDocTemplate.h"

class CSingleDocTemplate : public CDocTemplate {
public:
    CSingleDocTemplate(UINT resourceId, const CRuntimeClass* documentClass,
        const CRuntimeClass* frameClass, const CRuntimeClass* viewClass);
    ~CSingleDocTemplate() override;

    CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) override;
    void AddDocument(CDocument* document) override;
    void RemoveDocument(CDocument* document) override;
    POSITION GetFirstDocPosition() const override;
    CDocument* GetNextDoc(POSITION& position) const override;
    void SetDefaultTitle(CDocument* document) override;

private:
    CDocument* m_pOnlyDoc = nullptr;
};
