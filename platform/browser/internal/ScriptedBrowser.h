#pragma once

// The browser object of a scripted page: IWebBrowser2 over the page's top document, and
// the connection point through which DocumentComplete reaches the connected sinks.
// The host drives it (ready state, events) and reads what bands asked of it.

#include "platform/browser/ScriptedHost.h"
#include "platform/browser/WebBrowser.h"
#include "platform/browser/internal/DispatchStub.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Connections.h"

#include <string_view>
#include <vector>

namespace lumora::browser::scripted {

class ScriptedBrowser : public DispatchStub<IWebBrowser2>, public IConnectionPointContainer {
public:
    ScriptedBrowser(CComPtr<IDispatch> topDocument, LONG readyState);

    void* interfaceFor(REFIID iid);

    HRESULT get_Document(IDispatch** document) override;
    HRESULT get_ReadyState(READYSTATE* state) override;
    HRESULT ShowBrowserBar(VARIANT* classId, VARIANT* show, VARIANT* size) override;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    void setReadyState(LONG state) { m_readyState = state; }
    // DocumentComplete(object, address) to every connected sink; how many were called.
    std::size_t fireDocumentComplete(IDispatch* object, std::u16string_view address);
    std::size_t connectionCount() const { return m_events.connectionCount(); }
    const std::vector<ShowBrowserBarCall>& showBrowserBarCalls() const { return m_showCalls; }

private:
    CComPtr<IDispatch> m_document;
    LONG m_readyState;
    lumora::com::ConnectionPoint m_events;
    std::vector<ShowBrowserBarCall> m_showCalls;
};

} // namespace lumora::browser::scripted
