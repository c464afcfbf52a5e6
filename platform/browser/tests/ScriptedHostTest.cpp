/*
 * Builds browser hosts from short text descriptions of a page and checks, through COM interfaces,
 * that documents, frames, images, the band site and completion events come out as described.
 * makeHost turns a description into a host, and RecordingSink connects to that host's browser and
 * stores what Invoke receives. topDocument and frameDocument walk from the browser to a document
 * as a client would. A sink keeps a raw browser pointer and disconnects in its destructor, so
 * tests create the host first and the sinks after it: locals are destroyed in reverse order.
 */
#include "platform/browser/ScriptedHost.h"
#include "platform/browser/HtmlDocument.h"
#include "platform/browser/OleSite.h"
#include "platform/com/ComBstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ComVariant.h"
#include "platform/com/Connections.h"
#include "platform/user/WindowQueries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using lumora::browser::ScriptedHost;

namespace {

// A description the host refuses is reported with its message and gives null, so callers follow up
// with ASSERT_TRUE before they dereference the pointer. ASSERT cannot be used here, because it
// returns without a value.
std::unique_ptr<ScriptedHost> makeHost(const std::string& description)
{
    auto host = ScriptedHost::create(description);
    EXPECT_TRUE(host.ok()) << (host.ok() ? "" : host.error().message);
    return host.ok() ? std::move(host.value()) : nullptr;
}

// A sink that writes down every event as the browser delivered it.
class RecordingSink : public DWebBrowserEvents2 {
public:
    struct Event {
        DISPID member;
        UINT argumentCount;
        VARTYPE documentType;
        // Borrowed, recorded without AddRef: usable only while something else keeps the document
        // alive.
        IDispatch* document;
        VARTYPE addressType;
        // A copy of the characters, because the BSTR in the event belongs to the caller. Stays
        // empty when the argument is not a reference to a VARIANT holding a BSTR.
        std::u16string address;
        READYSTATE readyState;
    };

    explicit RecordingSink(IWebBrowser2* browser)
        : m_browser(browser)
    { }
    // The browser keeps a reference to a connected sink: it must not outlive it connected.
    ~RecordingSink()
    {
        if (m_cookie)
            disconnect(m_cookie);
    }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        // One pointer serves all three identifiers, because DWebBrowserEvents2 adds no virtual
        // methods to IDispatch: its events arrive through Invoke.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++references); }
    // Does not delete at zero, since the sinks are locals of the tests. The count is there to be
    // compared: 1 when unconnected, 2 while connected.
    ULONG Release() override { return static_cast<ULONG>(--references); }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(
        DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override
    {
        Event event { member, params->cArgs, VT_EMPTY, nullptr, VT_EMPTY, {},
            READYSTATE_UNINITIALIZED };
        // Argument 0 is the document and argument 1 its address. If either is missing, its fields
        // keep the empty values set above.
        if (VARIANT* document = lumora::com::dispatchArgument(params, 0)) {
            event.documentType = document->vt;
            event.document = document->vt == VT_DISPATCH ? document->pdispVal : nullptr;
        }
        if (VARIANT* address = lumora::com::dispatchArgument(params, 1)) {
            event.addressType = address->vt;
            if (address->vt == (VT_BYREF | VT_VARIANT) && address->pvarVal->vt == VT_BSTR)
                event.address = lumora::com::bstrView(address->pvarVal->bstrVal);
        }
        // Read during delivery, because the state can differ from one event to the next; asking
        // after completePage has returned would show just the final state.
        m_browser->get_ReadyState(&event.readyState);
        events.push_back(event);
        return S_OK;
    }

    DWORD connect()
    {
        CComQIPtr<IConnectionPointContainer> container(m_browser);
        CComPtr<IConnectionPoint> point;
        EXPECT_EQ(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point), S_OK);
        DWORD cookie = 0;
        EXPECT_EQ(point->Advise(static_cast<IDispatch*>(this), &cookie), S_OK);
        // One cookie is remembered, so a sink supports one connection at a time. The destructor
        // uses it to end a connection the test left open.
        m_cookie = cookie;
        return cookie;
    }

