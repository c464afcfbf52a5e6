#pragma once

// The band site of a scripted browser window: its window, the input-object site, and the
// service provider that gives the browser object. The page description can leave out
// each of the three.

#include "platform/browser/OleSite.h"
#include "platform/browser/PageDescription.h"
#include "platform/browser/WebBrowser.h"
#include "platform/com/ComPtr.h"

namespace lumora::browser::scripted {

class ScriptedBandSite : public IOleWindow,
                         public IInputObjectSite,
                         public IOleCommandTarget,
                         public IServiceProvider {
public:
    ScriptedBandSite(
        const SiteDescription& description, HWND window, CComPtr<IWebBrowser2> browser);

    void* interfaceFor(REFIID iid);

    HRESULT GetWindow(HWND* window) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }
    HRESULT OnFocusChangeIS(IUnknown* object, BOOL focus) override;
    HRESULT QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override;
    HRESULT Exec(const GUID*, DWORD, DWORD, VARIANT*, VARIANT*) override;
    HRESULT QueryService(REFGUID service, REFIID riid, void** object) override;

    // The last focus report (TRUE: the band took the focus), and how many there were.
    BOOL lastFocus() const { return m_lastFocus; }
    int focusReports() const { return m_focusReports; }

private:
    SiteDescription m_description;
    HWND m_window;
    CComPtr<IWebBrowser2> m_browser;
    BOOL m_lastFocus = FALSE;
    int m_focusReports = 0;
};

} // namespace lumora::browser::scripted
