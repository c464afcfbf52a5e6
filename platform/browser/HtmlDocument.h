#pragma once

// The document model a browser offers for each document of a page: the document, its
// frames (each a window holding a document of its own), and the elements of its images
// collection.
//
// Model and rules:
// - IHTMLDocument2 images: the document's picture elements in document order. A browser
//   may put other objects there too; a caller tells pictures apart by asking each item
//   for IHTMLImgElement.
// - IHTMLDocument2 frames: the document's direct frames. item takes an integer variant
//   and gives a variant holding the frame's window (VT_DISPATCH). A frame of another
//   origin is listed, but its window refuses its document (E_ACCESSDENIED).
// - IHTMLElementCollection item takes the position as an integer variant (any integer
//   kind) and an empty second variant; a position without an element gives S_OK and null.
// - IHTMLImgElement width and height are the laid-out size in pixels, not the size of the
//   picture file; href is the picture's full address. Each read may fail.
// Everything is called on the browser window's thread. Out pointers get a reference (or
// a BSTR) that the caller owns.

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

// {332C4425-26CB-11D0-B483-00C04FD90119}
inline constexpr IID IID_IHTMLDocument2
    = { 0x332C4425, 0x26CB, 0x11D0, { 0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19 } };
// {332C4426-26CB-11D0-B483-00C04FD90119}
inline constexpr IID IID_IHTMLFramesCollection2
    = { 0x332C4426, 0x26CB, 0x11D0, { 0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19 } };
// {332C4427-26CB-11D0-B483-00C04FD90119}
inline constexpr IID IID_IHTMLWindow2
    = { 0x332C4427, 0x26CB, 0x11D0, { 0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19 } };
// {3050F21F-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLElementCollection
    = { 0x3050F21F, 0x98B5, 0x11CF, { 0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B } };
// {3050F1FF-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLElement
    = { 0x3050F1FF, 0x98B5, 0x11CF, { 0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B } };
// {3050F240-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLImgElement
    = { 0x3050F240, 0x98B5, 0x11CF, { 0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B } };

struct IHTMLElementCollection;
struct IHTMLFramesCollection2;

struct IHTMLDocument2 : public IDispatch {
    virtual HRESULT get_images(IHTMLElementCollection** images) = 0;
    virtual HRESULT get_frames(IHTMLFramesCollection2** frames) = 0;
    // The document's address.
    virtual HRESULT get_URL(BSTR* address) = 0;
};
LUMORA_COM_INTERFACE_ID(IHTMLDocument2, IID_IHTMLDocument2);

struct IHTMLFramesCollection2 : public IDispatch {
    // `index` holds the position; `frame` gets a VT_DISPATCH variant with the frame's
    // window. E_INVALIDARG for a position outside the collection.
    virtual HRESULT item(VARIANT* index, VARIANT* frame) = 0;
    virtual HRESULT get_length(LONG* length) = 0;
};
LUMORA_COM_INTERFACE_ID(IHTMLFramesCollection2, IID_IHTMLFramesCollection2);

struct IHTMLWindow2 : public IDispatch {
    virtual HRESULT get_document(IHTMLDocument2** document) = 0;
};
LUMORA_COM_INTERFACE_ID(IHTMLWindow2, IID_IHTMLWindow2);

struct IHTMLElementCollection : public IDispatch {
    virtual HRESULT get_length(LONG* length) = 0;
    // The variants are only read (the caller keeps them).
    virtual HRESULT item(VARIANT name, VARIANT index, IDispatch** element) = 0;
};
LUMORA_COM_INTERFACE_ID(IHTMLElementCollection, IID_IHTMLElementCollection);

struct IHTMLElement : public IDispatch {
    // The element's tag name in upper case ("IMG", "DIV").
    virtual HRESULT get_tagName(BSTR* name) = 0;
};
LUMORA_COM_INTERFACE_ID(IHTMLElement, IID_IHTMLElement);

struct IHTMLImgElement : public IDispatch {
    virtual HRESULT get_href(BSTR* address) = 0;
    virtual HRESULT get_width(LONG* width) = 0;
    virtual HRESULT get_height(LONG* height) = 0;
};
LUMORA_COM_INTERFACE_ID(IHTMLImgElement, IID_IHTMLImgElement);