    void disconnect(DWORD cookie)
    {
        CComQIPtr<IConnectionPointContainer> container(m_browser);
        CComPtr<IConnectionPoint> point;
        // ASSERT is possible here because the function returns void; it leaves before a null
        // connection point could be used.
        ASSERT_EQ(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point), S_OK);
        EXPECT_EQ(point->Unadvise(cookie), S_OK);
        // Zero marks the sink as disconnected, so the destructor does not call Unadvise again.
        m_cookie = 0;
    }

    std::vector<std::u16string> addresses() const
    {
        std::vector<std::u16string> seen;
        for (const Event& event : events)
            seen.push_back(event.address);
        return seen;
    }

    int references = 1;
    std::vector<Event> events;

private:
    IWebBrowser2* m_browser;
    DWORD m_cookie = 0;
};

// Gives null when the browser has no document or the object does not answer to IHTMLDocument2. The
// result holds its own reference, so it outlives the local dispatch pointer.
CComPtr<IHTMLDocument2> topDocument(ScriptedHost& host)
{
    CComPtr<IDispatch> dispatch;
    EXPECT_EQ(host.browser()->get_Document(&dispatch), S_OK);
    return CComQIPtr<IHTMLDocument2>(dispatch.p);
}

std::u16string addressOf(IHTMLDocument2* document)
{
    CComBSTR address;
    EXPECT_EQ(document->get_URL(&address), S_OK);
    // Copied into a string because the view points into address, which frees its BSTR on return.
    return std::u16string(address.view());
}

// The document of frame `index` of `document`, as a page scanner reaches it.
HRESULT frameDocument(IHTMLDocument2* document, LONG index, CComPtr<IHTMLDocument2>& frame)
{
    CComPtr<IHTMLFramesCollection2> frames;
    HRESULT hr = document->get_frames(&frames);
    // The HRESULT of the failing step is handed back unchanged, which lets a test tell a refused
    // frame from an index out of range.
    if (FAILED(hr))
        return hr;
    CComVariant position(index);
    VARIANT window;
    hr = frames->item(&position, &window);
    if (FAILED(hr))
        return hr;
    CComVariant held;
    // Moves the result into held without copying it, so its reference is released on every return
    // below.
    held.Attach(&window);
    if (held.vt != VT_DISPATCH)
        return E_UNEXPECTED;
    CComQIPtr<IHTMLWindow2> frameWindow(held.pdispVal);
    if (!frameWindow)
        return E_NOINTERFACE;
    return frameWindow->get_document(&frame);
}

// Five documents: the top one, three direct frames and one nested in the first frame. The second
// frame carries its own ready state, which the tests see as READYSTATE_LOADED, and the last one
// belongs to another origin.
const char* const framedPage = R"(
    document url=http://a.test/
    frame url=http://a.test/one.html {
        frame url=http://a.test/one-inner.html
    }
    frame url=http://a.test/two.html ready=2
    frame cross-origin url=http://b.test/ad.html
)";

} // namespace

// A frame completes after the frames inside it, and siblings complete in page order. So
// one-inner.html comes before one.html, then two.html and ad.html, and the top document closes the
// list.
TEST(ScriptedHost, completesFramesInnermostFirstThenTheTopDocument)
{
    auto host = makeHost(framedPage);
    ASSERT_TRUE(host);
    RecordingSink sink(host->browser());
    sink.connect();

    EXPECT_EQ(host->completePage(), 5u);

    EXPECT_EQ(sink.addresses(),
        (std::vector<std::u16string> { u"http://a.test/one-inner.html", u"http://a.test/one.html",
            u"http://a.test/two.html", u"http://b.test/ad.html", u"http://a.test/" }));
    std::vector<READYSTATE> states;
    for (const auto& event : sink.events) {
        EXPECT_EQ(event.member, DISPID_DOCUMENTCOMPLETE);
        EXPECT_EQ(event.argumentCount, 2u);
        EXPECT_EQ(event.documentType, VT_DISPATCH);
        EXPECT_NE(event.document, nullptr);
        EXPECT_EQ(event.addressType, VT_BYREF | VT_VARIANT);
        states.push_back(event.readyState);
    }
    // Frames complete while the page is still loading and so see READYSTATE_INTERACTIVE, except
    // two.html with its own state. Just the last event, the top document's, sees
    // READYSTATE_COMPLETE.
    EXPECT_EQ(states,
        (std::vector<READYSTATE> { READYSTATE_INTERACTIVE, READYSTATE_INTERACTIVE,
            READYSTATE_LOADED, READYSTATE_INTERACTIVE, READYSTATE_COMPLETE }));

    // The top document's event carries the document the browser gives.
    CComPtr<IHTMLDocument2> top = topDocument(*host);
    // The two pointers have different interface types, so the objects are compared by identity and
    // not by pointer value.
    EXPECT_TRUE(CComPtr<IDispatch>(sink.events.back().document).IsEqualObject(top));
}

