#pragma once

// What a browser offers the bands it places in its windows: the band site.
//
// The site is one object that answers four interfaces. IOleWindow gives the browser
// window that becomes the band's parent; IInputObjectSite is told when the band takes or
// loses the focus; IOleCommandTarget leads, through QueryInterface, to IServiceProvider,
// whose service SID_SWebBrowserApp (see WebBrowser.h) is the browser object of the window.
// Only these operations are offered; every interface is called on the browser window's
// thread.

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

// {00000114-0000-0000-C000-000000000046}
inline constexpr IID IID_IOleWindow
    = { 0x00000114, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
// {F1DB8392-7331-11D0-8C99-00A0C92DBFE8}
inline constexpr IID IID_IInputObjectSite
    = { 0xF1DB8392, 0x7331, 0x11D0, { 0x8C, 0x99, 0x00, 0xA0, 0xC9, 0x2D, 0xBF, 0xE8 } };
// {B722BCCB-4E68-101B-A2BC-00AA00404770}
inline constexpr IID IID_IOleCommandTarget
    = { 0xB722BCCB, 0x4E68, 0x101B, { 0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70 } };
// {6D5140C1-7436-11CE-8034-00AA006009FA}
inline constexpr IID IID_IServiceProvider
    = { 0x6D5140C1, 0x7436, 0x11CE, { 0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA } };

constexpr HRESULT OLECMDERR_E_NOTSUPPORTED = static_cast<HRESULT>(0x80040100);

struct IOleWindow : public IUnknown {
    // The window of the object; E_INVALIDARG without `window`.
    virtual HRESULT GetWindow(HWND* window) = 0;
    virtual HRESULT ContextSensitiveHelp(BOOL enterMode) = 0;
};
LUMORA_COM_INTERFACE_ID(IOleWindow, IID_IOleWindow);

struct IInputObjectSite : public IUnknown {
    // `object` (a band) has taken (`focus` TRUE) or lost the keyboard focus.
    virtual HRESULT OnFocusChangeIS(IUnknown* object, BOOL focus) = 0;
};
LUMORA_COM_INTERFACE_ID(IInputObjectSite, IID_IInputObjectSite);

struct tagOLECMD {
    ULONG cmdID;
    DWORD cmdf;
};
using OLECMD = tagOLECMD;
// Command texts are never asked for here.
struct tagOLECMDTEXT;
using OLECMDTEXT = tagOLECMDTEXT;

struct IOleCommandTarget : public IUnknown {
    virtual HRESULT QueryStatus(
        const GUID* group, ULONG commandCount, OLECMD* commands, OLECMDTEXT* text)
        = 0;
    virtual HRESULT Exec(
        const GUID* group, DWORD commandId, DWORD options, VARIANT* in, VARIANT* out)
        = 0;
};
LUMORA_COM_INTERFACE_ID(IOleCommandTarget, IID_IOleCommandTarget);

struct IServiceProvider : public IUnknown {
    // The object that provides `service`, asked for `riid`; E_NOINTERFACE when there is
    // no such service or it does not offer `riid`.
    virtual HRESULT QueryService(REFGUID service, REFIID riid, void** object) = 0;
};
LUMORA_COM_INTERFACE_ID(IServiceProvider, IID_IServiceProvider);
