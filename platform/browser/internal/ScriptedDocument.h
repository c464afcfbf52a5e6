#pragma once

// The document model objects of a scripted page: documents, frame windows, the frames
// and images collections and the elements, built from a DocumentDescription.
//
// Ownership runs downwards only (document -> collections -> elements, document -> frame
// windows -> their documents), so a page never keeps itself alive.

#include "platform/browser/HtmlDocument.h"
#include "platform/browser/PageDescription.h"
#include "platform/com/ComPtr.h"

#include <optional>
#include <string>
#include <vector>

namespace lumora::browser::scripted {

// One document as the browser completes it: the object its DocumentComplete carries (the
// document, or the frame's window when the document is of another origin) and its address.
struct Completion {
    std::u16string address;
    CComPtr<IDispatch> eventObject;
    std::optional<LONG> readyState;
};

// The objects of `description`. The completions of its frames are appended to
// `completions` in the order a browser completes them: the documents of a frame's own
// frames before the frame's document. The caller adds the document's own completion.
CComPtr<IHTMLDocument2> buildDocument(
    const DocumentDescription& description, std::vector<Completion>& completions);

} // namespace lumora::browser::scripted
