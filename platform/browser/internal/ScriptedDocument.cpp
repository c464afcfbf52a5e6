/*
 * Turns a DocumentDescription into a tree of objects that a page scanner can walk through the
 * usual HTML interfaces. buildDocument() works from the innermost frames outwards: it makes each
 * frame's document and window, notes the frame's completion, and finally joins the images and
 * frames collections into the document. The objects keep what they were built with, and their
 * methods replay it, including the refusals and failures that the description asks for. Those
 * outcomes differ on purpose between null with S_OK, E_FAIL and E_ACCESSDENIED, so that callers
 * can be tested against each.
 */
#include "platform/browser/internal/ScriptedDocument.h"

#include "platform/browser/internal/DispatchStub.h"
#include "platform/browser/internal/HostModule.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComVariant.h"

namespace lumora::browser::scripted {

namespace {

using Kind = ElementDescription::Kind;

template <class T, class Interface, class... Args> CComPtr<Interface> make(Args&&... args)
{
    // The interface id requested below is the one belonging to `Interface`, which is what makes
    // the cast of the pointer's address to void** valid. Keep the two tied together.
    CComPtr<Interface> object;
    lumora::com::ComObject<T>::createInstance(hostModule(),
        lumora::com::InterfaceId<Interface>::value, reinterpret_cast<void**>(&object),
        std::forward<Args>(args)...);
    return object;
}

// An integer position from a variant of any integer kind; nullopt for anything else.
std::optional<LONG> positionOf(const VARIANT& value)
{
    // The conversion goes into a local variant, so the caller's own index is left unchanged.
    CComVariant position;
    if (FAILED(position.ChangeType(VT_I4, &value)))
        return std::nullopt;
    return position.lVal;
}

HRESULT giveText(const std::u16string& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = lumora::com::allocBstr(text);
    // A null BSTR is a valid empty string in COM, so null counts as out of memory only when there
    // was text to copy.
    return *out || text.empty() ? S_OK : E_OUTOFMEMORY;
}

HRESULT giveNumber(const std::optional<LONG>& value, LONG* out)
{
    if (!out)
        return E_POINTER;
    *out = 0;
    // A size that the description leaves unknown gives 0 together with E_FAIL, so a caller that
    // ignores the result reads 0 and not leftover memory.
    if (!value)
        return E_FAIL;
    *out = *value;
    return S_OK;
}

// One class serves pictures and other elements alike. It has the image methods in both cases, but
// interfaceFor() reveals IHTMLImgElement only for a picture, so a scanner has to rely on
// QueryInterface to tell them apart.
class Element : public DispatchStub<IHTMLElement, IHTMLImgElement> {
public:
    explicit Element(ElementDescription description)
        : m_description(std::move(description))
    { }

    void* interfaceFor(REFIID iid)
    {
        // IDispatch is reachable through both bases; the IHTMLElement one is used throughout so
        // that the object has a single identity.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLElement)
            return static_cast<IHTMLElement*>(this);
        if (iid == IID_IHTMLImgElement && m_description.kind == Kind::Picture)
            return static_cast<IHTMLImgElement*>(this);
        return nullptr;
    }

    HRESULT get_tagName(BSTR* name) override { return giveText(m_description.tagName, name); }

    HRESULT get_href(BSTR* address) override
    {
        if (!address)
            return E_POINTER;
        *address = nullptr;
        // No address at all is a failure, whereas an address that is present but empty succeeds
        // with an empty string.
        return m_description.address ? giveText(*m_description.address, address) : E_FAIL;
    }
    HRESULT get_width(LONG* width) override { return giveNumber(m_description.width, width); }
    HRESULT get_height(LONG* height) override { return giveNumber(m_description.height, height); }

private:
    ElementDescription m_description;
};

// Something in the images collection that is no element (a plug-in object, say).
class NonElement : public DispatchStub<IDispatch> {
public:
    void* interfaceFor(REFIID iid)
    {
        return iid == IID_IUnknown || iid == IID_IDispatch ? static_cast<IDispatch*>(this)
                                                           : nullptr;
    }
};

class ElementCollection : public DispatchStub<IHTMLElementCollection> {
public:
    // The kind is stored beside the object because a missing and a failing entry both have a null
    // object, and item() must answer them differently.
    struct Item {
        Kind kind;
        CComPtr<IDispatch> object;
    };

