/*
 * Connects recording sinks to an event source and checks who is called, in what order and who
 * keeps whom alive. The fixture creates the source and fetches its page event point; a test then
 * advises sinks, fires DocumentComplete and compares the shared journal with the exact lines it
 * expects. An entry reads name:member:address, so a missing, repeated or misplaced call shows up.
 * The sinks live on the test's stack, so a test has to disconnect them or release the source
 * before it returns.
 */
#include "platform/com/ConnectionPoint.h"
#include "platform/com/ComModule.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// {34A715A0-6587-11D0-924A-0020AFC7AC4D}: the browser's page events.
constexpr IID DIID_PageEvents
    = { 0x34A715A0, 0x6587, 0x11D0, { 0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D } };
// {0D2F7A10-8C1B-4E4A-B0C3-5E6F70819203}
constexpr IID DIID_OtherEvents
    = { 0x0D2F7A10, 0x8C1B, 0x4E4A, { 0xB0, 0xC3, 0x5E, 0x6F, 0x70, 0x81, 0x92, 0x03 } };
constexpr DISPID DISPID_DOCUMENTCOMPLETE = 259;

// The source is created against this module, and the last test reads its lock count to see whether
// the source still exists.
lumora::com::ComModule g_module;

// An event source, as a browser object embeds its points.
class EventSource : public IConnectionPointContainer {
public:
    EventSource()
        : m_pageEvents(*this, DIID_PageEvents)
        , m_otherEvents(*this, DIID_OtherEvents)
    { }
    void* interfaceFor(REFIID iid)
    {
        // The cast happens before the pointer becomes void*, because the receiver will use it as
        // this very interface. No reference is added here.
        if (iid == IID_IUnknown || iid == IID_IConnectionPointContainer)
            return static_cast<IConnectionPointContainer*>(this);
        return nullptr;
    }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override
    {
        *points = nullptr;
        return E_NOTIMPL;
    }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override
    {
        // Both points are offered to the search, and riid decides between them. An interface
        // neither point serves, such as IID_IDispatch, ends in CONNECT_E_NOCONNECTION.
        return lumora::com::ConnectionPoint::find({ &m_pageEvents, &m_otherEvents }, riid, point);
    }
    lumora::com::ConnectionPoint& pageEvents() { return m_pageEvents; }

private:
    lumora::com::ConnectionPoint m_pageEvents;
    lumora::com::ConnectionPoint m_otherEvents;
};

// A sink that records what it receives and can run a step inside its handler.
class Sink : public IDispatch {
public:
    // The journal is held by reference and shared between sinks, which is what makes the order of
    // calls across them visible.
    explicit Sink(std::string name, std::vector<std::string>& journal, bool offersEvents = true)
        : m_name(std::move(name))
        , m_journal(journal)
        , m_offersEvents(offersEvents)
    { }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        // With offersEvents false the sink still answers as IUnknown and IDispatch but not for the
        // page events, which is the case Advise has to refuse.
        if (iid == IID_IUnknown || iid == IID_IDispatch
            || (m_offersEvents && iid == DIID_PageEvents)) {
            AddRef();
            *out = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++references); }
    // Nothing is deleted at zero, so a test can still read the count and the journal of a sink
    // that has lost its last reference.
    ULONG Release() override { return static_cast<ULONG>(--references); }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*,
        EXCEPINFO*, UINT*) override
    {
        std::string entry = m_name + ":" + std::to_string(member);
        // Index 1 follows the order of the call, not of the array: the address is the second
        // parameter of DocumentComplete and therefore sits in arguments[0].
        VARIANTARG* address = lumora::com::dispatchArgument(params, 1);
        if (address && address->vt == (VT_VARIANT | VT_BYREF) && address->pvarVal->vt == VT_BSTR)
            entry += ":" + lumora::com::bstrToUtf8(address->pvarVal->bstrVal);
        if (flags != DISPATCH_METHOD)
            entry += ":not a method call";
        m_journal.push_back(entry);
        // A count of zero here means the point calls a sink that it no longer holds. The extra
        // entry then breaks the exact journal comparison.
        if (references <= 0)
            m_journal.push_back(m_name + ": called without a reference");
        // Runs after the entry is written, so the delivery is on record even when the step
        // disconnects this sink.
        if (duringEvent)
            duringEvent();
        return S_OK;
    }

    int references = 1;
    std::function<void()> duringEvent;

