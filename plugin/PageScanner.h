#pragma once

// PageScanner: the page collector of one browser window. It listens to the browser's
// DocumentComplete events, decides whether a completed page is collected automatically,
// and walks the page's documents (each direct frame's document, then the top document),
// writing the full addresses of each document's pictures into a transfer file in the
// transfer folder (the temporary folder's "QEL/") and queueing one image event that
// names the file, for the viewer to download the pictures.
//
// Automatic collection of a completed document needs all of: the browser's ready state
// complete, automatic collection on (StopSavingValue 0), the viewer's window alive or a
// compaction under way, an address other than exactly "about:blank", and, while visited
// pages are ignored (IgnoreValue), an address new to the machine's visited list (checked
// and added under the named mutex "Lumora2213"). CollectPage skips these tests; the
// toolbar's save command calls it directly.
//
// Transfer files are named "%d%d%s" from collectorId, documentSequence and ".tmp", and hold
// the archived address list (an MFC-style string array). Because the two numbers are
// written without a separator, two events can share a name (1 with 23 and 12 with 3 both
// give "123.tmp"). The name search therefore treats a file whose name belongs to an event
// that is queued, or handed to the viewer and not yet taken, like a file it cannot
// remove: it moves on to the next sequence number and never deletes it. All collectors
// of the machine also take the named mutex "QELTransferNames" from the name search until
// their event is queued, so that none deletes or overwrites a file another has just
// written and not yet queued.
//
// The scanner is its own event sink (IUnknown, IDispatch, DWebBrowserEvents2). Its
// AddRef and Release do nothing: it lives as long as its owner (the band) keeps it, and
// it disconnects itself when it is destroyed. Everything runs on the browser window's
// thread; the scanner shows nothing and reports nothing: every refusal is silent.

#include "platform/afx/core/CStringArray.h"
#include "platform/browser/HtmlDocument.h"
#include "platform/browser/WebBrowser.h"

#include <memory>
#include <optional>
#include <string>

class PageScanner : public DWebBrowserEvents2 {
public:
    // Takes the collector's number (ComGetID) and opens the machine-wide locks.
    PageScanner();
    ~PageScanner();
    PageScanner(const PageScanner&) = delete;
    PageScanner& operator=(const PageScanner&) = delete;

    // Disconnects any earlier browser, keeps `browser` and connects to its events. When
    // the connection fails the browser is still kept (CollectPage works), and no events
    // arrive; the result says why. A null browser only disconnects.
    HRESULT Connect(IWebBrowser2* browser);
    // Cancels the event connection and releases the browser.
    void Disconnect();
    bool IsConnected() const;

    // The DocumentComplete handler: `document` is the completed document's object (the
    // event is ignored without one), `address` a variant holding its address text,
    // directly or by reference.
    void OnDocumentComplete(IDispatch* document, VARIANT* address);
    // Collects every direct frame's document, then the top document.
    void CollectPage();
    // One transfer file and one image event for the pictures of `document` that pass the
    // size filter; the sequence number is used up even when none does.
    void CollectDocument(IHTMLDocument2* document);

    SHORT collectorId() const;
    // The number the next collected document starts its name search with.
    SHORT documentSequence() const;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(
        REFIID riid, LPOLESTR* names, UINT nameCount, LCID locale, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
        VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

private:
    bool IsNewPage(std::string& address);
    void HandOver(CStringArray& addresses);
    // Writes the list under a free name; true when the file was written whole.
    bool WriteTransferFile(CStringArray& addresses);
    // The path of a free name in `folder`, within 100 attempts; advances the sequence
    // past names that cannot be had.
    std::optional<std::string> FindFreeName(const std::string& folder);
    void AdvanceSequence();

    struct State;
    std::unique_ptr<State> m_state;
};
