/*
 * Answers a band's questions about its surroundings, following the switches of the page
 * description. interfaceFor() decides which interfaces the site admits to, while GetWindow() and
 * QueryService() fail for a part that was left out. Focus reports are only stored, for the host to
 * read back, and commands are refused.
 */
#include "platform/browser/internal/ScriptedBandSite.h"

namespace lumora::browser::scripted {

ScriptedBandSite::ScriptedBandSite(
    const SiteDescription& description, HWND window, CComPtr<IWebBrowser2> browser)
    : m_description(description)
    , m_window(window)
    , m_browser(std::move(browser))
{ }

void* ScriptedBandSite::interfaceFor(REFIID iid)
{
    // The object has several IUnknown bases, and COM expects the same pointer for every IUnknown
    // query, so one base is fixed as the identity.
    if (iid == IID_IUnknown || iid == IID_IOleWindow)
        return static_cast<IOleWindow*>(this);
    if (iid == IID_IInputObjectSite && m_description.hasInputObjectSite)
        return static_cast<IInputObjectSite*>(this);
    if (iid == IID_IOleCommandTarget)
        return static_cast<IOleCommandTarget*>(this);
    if (iid == IID_IServiceProvider)
        return static_cast<IServiceProvider*>(this);
    return nullptr;
}

HRESULT ScriptedBandSite::GetWindow(HWND* window)
{
    if (!window)
        return E_INVALIDARG;
    *window = m_description.hasWindow ? m_window : 0;
    return *window ? S_OK : E_FAIL;
}

HRESULT ScriptedBandSite::OnFocusChangeIS(IUnknown*, BOOL focus)
{
    m_lastFocus = focus;
    ++m_focusReports;
    return S_OK;
}

HRESULT ScriptedBandSite::QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*)
{
    return OLECMDERR_E_NOTSUPPORTED;
}

HRESULT ScriptedBandSite::Exec(const GUID*, DWORD, DWORD, VARIANT*, VARIANT*)
{
    return OLECMDERR_E_NOTSUPPORTED;
}

HRESULT ScriptedBandSite::QueryService(REFGUID service, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (service != SID_SWebBrowserApp || !m_description.hasBrowserService || !m_browser)
        return E_NOINTERFACE;
    // The service id only selects the browser; which interface comes back is settled by the
    // browser itself.
    return m_browser->QueryInterface(riid, object);
}

} // namespace lumora::browser::scripted
