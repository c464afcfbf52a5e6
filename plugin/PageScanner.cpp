/*
 * Listens to a browser's events and, when a page has finished loading, collects the addresses of
 * its pictures for another process. Invoke passes DocumentComplete to OnDocumentComplete, which
 * checks the shared options and the visited list before CollectPage walks the frames and the top
 * document. Each document with matching pictures becomes one transfer file, named from the
 * collector id and a sequence number, followed by a queued event with the same two numbers. Two
 * named mutexes guard the visited list and the transfer names between processes.
 */
#include "plugin/PageScanner.h"

#include "qelcom1/QelCom1.h"
#include "qelcom1/TransferNames.h"

#include "platform/afx/core/CArchive.h"
#include "platform/afx/core/CFile.h"
#include "platform/com/ComBstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ComVariant.h"
#include "platform/com/Connections.h"
#include "platform/com/TextConversion.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Handles.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Mutexes.h"
#include "platform/kernel/TempFiles.h"
#include "platform/user/WindowQueries.h"

#include <atomic>
#include <cstdio>
#include <optional>

namespace {

// Processes that create a mutex under the same name share one object, so both names must match
// those used by the other processes or the exclusion is lost.
constexpr const char* VisitedListLockName = "Lumora2213";
constexpr const char* TransferNamesLockName = "QELTransferNames";
// Long enough for any collector's write and queueing; a holder that hangs beyond it costs
// this document only.
constexpr DWORD TransferNamesWaitMs = 10000;
// Bounds the search in FindFreeName, which runs while the transfer names mutex is held and keeps
// other collectors waiting.
constexpr int NameAttempts = 100;

// Options are single words of the shared record that other processes change at any time.
LONG liveOption(LONG& field)
{
    // Reads the field afresh on every call, so two calls for one option can give different
    // answers.
    return std::atomic_ref<LONG>(field).load(std::memory_order_acquire);
}

// Collector 3 with sequence 12 gives "312.tmp", and with sequence -5 "3-5.tmp". Two 16-bit numbers
// take at most 12 characters, so the buffer has ample room.
std::string transferFileName(SHORT collectorId, SHORT documentSequence)
{
    char name[32];
    std::snprintf(name, sizeof name, "%d%d%s", collectorId, documentSequence, ".tmp");
    return name;
}

std::optional<std::string> transferFolder()
{
    char folder[MAX_PATH];
    const DWORD length = GetTempPath(sizeof folder, folder);
    // GetTempPath answers 0 on failure and the needed size when the buffer is too small; in both
    // cases `folder` holds no usable text.
    if (length == 0 || length >= sizeof folder)
        return std::nullopt;
    return std::string(folder, length) + "QEL/";
}

// Holds a mutex for one scope, when it could be had; abandonment counts as held.
class HeldMutex {
public:
    // The handle stays the caller's and must remain open for the whole scope. A null handle counts
    // as not held, so callers must ask held() before they touch what the mutex guards.
    HeldMutex(HANDLE mutex, DWORD timeoutMs)
        : m_mutex(mutex)
    {
        const DWORD result = mutex ? WaitForSingleObject(mutex, timeoutMs) : WAIT_FAILED;
        m_held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    }
    ~HeldMutex()
    {
        if (m_held)
            ReleaseMutex(m_mutex);
    }
    HeldMutex(const HeldMutex&) = delete;
    HeldMutex& operator=(const HeldMutex&) = delete;
    bool held() const { return m_held; }

private:
    HANDLE m_mutex;
    bool m_held = false;
};

// Converts into a variant of its own, so the event's argument stays as it was. A missing or
// unconvertible address gives an empty text.
std::string addressText(VARIANT* address)
{
    CComVariant text;
    if (!address || FAILED(text.ChangeType(VT_BSTR, address)))
        return {};
    return lumora::com::toUtf8(lumora::com::bstrView(text.bstrVal));
}

bool viewerOrCompaction()
{
    const HWND viewer = ComGetViewerMainWnd();
    // The window handle may outlive its window, so it counts only while IsWindow confirms it.
    return (viewer && IsWindow(viewer)) || ComIsCompactStarted();
}

// The size rule on the laid-out size; a side that cannot be read counts as 0.
bool passesSizeFilter(IHTMLImgElement* picture)
{
    TAG_SAVETHUMBOPTIONS& options = *GetComSaveThumbOptions();
    // With DontSaveValue at 0 the size is not looked at and every picture passes.
    if (liveOption(options.DontSaveValue) == 0)
        return true;
    LONG width = 0;
    LONG height = 0;
    if (FAILED(picture->get_width(&width)))
        width = 0;
    if (FAILED(picture->get_height(&height)))
        height = 0;
    const LONG minimumHeight = liveOption(options.HeightValue);
    const LONG minimumWidth = liveOption(options.WidthValue);
    // The option decides whether one short side is enough to drop a picture. With both minimums at
    // 100, a picture 300 wide and 50 high is dropped when OrAndImages is non-zero and kept when it
    // is 0, because its width suffices. A side equal to its minimum passes.
    if (liveOption(options.OrAndImages) != 0)
        return !(height < minimumHeight || width < minimumWidth);
    return !(height < minimumHeight && width < minimumWidth);
}

// The address of item `index` when it is a picture that passes the filter.
std::optional<CString> pictureAddress(IHTMLElementCollection* images, LONG index)
{
    CComVariant position(static_cast<ULONG>(index), VT_UINT);
    CComVariant unused;
    CComPtr<IDispatch> item;
    if (FAILED(images->item(position, unused, &item)) || !item)
        return std::nullopt;
    CComQIPtr<IHTMLElement> element(item.p);
    if (!element)
        return std::nullopt;
    CComQIPtr<IHTMLImgElement> picture(element.p);
    if (!picture || !passesSizeFilter(picture))
        return std::nullopt;
    CComBSTR href;
    if (FAILED(picture->get_href(&href)))
        return std::nullopt;
    return CString(lumora::com::toUtf8(href.view()));
}

// The document of frame `index`, or null when any step refuses.
CComPtr<IHTMLDocument2> frameDocument(IHTMLFramesCollection2* frames, LONG index)
{
    CComVariant position(index);
    CComVariant frame;
    if (FAILED(frames->item(&position, &frame)))
        return {};
    // The frame may come as either kind of interface pointer. `frame` keeps its reference, and
    // anything else becomes null, which the check on `window` catches.
    IUnknown* object = frame.vt == VT_DISPATCH ? frame.pdispVal
        : frame.vt == VT_UNKNOWN               ? frame.punkVal
                                               : nullptr;
    CComQIPtr<IHTMLWindow2> window(object);
    CComPtr<IHTMLDocument2> document;
    if (!window || FAILED(window->get_document(&document)))
        return {};
    return document;
}

} // namespace