private:
    std::string m_name;
    std::vector<std::string>& m_journal;
    bool m_offersEvents;
};

class ConnectionPointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HRESULT hr = S_OK;
        // Attach takes over the reference that create returns without adding one. An extra
        // reference would keep the source alive after the last test has released everything.
        m_source.Attach(lumora::com::ComObject<EventSource>::create(g_module, &hr));
        ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(m_source->FindConnectionPoint(DIID_PageEvents, &m_point), S_OK);
    }

    // DocumentComplete(document, &address), arguments in reverse order.
    void fireDocumentComplete(const char16_t* address)
    {
        VARIANT url;
        VariantInit(&url);
        url.vt = VT_BSTR;
        url.bstrVal = SysAllocString(address);
        VARIANTARG arguments[2];
        VariantInit(&arguments[0]);
        // The address travels as a pointer to another VARIANT, the form Invoke checks for before
        // it reads the text.
        arguments[0].vt = VT_VARIANT | VT_BYREF;
        arguments[0].pvarVal = &url;
        VariantInit(&arguments[1]);
        arguments[1].vt = VT_DISPATCH;
        arguments[1].pdispVal = nullptr;
        DISPPARAMS params { arguments, nullptr, 2, 0 };
        // The downcast holds because SetUp created the object as a ComObject of EventSource. fire
        // is called on the source's own point, not through m_point.
        static_cast<EventSource*>(m_source.p)->pageEvents().fire(DISPID_DOCUMENTCOMPLETE, &params);
        // url owns the string and arguments[0] merely points to it, so it is freed once, and only
        // after the sinks have read it.
        VariantClear(&url);
    }

    CComPtr<IConnectionPointContainer> m_source;
    CComPtr<IConnectionPoint> m_point;
    std::vector<std::string> m_journal;
};

TEST_F(ConnectionPointTest, everyConnectedSinkGetsTheEventInOrder)
{
    Sink first("first", m_journal);
    Sink second("second", m_journal);
    DWORD firstCookie = 0;
    DWORD secondCookie = 0;
    ASSERT_EQ(m_point->Advise(&first, &firstCookie), S_OK);
    ASSERT_EQ(m_point->Advise(&second, &secondCookie), S_OK);
    EXPECT_NE(firstCookie, 0u);
    EXPECT_NE(firstCookie, secondCookie);
    EXPECT_EQ(first.references, 2) << "the point keeps one reference per connection";

    fireDocumentComplete(u"http://127.0.0.1/page.html");
    EXPECT_EQ(m_journal,
        (std::vector<std::string> {
            "first:259:http://127.0.0.1/page.html", "second:259:http://127.0.0.1/page.html" }));

    ASSERT_EQ(m_point->Unadvise(firstCookie), S_OK);
    EXPECT_EQ(first.references, 1);
    m_journal.clear();
    fireDocumentComplete(u"about:blank");
    EXPECT_EQ(m_journal, (std::vector<std::string> { "second:259:about:blank" }));
    // The sinks go out of scope before the fixture's m_source does. A connection left open would
    // make the point release a sink that is already gone.
    m_point->Unadvise(secondCookie);
}

