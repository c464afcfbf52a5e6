/*
 * Plays the browser's side of the conversation: it hands out the top document and the ready state,
 * records requests to show bands, and sends DocumentComplete to the sinks. A sink gets in by
 * asking for IConnectionPointContainer, finding the DWebBrowserEvents2 point and connecting there.
 * The document is fixed at construction, while the ready state changes whenever the host sets it.
 */
#include "platform/browser/internal/ScriptedBrowser.h"

#include "platform/com/ComVariant.h"

namespace lumora::browser::scripted {

ScriptedBrowser::ScriptedBrowser(CComPtr<IDispatch> topDocument, LONG readyState)
    : m_document(std::move(topDocument))
    , m_readyState(readyState)
    , m_events(static_cast<IConnectionPointContainer&>(*this), DIID_DWebBrowserEvents2)
{ }

void* ScriptedBrowser::interfaceFor(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IWebBrowser2)
        return static_cast<IWebBrowser2*>(this);
    if (iid == IID_IConnectionPointContainer)
        return static_cast<IConnectionPointContainer*>(this);
    return nullptr;
}

HRESULT ScriptedBrowser::get_Document(IDispatch** document)
{
    if (!document)
        return E_POINTER;
    // For a page without a top document this gives null and S_OK, since CopyTo does not treat a
    // null pointer as a failure.
    return m_document.CopyTo(document);
}

HRESULT ScriptedBrowser::get_ReadyState(READYSTATE* state)
{
    if (!state)
        return E_POINTER;
    *state = static_cast<READYSTATE>(m_readyState);
    return S_OK;
}

HRESULT ScriptedBrowser::ShowBrowserBar(VARIANT* classId, VARIANT* show, VARIANT* size)
{
    if (!classId)
        return E_INVALIDARG;
    CComVariant text;
    if (FAILED(text.ChangeType(VT_BSTR, classId)))
        return E_INVALIDARG;
    CComVariant shown;
    // A null or empty `show` means show the band. A value that cannot be turned into a boolean
    // counts as false, and the call is still recorded.
    const bool showBar = !show || show->vt == VT_EMPTY
        || (SUCCEEDED(shown.ChangeType(VT_BOOL, show)) && shown.boolVal != VARIANT_FALSE);
    const bool sizeGiven = size && size->vt != VT_EMPTY && size->vt != VT_NULL;
    m_showCalls.push_back(
        { std::u16string(lumora::com::bstrView(text.bstrVal)), showBar, sizeGiven });
    return S_OK;
}

HRESULT ScriptedBrowser::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    if (points)
        *points = nullptr;
    return E_NOTIMPL;
}

HRESULT ScriptedBrowser::FindConnectionPoint(REFIID riid, IConnectionPoint** point)
{
    return lumora::com::ConnectionPoint::find({ &m_events }, riid, point);
}

std::size_t ScriptedBrowser::fireDocumentComplete(IDispatch* object, std::u16string_view address)
{
    // The argument array holds only a pointer to this local, so a sink that wants the address
    // after its handler returns must copy it.
    CComVariant url(address);
    // Arguments in reverse order: the address (by reference, as the browser passes it),
    // then the document's object.
    VARIANTARG arguments[2];
    VariantInit(&arguments[0]);
    arguments[0].vt = VT_BYREF | VT_VARIANT;
    arguments[0].pvarVal = &url;
    VariantInit(&arguments[1]);
    arguments[1].vt = VT_DISPATCH;
    // The pointer is lent for the call: no reference is added here, and the array is not cleared
    // afterwards, so none is released.
    arguments[1].pdispVal = object;
    DISPPARAMS params { arguments, nullptr, 2, 0 };
    return m_events.fire(DISPID_DOCUMENTCOMPLETE, &params);
}

} // namespace lumora::browser::scripted