TEST(ScriptedHost, laterCompletionSeesTheCurrentStateUnlessTheDocumentHasItsOwn)
{
    auto host = makeHost(framedPage);
    ASSERT_TRUE(host);
    RecordingSink sink(host->browser());
    sink.connect();
    host->completePage();
    // Drops the five events of the page load, so that the indexes below count from the later
    // completions.
    sink.events.clear();

    EXPECT_TRUE(host->completeDocument("http://a.test/one.html"));
    EXPECT_TRUE(host->completeDocument("http://a.test/two.html"));
    // An address that matches no document gives false and sends no event, hence two events from
    // three calls.
    EXPECT_FALSE(host->completeDocument("http://a.test/none.html"));
    ASSERT_EQ(sink.events.size(), 2u);
    // The page has finished by now, so one.html reads READYSTATE_COMPLETE where it first read
    // READYSTATE_INTERACTIVE; two.html still reports its own state.
    EXPECT_EQ(sink.events[0].readyState, READYSTATE_COMPLETE);
    EXPECT_EQ(sink.events[1].readyState, READYSTATE_LOADED);
}

TEST(ScriptedHost, eventsReachEverySinkUntilItDisconnects)
{
    auto host = makeHost("document url=http://a.test/\n");
    ASSERT_TRUE(host);
    RecordingSink first(host->browser());
    RecordingSink second(host->browser());
    const DWORD cookie = first.connect();
    second.connect();
    EXPECT_EQ(host->connectionCount(), 2u);
    // The sink's initial reference plus the one held by the connection; disconnecting brings it
    // back to 1.
    EXPECT_EQ(first.references, 2);

    host->completePage();
    first.disconnect(cookie);
    host->completePage();

    // The first sink saw just the completion before it disconnected, the second sink saw both.
    EXPECT_EQ(first.events.size(), 1u);
    EXPECT_EQ(second.events.size(), 2u);
    EXPECT_EQ(first.references, 1);
    // The result counts the sinks reached, and one is still connected. The null document arrives
    // at the sink as null.
    EXPECT_EQ(host->fireDocumentComplete(nullptr, u"x"), 1u);
    EXPECT_EQ(second.events.back().document, nullptr);
}

