#include "platform/browser/ScriptedHost.h"

#include "platform/browser/PageDescription.h"
#include "platform/browser/internal/HostModule.h"
#include "platform/browser/internal/ScriptedBandSite.h"
#include "platform/browser/internal/ScriptedBrowser.h"
#include "platform/browser/internal/ScriptedDocument.h"
#include "platform/com/ComObject.h"
#include "platform/com/TextConversion.h"
#include "platform/kernel/LastError.h"
#include "platform/user/WindowCreation.h"
#include "platform/user/WindowQueries.h"

#include <cerrno>

namespace lumora::browser {

namespace scripted {

lumora::com::ComModule& hostModule()
{
    static lumora::com::ComModule module;
    return module;
}

} // namespace scripted

using scripted::Completion;
using scripted::ScriptedBandSite;
using scripted::ScriptedBrowser;

struct ScriptedHost::State {
    LONG pageReadyState = READYSTATE_COMPLETE;
    // Every document in the order the browser completes them; the top document last.
    std::vector<Completion> completions;
    CComPtr<IWebBrowser2> browser;
    ScriptedBrowser* browserObject = nullptr; // kept alive by `browser`
    CComPtr<IUnknown> site;
    ScriptedBandSite* siteObject = nullptr; // kept alive by `site`
    HWND window = 0;

    // The window can be gone already, for instance because DefWindowProc destroyed it on WM_CLOSE,
    // hence the IsWindow test. This body runs before the members are released, so the host still
    // holds the site and the browser while the window goes.
    ~State()
    {
        if (window && IsWindow(window))
            DestroyWindow(window);
    }

    void complete(const Completion& document, LONG readyState)
    {
        // The state is set first because a sink may ask the browser for it from inside its
        // DocumentComplete handler.
        browserObject->setReadyState(readyState);
        browserObject->fireDocumentComplete(document.eventObject, document.address);
    }
};

ScriptedHost::ScriptedHost()
    : m_state(std::make_unique<State>())
{ }

ScriptedHost::~ScriptedHost() = default;

Result<std::unique_ptr<ScriptedHost>> ScriptedHost::create(std::string_view description)
{
    Result<PageDescription> page = parsePageDescription(description);
    if (!page)
        return page.error();
    std::unique_ptr<ScriptedHost> host(new ScriptedHost());
    State& state = *host->m_state;
    state.pageReadyState = page->readyState;

    CComPtr<IHTMLDocument2> top;
    if (page->top) {
        top = scripted::buildDocument(*page->top, state.completions);
        // buildDocument() has appended the frames by now, so the top document lands last, which is
        // how completePage() recognises it.
        state.completions.push_back(
            { page->top->address, CComPtr<IDispatch>(top.p), page->readyState });
    }
    if (page->top && !top)
        return Error { ENOMEM, "the page's objects could not be made" };

    auto* browser = lumora::com::ComObject<ScriptedBrowser>::create(
        scripted::hostModule(), nullptr, CComPtr<IDispatch>(top.p), page->readyState);
    if (!browser)
        return Error { ENOMEM, "the browser object could not be made" };
    state.browser.Attach(static_cast<IWebBrowser2*>(browser));
    state.browserObject = browser;

    if (page->site.hasWindow) {
        state.window = lumora::user::createWindow(DefWindowProc, 0, WS_VISIBLE);
        // From here on an early return destroys `host`, and ~State() cleans up whatever was made
        // so far.
        if (!state.window)
            return Error { static_cast<int>(GetLastError()),
                "the browser window could not be made" };
    }
    auto* site = lumora::com::ComObject<ScriptedBandSite>::create(
        scripted::hostModule(), nullptr, page->site, state.window, state.browser);
    if (!site)
        return Error { ENOMEM, "the band site could not be made" };
    // Each of the four base interfaces brings its own IUnknown, so the cast has to pick one.
    // IOleWindow is also what interfaceFor() gives for IID_IUnknown.
    state.site.Attach(static_cast<IOleWindow*>(site));
    state.siteObject = site;
    return host;
}

IWebBrowser2* ScriptedHost::browser() const
{
    return m_state->browser;
}

IUnknown* ScriptedHost::bandSite() const
{
    return m_state->site;
}

HWND ScriptedHost::window() const
{
    return m_state->window;
}

void ScriptedHost::setReadyState(LONG state)
{
    m_state->browserObject->setReadyState(state);
}

std::size_t ScriptedHost::completePage()
{
    for (const Completion& document : m_state->completions) {
        const bool isTop = &document == &m_state->completions.back();
        const LONG whileFramesLoad = READYSTATE_INTERACTIVE;
        // A page with the default state and two frames, the first with ready=2 and the second with
        // none, reports 2, 3 and 4 in turn.
        m_state->complete(document,
            document.readyState.value_or(isTop ? m_state->pageReadyState : whileFramesLoad));
    }
    return m_state->completions.size();
}

bool ScriptedHost::completeDocument(std::string_view address)
{
    const std::u16string wanted = lumora::com::toUtf16(address);
    for (const Completion& document : m_state->completions) {
        // The comparison is exact: case, a trailing slash or an escape that differs means no
        // match.
        if (document.address != wanted)
            continue;
        READYSTATE current = READYSTATE_UNINITIALIZED;
        m_state->browser->get_ReadyState(&current);
        // A frame without a state of its own saw 3 in completePage(); completed again after a page
        // that ended at 4, it sees 4.
        m_state->complete(document, document.readyState.value_or(current));
        return true;
    }
    return false;
}

// Leaves the ready state as it is, and the arguments need not belong to the page.
std::size_t ScriptedHost::fireDocumentComplete(IDispatch* document, std::u16string_view address)
{
    return m_state->browserObject->fireDocumentComplete(document, address);
}

std::size_t ScriptedHost::connectionCount() const
{
    return m_state->browserObject->connectionCount();
}

const std::vector<ShowBrowserBarCall>& ScriptedHost::showBrowserBarCalls() const
{
    return m_state->browserObject->showBrowserBarCalls();
}

int ScriptedHost::focusReports() const
{
    return m_state->siteObject->focusReports();
}

bool ScriptedHost::lastFocus() const
{
    // FALSE is also the value before the first report; focusReports() tells the two cases apart.
    return m_state->siteObject->lastFocus() != FALSE;
}

} // namespace lumora::browser