    explicit ElementCollection(std::vector<Item> items)
        : m_items(std::move(items))
    { }

    void* interfaceFor(REFIID iid)
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLElementCollection)
            return static_cast<IHTMLElementCollection*>(this);
        return nullptr;
    }

    // The length includes missing and failing entries, so a loop from 0 to length - 1 runs into
    // them.
    HRESULT get_length(LONG* length) override
    {
        if (!length)
            return E_POINTER;
        *length = static_cast<LONG>(m_items.size());
        return S_OK;
    }

    HRESULT item(VARIANT name, VARIANT, IDispatch** element) override
    {
        if (!element)
            return E_POINTER;
        *element = nullptr;
        const std::optional<LONG> position = positionOf(name);
        if (!position)
            return E_INVALIDARG;
        // A position outside the collection is no error here: the result is S_OK with a null
        // element, the same as for a missing entry. With five entries, positions -1 and 5 both end
        // this way. Callers must therefore test the pointer as well as the result.
        if (*position < 0 || static_cast<std::size_t>(*position) >= m_items.size())
            return S_OK;
        const Item& found = m_items[static_cast<std::size_t>(*position)];
        if (found.kind == Kind::Failing)
            return E_FAIL;
        return found.object ? found.object.CopyTo(element) : S_OK;
    }

private:
    std::vector<Item> m_items;
};

class FrameWindow : public DispatchStub<IHTMLWindow2> {
public:
    FrameWindow(CComPtr<IHTMLDocument2> document, bool crossOrigin)
        : m_document(std::move(document))
        , m_crossOrigin(crossOrigin)
    { }

    void* interfaceFor(REFIID iid)
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLWindow2)
            return static_cast<IHTMLWindow2*>(this);
        return nullptr;
    }

    HRESULT get_document(IHTMLDocument2** document) override
    {
        if (!document)
            return E_POINTER;
        *document = nullptr;
        // A frame of another origin does have its document here, but the window refuses to give it
        // out. The caller sees null and E_ACCESSDENIED.
        return m_crossOrigin ? E_ACCESSDENIED : m_document.CopyTo(document);
    }

private:
    CComPtr<IHTMLDocument2> m_document;
    bool m_crossOrigin;
};

class FramesCollection : public DispatchStub<IHTMLFramesCollection2> {
public:
    explicit FramesCollection(std::vector<CComPtr<IHTMLWindow2>> windows)
        : m_windows(std::move(windows))
    { }

    void* interfaceFor(REFIID iid)
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLFramesCollection2)
            return static_cast<IHTMLFramesCollection2*>(this);
        return nullptr;
    }

    HRESULT item(VARIANT* index, VARIANT* frame) override
    {
        if (!index || !frame)
            return E_POINTER;
        // This overwrites the variant without releasing what it held, so the caller must pass one
        // that owns nothing.
        VariantInit(frame);
        const std::optional<LONG> position = positionOf(*index);
        // Unlike ElementCollection::item(), a position out of range is an error here.
        if (!position || *position < 0 || static_cast<std::size_t>(*position) >= m_windows.size())
            return E_INVALIDARG;
        frame->vt = VT_DISPATCH;
        IHTMLWindow2* window = m_windows[static_cast<std::size_t>(*position)];
        // The returned variant owns one reference, which the caller gives back with VariantClear.
        window->AddRef();
        frame->pdispVal = window;
        return S_OK;
    }

    HRESULT get_length(LONG* length) override
    {
        if (!length)
            return E_POINTER;
        *length = static_cast<LONG>(m_windows.size());
        return S_OK;
    }