TEST(ScriptedHost, documentModelAnswersAsThePageSays)
{
    // In a raw string the backslash escapes reach the host as plain text, so decoding them is the
    // host's work. The seven lines after the document line become items 0 to 6, in order.
    auto host = makeHost(R"(
        document url=http://a.test/
        img src=http://a.test/1.png width=120 height=80
        element span
        opaque
        hole
        error
        img src=? width=? height=7
        img src="http://a.test/\u00E9\uD800.png"
    )");
    ASSERT_TRUE(host);
    CComPtr<IHTMLDocument2> document = topDocument(*host);
    ASSERT_TRUE(document);
    EXPECT_EQ(addressOf(document), u"http://a.test/");
    CComPtr<IHTMLElementCollection> images;
    ASSERT_EQ(document->get_images(&images), S_OK);
    LONG length = 0;
    ASSERT_EQ(images->get_length(&length), S_OK);
    ASSERT_EQ(length, 7);

    auto item = [&](ULONG index, CComPtr<IDispatch>& element) {
        CComVariant position(index, VT_UINT);
        CComVariant nothing;
        return images->item(position, nothing, &element);
    };
    CComPtr<IDispatch> element;
    ASSERT_EQ(item(0, element), S_OK);
    CComQIPtr<IHTMLImgElement> picture(element.p);
    ASSERT_TRUE(picture);
    LONG width = 0, height = 0;
    CComBSTR href;
    EXPECT_EQ(picture->get_width(&width), S_OK);
    EXPECT_EQ(picture->get_height(&height), S_OK);
    EXPECT_EQ(picture->get_href(&href), S_OK);
    EXPECT_EQ(width, 120);
    EXPECT_EQ(height, 80);
    EXPECT_EQ(href.view(), u"http://a.test/1.png");

    // The span answers to IHTMLElement but not to IHTMLImgElement, and the opaque item not even to
    // IHTMLElement, so a client must query before it uses an item.
    ASSERT_EQ(item(1, element), S_OK);
    EXPECT_TRUE(CComQIPtr<IHTMLElement>(element.p));
    EXPECT_FALSE(CComQIPtr<IHTMLImgElement>(element.p));
    ASSERT_EQ(item(2, element), S_OK);
    EXPECT_FALSE(CComQIPtr<IHTMLElement>(element.p));
    // A hole, like index 99 past the end, reports S_OK with a null element: success alone does not
    // prove that there is one. Item 4, the error line, fails outright.
    EXPECT_EQ(item(3, element), S_OK);
    EXPECT_FALSE(element);
    EXPECT_TRUE(FAILED(item(4, element)));
    EXPECT_EQ(item(99, element), S_OK);
    EXPECT_FALSE(element);

    ASSERT_EQ(item(5, element), S_OK);
    picture = element.p;
    ASSERT_TRUE(picture);
    // Each question mark makes just that property fail; the height of the same image is still read
    // as 7.
    EXPECT_TRUE(FAILED(picture->get_href(&href)));
    EXPECT_TRUE(FAILED(picture->get_width(&width)));
    EXPECT_EQ(picture->get_height(&height), S_OK);
    EXPECT_EQ(height, 7);

    ASSERT_EQ(item(6, element), S_OK);
    picture = element.p;
    ASSERT_EQ(picture->get_href(&href), S_OK);
    // An unpaired surrogate cannot be written as an escape in a literal, so it is appended as a
    // number. It must come back unchanged, not replaced or dropped.
    EXPECT_EQ(href.view(), std::u16string(u"http://a.test/\u00E9") + char16_t(0xD800) + u".png");
}

TEST(ScriptedHost, framesLeadToTheirDocumentsExceptAcrossOrigins)
{
    auto host = makeHost(framedPage);
    ASSERT_TRUE(host);
    CComPtr<IHTMLDocument2> top = topDocument(*host);
    ASSERT_TRUE(top);
    CComPtr<IHTMLFramesCollection2> frames;
    ASSERT_EQ(top->get_frames(&frames), S_OK);
    LONG length = 0;
    ASSERT_EQ(frames->get_length(&length), S_OK);
    // Counts direct frames only; one-inner.html is reached through frame 0. The cross-origin frame
    // is counted although its document is refused below.
    EXPECT_EQ(length, 3);

    CComPtr<IHTMLDocument2> frame;
    ASSERT_EQ(frameDocument(top, 0, frame), S_OK);
    EXPECT_EQ(addressOf(frame), u"http://a.test/one.html");
    CComPtr<IHTMLDocument2> inner;
    ASSERT_EQ(frameDocument(frame, 0, inner), S_OK);
    EXPECT_EQ(addressOf(inner), u"http://a.test/one-inner.html");
    ASSERT_EQ(frameDocument(top, 1, frame), S_OK);
    EXPECT_EQ(addressOf(frame), u"http://a.test/two.html");
    EXPECT_EQ(frameDocument(top, 2, frame), E_ACCESSDENIED);
    // Valid indexes are 0 to 2. Past the end this collection reports an error, unlike the image
    // collection, which gives S_OK and null.
    EXPECT_EQ(frameDocument(top, 3, frame), E_INVALIDARG);
}

TEST(ScriptedHost, refusedCollectionsAndMissingDocument)
{
    auto host = makeHost("document url=http://a.test/ images=refused frames=refused\n");
    ASSERT_TRUE(host);
    CComPtr<IHTMLDocument2> top = topDocument(*host);
    CComPtr<IHTMLElementCollection> images;
    CComPtr<IHTMLFramesCollection2> frames;
    EXPECT_TRUE(FAILED(top->get_images(&images)));
    EXPECT_TRUE(FAILED(top->get_frames(&frames)));
    EXPECT_FALSE(images);

    auto empty = makeHost("document none\n");
    ASSERT_TRUE(empty);
    CComPtr<IDispatch> document;
    // Having no document is a success with a null pointer, not an error, and completePage then has
    // nothing to announce.
    EXPECT_EQ(empty->browser()->get_Document(&document), S_OK);
    EXPECT_FALSE(document);
    EXPECT_EQ(empty->completePage(), 0u);
}

