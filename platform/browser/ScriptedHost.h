#pragma once

// A scripted browser host: one browser window whose page is built from a small text
// description (PageDescription.h) instead of the web, for testing what bands and page
// scanners do with a browser.
//
// It offers the host-side objects a band meets: the band site (bandSite(): IOleWindow,
// IInputObjectSite, IOleCommandTarget, IServiceProvider with SID_SWebBrowserApp) and the
// browser object (browser(): IWebBrowser2 with its DWebBrowserEvents2 connection point)
// over the page's documents, frames, windows, element collections and image elements.
// The browser window is a real window of this thread (IsWindow answers for it).
//
// Events go through the real connection point to every connected sink, with the
// arguments a browser passes. completePage() completes the page as a browser does: every
// frame's document (the frames within a frame before that frame) and then the top
// document. While a frame completes, the browser reports its ready=N, or 3 (interactive);
// when the top document completes, the page's "ready" state (default 4). The ready state
// stays at its last value afterwards, so a frame completed again later sees the page's.
//
// Example:
//     auto host = ScriptedHost::create("document url=http://a.test/\n"
//                                      "img src=http://a.test/1.png width=60 height=60\n");
//     scanner.Connect((*host)->browser());
//     (*host)->completePage();
//
// The host and its objects belong to the creating thread. Objects handed out live as
// long as someone holds them; the window ends with the host.

#include "platform/browser/WebBrowser.h"
#include "platform/kernel/Result.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::browser {

// One call of IWebBrowser2::ShowBrowserBar.
struct ShowBrowserBarCall {
    std::u16string classId;
    bool show = false;
    bool sizeGiven = false;
};

class ScriptedHost {
public:
    // An error names the line of the description that is wrong.
    static Result<std::unique_ptr<ScriptedHost>> create(std::string_view description);
    ~ScriptedHost();
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    // No reference is added: AddRef to keep them beyond the host.
    IWebBrowser2* browser() const;
    IUnknown* bandSite() const;
    // The browser window (0 when the description leaves the site without a window).
    HWND window() const;

    void setReadyState(LONG state);

    // Completes every document of the page in a browser's order; the number of documents.
    std::size_t completePage();
    // Completes the first document (in that order) with the address (UTF-8) once more,
    // with its own ready state if it has one; false when the page has no such document.
    bool completeDocument(std::string_view address);
    // Fires one DocumentComplete with these arguments; the number of sinks called.
    std::size_t fireDocumentComplete(IDispatch* document, std::u16string_view address);

    std::size_t connectionCount() const;
    const std::vector<ShowBrowserBarCall>& showBrowserBarCalls() const;
    // The band's focus reports to the site: how many, and the last one.
    int focusReports() const;
    bool lastFocus() const;

private:
    ScriptedHost();
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace lumora::browser