private:
    std::vector<CComPtr<IHTMLWindow2>> m_windows;
};

// The two refusals are independent of each other and of the content: a refused collection may have
// been built with entries, and get_URL() still answers.
class Document : public DispatchStub<IHTMLDocument2> {
public:
    Document(const DocumentDescription& description, CComPtr<IHTMLElementCollection> images,
        CComPtr<IHTMLFramesCollection2> frames)
        : m_address(description.address)
        , m_imagesRefused(description.imagesRefused)
        , m_framesRefused(description.framesRefused)
        , m_images(std::move(images))
        , m_frames(std::move(frames))
    { }

    void* interfaceFor(REFIID iid)
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLDocument2)
            return static_cast<IHTMLDocument2*>(this);
        return nullptr;
    }

    HRESULT get_images(IHTMLElementCollection** images) override
    {
        if (!images)
            return E_POINTER;
        *images = nullptr;
        return m_imagesRefused ? E_ACCESSDENIED : m_images.CopyTo(images);
    }

    HRESULT get_frames(IHTMLFramesCollection2** frames) override
    {
        if (!frames)
            return E_POINTER;
        *frames = nullptr;
        return m_framesRefused ? E_ACCESSDENIED : m_frames.CopyTo(frames);
    }

    HRESULT get_URL(BSTR* address) override { return giveText(m_address, address); }

private:
    std::u16string m_address;
    bool m_imagesRefused;
    bool m_framesRefused;
    CComPtr<IHTMLElementCollection> m_images;
    CComPtr<IHTMLFramesCollection2> m_frames;
};

CComPtr<IDispatch> buildItem(const ElementDescription& description)
{
    switch (description.kind) {
    case Kind::Picture:
    case Kind::OtherElement:
        return make<Element, IDispatch>(description);
    case Kind::NonElement:
        return make<NonElement, IDispatch>();
    case Kind::Missing:
    case Kind::Failing:
        break;
    }
    // Missing and failing entries have no object; item() tells them apart by the kind that
    // buildImages() stores with them.
    return {};
}

CComPtr<IHTMLElementCollection> buildImages(const std::vector<ElementDescription>& elements)
{
    std::vector<ElementCollection::Item> items;
    items.reserve(elements.size());
    // Every description gets an entry, even one without an object, so positions in the collection
    // match the order in the description.
    for (const ElementDescription& element : elements)
        items.push_back({ element.kind, buildItem(element) });
    return make<ElementCollection, IHTMLElementCollection>(std::move(items));
}

} // namespace

// Calls itself for each frame before noting that frame, which yields the inner-first order. Take a
// top document with frames A and B, where A contains C: the recursion into A appends C, then this
// call appends A and B, and the caller adds the top document last.
CComPtr<IHTMLDocument2> buildDocument(
    const DocumentDescription& description, std::vector<Completion>& completions)
{
    std::vector<CComPtr<IHTMLWindow2>> windows;
    for (const DocumentDescription& frame : description.frames) {
        CComPtr<IHTMLDocument2> document = buildDocument(frame, completions);
        CComPtr<IHTMLWindow2> window = make<FrameWindow, IHTMLWindow2>(document, frame.crossOrigin);
        // For a frame of another origin the sink gets the window, from which the document cannot
        // be reached. Both branches are cast to IDispatch* because the conditional needs one
        // common type.
        CComPtr<IDispatch> eventObject = frame.crossOrigin ? static_cast<IDispatch*>(window.p)
                                                           : static_cast<IDispatch*>(document.p);
        completions.push_back({ frame.address, eventObject, frame.readyState });
        windows.push_back(window);
    }
    // The arguments may be evaluated in either order; that is harmless, as only the frames
    // collection uses `windows` and nothing reads it afterwards.
    return make<Document, IHTMLDocument2>(description, buildImages(description.images),
        make<FramesCollection, IHTMLFramesCollection2>(std::move(windows)));
}

} // namespace lumora::browser::scripted