TEST_F(ConnectionPointTest, refusesUnknownCookiesAndForeignSinks)
{
    Sink sink("sink", m_journal);
    DWORD cookie = 0;
    ASSERT_EQ(m_point->Advise(&sink, &cookie), S_OK);
    // Only one connection exists, so zero, the number after its cookie and the largest DWORD must
    // all miss without disturbing it. The Unadvise that follows proves it is still there.
    for (DWORD wrong : { DWORD(0), cookie + 1, DWORD(0xFFFFFFFF) })
        EXPECT_EQ(m_point->Unadvise(wrong), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(m_point->Unadvise(cookie), S_OK);
    EXPECT_EQ(m_point->Unadvise(cookie), CONNECT_E_NOCONNECTION) << "a cookie works once";

    Sink stranger("stranger", m_journal, false);
    // Starts at a nonzero number so that the zero expected below can only come from Advise
    // clearing it on refusal.
    DWORD strangerCookie = 123;
    EXPECT_EQ(m_point->Advise(&stranger, &strangerCookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(strangerCookie, 0u);
    // Any reference taken while the sink was being asked for the event interface has been given
    // back.
    EXPECT_EQ(stranger.references, 1);
    EXPECT_EQ(m_point->Advise(nullptr, &strangerCookie), E_POINTER);

    CComPtr<IConnectionPoint> none;
    EXPECT_EQ(m_source->FindConnectionPoint(IID_IDispatch, &none), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(none.p, nullptr);
    IEnumConnections* connections = nullptr;
    EXPECT_EQ(m_point->EnumConnections(&connections), E_NOTIMPL);
}

TEST_F(ConnectionPointTest, sinksMayDisconnectDuringAnEvent)
{
    Sink first("first", m_journal);
    Sink second("second", m_journal);
    Sink third("third", m_journal);
    DWORD cookies[3] = {};
    m_point->Advise(&first, &cookies[0]);
    m_point->Advise(&second, &cookies[1]);
    m_point->Advise(&third, &cookies[2]);
    // The first sink leaves, and removes the third, from inside its handler.
    first.duringEvent = [&] {
        m_point->Unadvise(cookies[0]);
        m_point->Unadvise(cookies[2]);
    };
    // Only the point held these two: the event must keep them alive for its call.
    first.references = 1;
    // Advise had raised each count to 2. Setting it to 1 takes away the test's own share, so the
    // Unadvise inside the handler gives up the point's last reference. Without a reference held by
    // the running event, the third sink would be called at zero and journal that.
    third.references = 1;

    fireDocumentComplete(u"x");
    EXPECT_EQ(
        m_journal, (std::vector<std::string> { "first:259:x", "second:259:x", "third:259:x" }))
        << "the event goes on to the sinks it started with";
    EXPECT_EQ(first.references, 0);
    EXPECT_EQ(third.references, 0);

    m_journal.clear();
    // The removals do count for the next event, which reaches only the second sink.
    fireDocumentComplete(u"y");
    EXPECT_EQ(m_journal, (std::vector<std::string> { "second:259:y" }));
    m_point->Unadvise(cookies[1]);
}

TEST_F(ConnectionPointTest, pointBelongsToItsContainer)
{
    IID iid {};
    ASSERT_EQ(m_point->GetConnectionInterface(&iid), S_OK);
    EXPECT_TRUE(iid == DIID_PageEvents);
    CComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(m_point->GetConnectionPointContainer(&container), S_OK);
    // Compares object identity rather than raw pointers, so it holds whichever interface each
    // pointer was fetched through.
    EXPECT_TRUE(container.IsEqualObject(m_source));

    Sink sink("sink", m_journal);
    DWORD cookie = 0;
    m_point->Advise(&sink, &cookie);
    // Holding only the point keeps the whole object, and its connections, alive.
    container.Release();
    m_source.Release();
    // m_point is now the only reference from outside, yet the module still counts one living
    // object and the sink still has its connection.
    EXPECT_EQ(g_module.lockCount(), 1);
    EXPECT_EQ(sink.references, 2);
    m_point.Release();
    EXPECT_EQ(g_module.lockCount(), 0);
    EXPECT_EQ(sink.references, 1) << "destroying the source releases its sinks";
}

} // namespace