TEST(ScriptedHost, bandSiteGivesWindowInputSiteAndTheBrowserService)
{
    auto host = makeHost("document url=http://a.test/\n");
    ASSERT_TRUE(host);
    CComQIPtr<IOleWindow> window(host->bandSite());
    ASSERT_TRUE(window);
    HWND handle = 0;
    EXPECT_EQ(window->GetWindow(&handle), S_OK);
    EXPECT_EQ(handle, host->window());
    EXPECT_TRUE(IsWindow(handle));
    EXPECT_EQ(window->GetWindow(nullptr), E_INVALIDARG);

    CComQIPtr<IInputObjectSite> inputSite(host->bandSite());
    ASSERT_TRUE(inputSite);
    inputSite->OnFocusChangeIS(nullptr, TRUE);
    EXPECT_EQ(host->focusReports(), 1);
    EXPECT_TRUE(host->lastFocus());

    CComQIPtr<IOleCommandTarget> commands(host->bandSite());
    ASSERT_TRUE(commands);
    CComQIPtr<IServiceProvider> services(commands.p);
    ASSERT_TRUE(services);
    CComPtr<IWebBrowser2> browser;
    ASSERT_EQ(services->QueryService(
                  SID_SWebBrowserApp, IID_IWebBrowser2, reinterpret_cast<void**>(&browser)),
        S_OK);
    EXPECT_TRUE(browser.IsEqualObject(host->browser()));
    // The service identifier decides: the interface that was just obtained under
    // SID_SWebBrowserApp is refused when its own identifier names the service.
    EXPECT_EQ(services->QueryService(
                  IID_IWebBrowser2, IID_IWebBrowser2, reinterpret_cast<void**>(&browser)),
        E_NOINTERFACE);
}

TEST(ScriptedHost, siteCanLackEachOfItsParts)
{
    auto host = makeHost("site window=none input-site=none services=none\ndocument url=a\n");
    ASSERT_TRUE(host);
    CComQIPtr<IOleWindow> window(host->bandSite());
    // Starts non-zero, so that the check for 0 proves GetWindow cleared it when it failed.
    HWND handle = 1;
    EXPECT_EQ(window->GetWindow(&handle), E_FAIL);
    EXPECT_EQ(handle, 0u);
    // input-site=none removes the interface itself, whereas window=none and services=none leave
    // theirs in place and make the call fail.
    EXPECT_FALSE(CComQIPtr<IInputObjectSite>(host->bandSite()));
    CComQIPtr<IServiceProvider> services(host->bandSite());
    CComPtr<IWebBrowser2> browser;
    EXPECT_EQ(services->QueryService(
                  SID_SWebBrowserApp, IID_IWebBrowser2, reinterpret_cast<void**>(&browser)),
        E_NOINTERFACE);
}

TEST(ScriptedHost, recordsShowBrowserBar)
{
    auto host = makeHost("document url=a\n");
    ASSERT_TRUE(host);
    CComVariant classId(u"{49CED7F2-1149-44CB-8063-31D999414392}");
    CComVariant show(true);
    // Left empty, which the host must record as no size given.
    CComVariant size;
    EXPECT_EQ(host->browser()->ShowBrowserBar(&classId, &show, &size), S_OK);
    ASSERT_EQ(host->showBrowserBarCalls().size(), 1u);
    EXPECT_EQ(host->showBrowserBarCalls()[0].classId, u"{49CED7F2-1149-44CB-8063-31D999414392}");
    EXPECT_TRUE(host->showBrowserBarCalls()[0].show);
    EXPECT_FALSE(host->showBrowserBarCalls()[0].sizeGiven);
}

TEST(ScriptedHost, windowEndsWithTheHost)
{
    // Declared outside the block so that the handle value outlives the host and can be tested
    // after the window is gone.
    HWND handle = 0;
    {
        auto host = makeHost("document url=a\n");
        ASSERT_TRUE(host);
        handle = host->window();
        EXPECT_TRUE(IsWindow(handle));
    }
    EXPECT_FALSE(IsWindow(handle));
}