// The cookie means something only while `connected` is true. The two numbers at the end make up
// the name of the next transfer file.
struct PageScanner::State {
    CComPtr<IWebBrowser2> browser;
    DWORD cookie = 0;
    bool connected = false;
    HANDLE visitedLock = nullptr;
    HANDLE transferNamesLock = nullptr;
    SHORT collectorId = 0;
    SHORT documentSequence = 0;

    // Looks the connection point up through the browser each time, so it gives null once the
    // browser has been released.
    CComPtr<IConnectionPoint> eventPoint() const
    {
        CComQIPtr<IConnectionPointContainer> container(browser.p);
        CComPtr<IConnectionPoint> point;
        if (container)
            container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point);
        return point;
    }
};

PageScanner::PageScanner()
    : m_state(std::make_unique<State>())
{
    // FALSE creates the mutex without taking it. A failed creation leaves null, which HeldMutex
    // treats as not held, so the work it guards is skipped.
    m_state->visitedLock = CreateMutex(nullptr, FALSE, VisitedListLockName);
    m_state->transferNamesLock = CreateMutex(nullptr, FALSE, TransferNamesLockName);
    m_state->collectorId = ComGetID();
}

PageScanner::~PageScanner()
{
    // Has to come first: the browser holds a plain pointer to this object, and the fixed reference
    // count does not keep the object alive.
    Disconnect();
    for (HANDLE lock : { m_state->visitedLock, m_state->transferNamesLock }) {
        if (lock)
            CloseHandle(lock);
    }
}

