#pragma once

// The browser object of one browser window, and the events it sends.
//
// IWebBrowser2 offers what bands and helper objects use: the page's ready state, the top
// document, and showing a band in the window. It is also a connection point container
// with one point, for DWebBrowserEvents2: a dispatch interface whose event
// DocumentComplete (dispatch id 259) arrives once for every completed document of the
// page, frames included, on the browser window's thread. Its arguments, in call order:
//   1. VT_DISPATCH: the object of the completed document (never owned by the sink);
//   2. VT_BYREF | VT_VARIANT: a variant holding the document's address as a VT_BSTR.
// A browser completes the documents of the frames before the top document, and reports
// READYSTATE_COMPLETE only once the whole page is loaded, so frame events usually see a
// lower ready state.

#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

enum tagREADYSTATE : LONG {
    READYSTATE_UNINITIALIZED = 0,
    READYSTATE_LOADING = 1,
    READYSTATE_LOADED = 2,
    READYSTATE_INTERACTIVE = 3,
    READYSTATE_COMPLETE = 4,
};
using READYSTATE = tagREADYSTATE;

constexpr DISPID DISPID_DOCUMENTCOMPLETE = 259;

// {0002DF05-0000-0000-C000-000000000046}: the service under which a band site gives the
// browser object.
inline constexpr GUID SID_SWebBrowserApp
    = { 0x0002DF05, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
// {D30C1661-CDAF-11D0-8A3E-00C04FC9E26E}
inline constexpr IID IID_IWebBrowser2
    = { 0xD30C1661, 0xCDAF, 0x11D0, { 0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E } };
// {34A715A0-6587-11D0-924A-0020AFC7AC4D}
inline constexpr IID DIID_DWebBrowserEvents2
    = { 0x34A715A0, 0x6587, 0x11D0, { 0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D } };

struct IWebBrowser2 : public IDispatch {
    // The top document's dispatch object; null (S_OK) while the window shows none.
    virtual HRESULT get_Document(IDispatch** document) = 0;
    virtual HRESULT get_ReadyState(READYSTATE* state) = 0;
    // Shows (`show` true) or hides the band whose class id is the text in `classId`
    // ("{...}"); `size` is empty for the band's own size.
    virtual HRESULT ShowBrowserBar(VARIANT* classId, VARIANT* show, VARIANT* size) = 0;
};
LUMORA_COM_INTERFACE_ID(IWebBrowser2, IID_IWebBrowser2);

// A sink of the browser's events is any IDispatch that also answers this IID.
struct DWebBrowserEvents2 : public IDispatch { };
LUMORA_COM_INTERFACE_ID(DWebBrowserEvents2, DIID_DWebBrowserEvents2);