// Any earlier connection is ended first, so there is at most one; a null browser therefore just
// disconnects. If the connection is refused, the browser stays stored until the next Disconnect,
// but IsConnected answers false.
HRESULT PageScanner::Connect(IWebBrowser2* browser)
{
    Disconnect();
    if (!browser)
        return S_OK;
    m_state->browser = browser;
    CComPtr<IConnectionPoint> point = m_state->eventPoint();
    if (!point)
        return CONNECT_E_NOCONNECTION;
    const HRESULT hr = point->Advise(static_cast<IDispatch*>(this), &m_state->cookie);
    m_state->connected = SUCCEEDED(hr);
    return hr;
}

void PageScanner::Disconnect()
{
    // Unadvise must run before the browser is released below, since eventPoint() finds the
    // connection point through it. Calling this without a connection does no harm.
    if (m_state->connected) {
        if (CComPtr<IConnectionPoint> point = m_state->eventPoint())
            point->Unadvise(m_state->cookie);
    }
    m_state->browser.Release();
    m_state->cookie = 0;
    m_state->connected = false;
}

bool PageScanner::IsConnected() const
{
    return m_state->connected;
}

void PageScanner::OnDocumentComplete(IDispatch* document, VARIANT* address)
{
    if (!document)
        return;
    // A missing browser or a failed query leaves the state uninitialised, which the check below
    // treats as a page that is not ready.
    READYSTATE readyState = READYSTATE_UNINITIALIZED;
    if (!m_state->browser || FAILED(m_state->browser->get_ReadyState(&readyState)))
        readyState = READYSTATE_UNINITIALIZED;
    std::string text = addressText(address);

    TAG_SAVETHUMBOPTIONS& options = *GetComSaveThumbOptions();
    if (readyState != READYSTATE_COMPLETE || liveOption(options.StopSavingValue) != 0
        || !viewerOrCompaction() || text == "about:blank")
        return;
    // Comes last because the question itself changes the visited list: a page turned away by an
    // earlier check must not be entered there. With IgnoreValue at 0 the list is not consulted and
    // repeated pages are collected again.
    if (liveOption(options.IgnoreValue) != 0 && !IsNewPage(text))
        return;
    CollectPage();
}

bool PageScanner::IsNewPage(std::string& address)
{
    HeldMutex lock(m_state->visitedLock, INFINITE);
    // Without the lock the page counts as already known and is skipped, rather than touching the
    // shared list unguarded.
    if (!lock.held())
        return false;
    // An answer of 2 is the one that makes the page count as not new.
    return ComAddNewVisitedAddress(address.data(), static_cast<int>(address.size())) != 2;
}

void PageScanner::CollectPage()
{
    if (!m_state->browser)
        return;
    CComPtr<IDispatch> dispatch;
    if (FAILED(m_state->browser->get_Document(&dispatch)) || !dispatch)
        return;
    CComQIPtr<IHTMLDocument2> top(dispatch.p);
    if (!top)
        return;
    CComPtr<IHTMLFramesCollection2> frames;
    LONG frameCount = 0;
    // A page without readable frames still has its top document collected below. Only the direct
    // frames are walked, not frames inside them.
    if (SUCCEEDED(top->get_frames(&frames)) && frames
        && SUCCEEDED(frames->get_length(&frameCount))) {
        for (LONG i = 0; i < frameCount; ++i) {
            if (CComPtr<IHTMLDocument2> document = frameDocument(frames, i))
                CollectDocument(document);
        }
    }
    CollectDocument(top);
}

void PageScanner::CollectDocument(IHTMLDocument2* document)
{
    if (!document)
        return;
    CComPtr<IHTMLElementCollection> images;
    if (FAILED(document->get_images(&images)) || !images)
        return;
    CStringArray addresses;
    LONG length = 0;
    if (FAILED(images->get_length(&length)))
        length = 0;
    for (LONG i = 0; i < length; ++i) {
        if (std::optional<CString> address = pictureAddress(images, i))
            addresses.Add(*address);
    }
    // No pictures means no file and no event.
    if (!addresses.IsEmpty())
        HandOver(addresses);
    // Moves on whether or not the hand-over worked, so the next document starts with a number of
    // its own. The early returns above leave the number as it is.
    AdvanceSequence();
}

void PageScanner::HandOver(CStringArray& addresses)
{
    // From the name search until the event is queued, no other collector may take or
    // clear the name this one settles on.
    HeldMutex names(m_state->transferNamesLock, TransferNamesWaitMs);
    // The event follows only a file that was completely written, so a failed write queues nothing.
    if (!names.held() || !WriteTransferFile(addresses))
        return;
    // Both numbers travel sign-extended; the queue keeps their low 16 bits.
    ComSaveImageEvent(static_cast<unsigned int>(static_cast<LONG>(m_state->collectorId)),
        m_state->documentSequence);
}

bool PageScanner::WriteTransferFile(CStringArray& addresses)
{
    const std::optional<std::string> folder = transferFolder();
    if (!folder)
        return false;
    // The result is not checked because the call also fails when the folder already exists. If
    // there really is no folder, the steps below fail instead.
    CreateDirectory(folder->c_str(), nullptr);
    const std::optional<std::string> path = FindFreeName(*folder);
    if (!path)
        return false;
    CFile file;
    if (!file.Open(path->c_str(), CFile::modeCreate | CFile::modeWrite))
        return false;
    CArchive archive(&file, CArchive::store);
    const bool stored = addresses.Serialize(archive);
    // Closing writes out what the archive still buffers, so an error may show only here. It has to
    // happen before the file is closed, and success needs both results.
    const bool closed = archive.Close();
    file.Close();
    return stored && closed;
}

// Leaves documentSequence at the number in the returned path, which HandOver then puts into the
// event. Starting at 5 with 5 in use and an old file for 6, the first attempt advances to 6, the
// second deletes the file and the third finds 6 free. The caller must hold the transfer names
// mutex, or the name could be taken before the file exists.
std::optional<std::string> PageScanner::FindFreeName(const std::string& folder)
{
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const std::string name = transferFileName(m_state->collectorId, m_state->documentSequence);
        const std::string path = folder + name;
        // A name whose event still waits for the viewer counts as a file that cannot be
        // removed; a leftover nobody waits for is deleted and its name tried again.
        if (qelcom1::IsTransferNameInUse(name.c_str()))
            AdvanceSequence();
        else if (DeleteFile(path.c_str()))
            continue;
        else if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return path;
        else
            AdvanceSequence();
    }
    return std::nullopt;
}

void PageScanner::AdvanceSequence()
{
    // Wraps from 32767 to -32768, as the 16-bit number the viewer rebuilds the name from.
    m_state->documentSequence = static_cast<SHORT>(m_state->documentSequence + 1);
}

SHORT PageScanner::collectorId() const
{
    return m_state->collectorId;
}

SHORT PageScanner::documentSequence() const
{
    return m_state->documentSequence;
}

HRESULT PageScanner::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // All three ids get the same pointer, as the events arrive through IDispatch::Invoke. No
    // reference is added because the count is fixed.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2) {
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The count never changes, so releasing a reference does not delete the object; its owner decides
// when it ends, and the destructor disconnects it.
ULONG PageScanner::AddRef()
{
    return 1;
}

ULONG PageScanner::Release()
{
    return 1;
}

HRESULT PageScanner::GetTypeInfoCount(UINT*)
{
    return E_NOTIMPL;
}

HRESULT PageScanner::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

HRESULT PageScanner::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT PageScanner::Invoke(
    DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*)
{
    // Other events are answered with success and otherwise ignored.
    if (member != DISPID_DOCUMENTCOMPLETE)
        return S_OK;
    VARIANT* document = lumora::com::dispatchArgument(params, 0);
    // An argument that is missing or of another type becomes null, and OnDocumentComplete then
    // returns at once.
    IDispatch* object = document && document->vt == VT_DISPATCH ? document->pdispVal : nullptr;
    OnDocumentComplete(object, lumora::com::dispatchArgument(params, 1));
    return S_OK;
}
