#pragma once

// The interfaces of the imaging component, class {76F61208-6A7F-402E-BAE5-40C9562AA893}.
//
// Callers reach operations by vtable slot, so each operation sits at a fixed slot (the
// number in its comment; 0-2 are IUnknown's). Slots the component does not use hold
// reserved functions that answer E_NOTIMPL; they are never to be removed or reordered,
// or every operation after them moves.
//
// Model: an engine (IImgEngine) holds at most one current picture. The loader makes a
// file the current picture; the information, drawing, output and resize interfaces act
// on it; the file-information interface reads any file's headers without touching the
// current picture. Paths are BSTRs (UTF-16); numbers are signed 32-bit. Every function
// returns an HRESULT and throws nothing. An engine is used by one thread at a time.

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"
#include "platform/gdi/Gdi.h"

// {76F61208-6A7F-402E-BAE5-40C9562AA893}
inline constexpr CLSID CLSID_ImgEngine
    = { 0x76F61208, 0x6A7F, 0x402E, { 0xBA, 0xE5, 0x40, 0xC9, 0x56, 0x2A, 0xA8, 0x93 } };
// {C0A5D763-9567-49B3-A47F-53B869CC8AC1}
inline constexpr IID IID_IImgEngine
    = { 0xC0A5D763, 0x9567, 0x49B3, { 0xA4, 0x7F, 0x53, 0xB8, 0x69, 0xCC, 0x8A, 0xC1 } };
// {7D0B8C6E-2A95-4F2C-9F19-60610E77E513}
inline constexpr IID IID_IImgLoad
    = { 0x7D0B8C6E, 0x2A95, 0x4F2C, { 0x9F, 0x19, 0x60, 0x61, 0x0E, 0x77, 0xE5, 0x13 } };
// {17E377C1-3733-4EBC-ABF1-8B91546226B2}
inline constexpr IID IID_IImgInfo
    = { 0x17E377C1, 0x3733, 0x4EBC, { 0xAB, 0xF1, 0x8B, 0x91, 0x54, 0x62, 0x26, 0xB2 } };
// {99697793-5455-46ED-B01B-B13966763F4F}
inline constexpr IID IID_IImgDraw
    = { 0x99697793, 0x5455, 0x46ED, { 0xB0, 0x1B, 0xB1, 0x39, 0x66, 0x76, 0x3F, 0x4F } };
// {67E43449-4043-449A-B26C-087BD8BFCC17}
inline constexpr IID IID_IImgOutput
    = { 0x67E43449, 0x4043, 0x449A, { 0xB2, 0x6C, 0x08, 0x7B, 0xD8, 0xBF, 0xCC, 0x17 } };
// {17D0F2DB-FB14-4F0A-9C44-FD72E3708295}
inline constexpr IID IID_IImgResize
    = { 0x17D0F2DB, 0xFB14, 0x4F0A, { 0x9C, 0x44, 0xFD, 0x72, 0xE3, 0x70, 0x82, 0x95 } };
// {FDB6E41B-453E-4046-A469-1E052275B223}
inline constexpr IID IID_IImgFileInfo
    = { 0xFDB6E41B, 0x453E, 0x4046, { 0xA4, 0x69, 0x1E, 0x05, 0x22, 0x75, 0xB2, 0x23 } };

// Format codes of ReadFileInfo and SaveFile. 10 is written as BMP; no file extension
// belongs to it.
constexpr LONG IMG_FORMAT_NONE = 0;
constexpr LONG IMG_FORMAT_JPG = 1;
constexpr LONG IMG_FORMAT_PNG = 2;
constexpr LONG IMG_FORMAT_TIF = 3;
constexpr LONG IMG_FORMAT_BMP = 6;
constexpr LONG IMG_FORMAT_BMP_PLAIN = 10;
constexpr LONG IMG_FORMAT_GIF = 11;

struct IImgResize;
struct IImgOutput;
struct IImgInfo;
struct IImgLoad;
struct IImgDraw;
struct IImgFileInfo;

struct IImgEngine : public IUnknown {
    virtual HRESULT Reserved3() { return E_NOTIMPL; }
    virtual HRESULT Reserved4() { return E_NOTIMPL; }
    virtual HRESULT Reserved5() { return E_NOTIMPL; }
    virtual HRESULT Reserved6() { return E_NOTIMPL; }
    virtual HRESULT Reserved7() { return E_NOTIMPL; }
    // 8: non-zero when the caller is to skip its drawing.
    virtual HRESULT GetSuppressDraw(SHORT* suppress) = 0;
    virtual HRESULT Reserved9() { return E_NOTIMPL; }
    virtual HRESULT Reserved10() { return E_NOTIMPL; }
    virtual HRESULT Reserved11() { return E_NOTIMPL; }
    virtual HRESULT Reserved12() { return E_NOTIMPL; }
    virtual HRESULT Reserved13() { return E_NOTIMPL; }
    virtual HRESULT Reserved14() { return E_NOTIMPL; }
    virtual HRESULT Reserved15() { return E_NOTIMPL; }
    virtual HRESULT Reserved16() { return E_NOTIMPL; }
    virtual HRESULT Reserved17() { return E_NOTIMPL; }
    virtual HRESULT Reserved18() { return E_NOTIMPL; }
    virtual HRESULT Reserved19() { return E_NOTIMPL; }
    virtual HRESULT Reserved20() { return E_NOTIMPL; }
    virtual HRESULT Reserved21() { return E_NOTIMPL; }
    virtual HRESULT Reserved22() { return E_NOTIMPL; }
    virtual HRESULT Reserved23() { return E_NOTIMPL; }
    virtual HRESULT Reserved24() { return E_NOTIMPL; }
    virtual HRESULT Reserved25() { return E_NOTIMPL; }
    // 26-32: the interfaces of this engine, each a new reference for the caller (null
    // with a failure when the operation is not available). GetInfo and GetDrawer act on
    // the current picture and fail while there is none.
    virtual HRESULT GetResizer(IImgResize** resizer) = 0;
    virtual HRESULT GetOutput(IImgOutput** output) = 0;
    virtual HRESULT GetInfo(IImgInfo** info) = 0;
    virtual HRESULT Reserved29() { return E_NOTIMPL; }
    virtual HRESULT GetLoader(IImgLoad** loader) = 0;
    virtual HRESULT GetDrawer(IImgDraw** drawer) = 0;
    virtual HRESULT GetFileInfo(IImgFileInfo** fileInfo) = 0;
};

struct IImgLoad : public IUnknown {
    virtual HRESULT Reserved3() { return E_NOTIMPL; }
    virtual HRESULT Reserved4() { return E_NOTIMPL; }
    virtual HRESULT Reserved5() { return E_NOTIMPL; }
    virtual HRESULT Reserved6() { return E_NOTIMPL; }
    virtual HRESULT Reserved7() { return E_NOTIMPL; }
    // 8: makes the file the current picture. On failure the engine has no current
    // picture. `option` and `undoLabel` are accepted and not used.
    virtual HRESULT LoadFile(BSTR path, LONG option, BSTR undoLabel) = 0;
};

struct IImgInfo : public IUnknown {
    virtual HRESULT Reserved3() { return E_NOTIMPL; }
    virtual HRESULT Reserved4() { return E_NOTIMPL; }
    virtual HRESULT Reserved5() { return E_NOTIMPL; }
    virtual HRESULT Reserved6() { return E_NOTIMPL; }
    virtual HRESULT Reserved7() { return E_NOTIMPL; }
    virtual HRESULT Reserved8() { return E_NOTIMPL; }
    virtual HRESULT Reserved9() { return E_NOTIMPL; }
    virtual HRESULT Reserved10() { return E_NOTIMPL; }
    virtual HRESULT Reserved11() { return E_NOTIMPL; }
    virtual HRESULT Reserved12() { return E_NOTIMPL; }
    virtual HRESULT Reserved13() { return E_NOTIMPL; }
    // 14, 16: dots per inch as the file states them, 96 when it states none.
    virtual HRESULT GetXResolution(LONG* dotsPerInch) = 0;
    virtual HRESULT Reserved15() { return E_NOTIMPL; }
    virtual HRESULT GetYResolution(LONG* dotsPerInch) = 0;
    virtual HRESULT Reserved17() { return E_NOTIMPL; }
    virtual HRESULT Reserved18() { return E_NOTIMPL; }
    virtual HRESULT Reserved19() { return E_NOTIMPL; }
    virtual HRESULT Reserved20() { return E_NOTIMPL; }
    // 21, 22: size of the current picture in pixels.
    virtual HRESULT GetWidth(LONG* width) = 0;
    virtual HRESULT GetHeight(LONG* height) = 0;
};

struct IImgDraw : public IUnknown {
    virtual HRESULT Reserved3() { return E_NOTIMPL; }
    virtual HRESULT Reserved4() { return E_NOTIMPL; }
    virtual HRESULT Reserved5() { return E_NOTIMPL; }
    virtual HRESULT Reserved6() { return E_NOTIMPL; }
    virtual HRESULT Reserved7() { return E_NOTIMPL; }
    virtual HRESULT Reserved8() { return E_NOTIMPL; }
    virtual HRESULT Reserved9() { return E_NOTIMPL; }
    virtual HRESULT Reserved10() { return E_NOTIMPL; }
    // 11: draws the source rectangle of the current picture (picture pixels) scaled into
    // the destination rectangle (device units) of `hdc` with raster operation `rop`, in
    // the device context's stretch mode. The caller has released and cleared `*info`;
    // on success a new reference to the picture's information interface is stored
    // there. A destination of zero width or height draws nothing and succeeds.
    virtual HRESULT StretchDraw(HDC hdc, IImgInfo** info, LONG sourceX, LONG sourceY,
        LONG sourceWidth, LONG sourceHeight, LONG destX, LONG destY, LONG destWidth,
        LONG destHeight, DWORD rop, LONG reserved)
        = 0;
};

struct IImgOutput : public IUnknown {
    virtual HRESULT Reserved3() { return E_NOTIMPL; }
    virtual HRESULT Reserved4() { return E_NOTIMPL; }
    virtual HRESULT Reserved5() { return E_NOTIMPL; }
    virtual HRESULT Reserved6() { return E_NOTIMPL; }
    // 7: puts the current picture on the clipboard (through the desktop's clipboard
    // sink; fails when the program has none).
    virtual HRESULT CopyToClipboard() = 0;
    virtual HRESULT Reserved8() { return E_NOTIMPL; }
    virtual HRESULT Reserved9() { return E_NOTIMPL; }
    virtual HRESULT Reserved10() { return E_NOTIMPL; }
    virtual HRESULT Reserved11() { return E_NOTIMPL; }
    virtual HRESULT Reserved12() { return E_NOTIMPL; }
    // 13: writes the current picture in `format` (a format code) at `bitsPerPixel`,
    // replacing the file. `flag` is accepted and not used.
    virtual HRESULT SaveFile(BSTR path, LONG format, LONG bitsPerPixel, SHORT flag) = 0;
};

struct IImgResize : public IUnknown {
    virtual HRESULT Reserved3() { return E_NOTIMPL; }
    virtual HRESULT Reserved4() { return E_NOTIMPL; }
    virtual HRESULT Reserved5() { return E_NOTIMPL; }
    virtual HRESULT Reserved6() { return E_NOTIMPL; }
    virtual HRESULT Reserved7() { return E_NOTIMPL; }
    virtual HRESULT Reserved8() { return E_NOTIMPL; }
    virtual HRESULT Reserved9() { return E_NOTIMPL; }
    // 10: resamples the current picture to exactly width × height with the
    // high-quality filter (every `mode`); `undoLabel` is accepted and not used.
    virtual HRESULT Resize(LONG width, LONG height, LONG mode, BSTR undoLabel) = 0;
};

struct IImgFileInfo : public IUnknown {
    virtual HRESULT Reserved3() { return E_NOTIMPL; }
    virtual HRESULT Reserved4() { return E_NOTIMPL; }
    virtual HRESULT Reserved5() { return E_NOTIMPL; }
    virtual HRESULT Reserved6() { return E_NOTIMPL; }
    virtual HRESULT Reserved7() { return E_NOTIMPL; }
    virtual HRESULT Reserved8() { return E_NOTIMPL; }
    virtual HRESULT Reserved9() { return E_NOTIMPL; }
    virtual HRESULT Reserved10() { return E_NOTIMPL; }
    virtual HRESULT Reserved11() { return E_NOTIMPL; }
    // 12: reads the headers of a file (never its pixels). `*format` is the format code,
    // 0 with a failure result when the file is no picture this component reads; the
    // other outputs are then 0 as well.
    virtual HRESULT ReadFileInfo(BSTR path, LONG* width, LONG* height, LONG* bitsPerPixel,
        LONG* pageCount, LONG reserved, LONG* format)
        = 0;
};

LUMORA_COM_INTERFACE_ID(IImgEngine, IID_IImgEngine);
LUMORA_COM_INTERFACE_ID(IImgLoad, IID_IImgLoad);
LUMORA_COM_INTERFACE_ID(IImgInfo, IID_IImgInfo);
LUMORA_COM_INTERFACE_ID(IImgDraw, IID_IImgDraw);
LUMORA_COM_INTERFACE_ID(IImgOutput, IID_IImgOutput);
LUMORA_COM_INTERFACE_ID(IImgResize, IID_IImgResize);
LUMORA_COM_INTERFACE_ID(IImgFileInfo, IID_IImgFileInfo);

// The interface of `engine` that `iid` asks for, for an object that serves all seven
// itself (as the component does, and a test's stand-in for it); null for any other.
template<class Engine>
void* imagingInterfaceOf(Engine* engine, REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IImgEngine)
        return static_cast<IImgEngine*>(engine);
    if (iid == IID_IImgLoad)
        return static_cast<IImgLoad*>(engine);
    if (iid == IID_IImgInfo)
        return static_cast<IImgInfo*>(engine);
    if (iid == IID_IImgDraw)
        return static_cast<IImgDraw*>(engine);
    if (iid == IID_IImgOutput)
        return static_cast<IImgOutput*>(engine);
    if (iid == IID_IImgResize)
        return static_cast<IImgResize*>(engine);
    if (iid == IID_IImgFileInfo)
        return static_cast<IImgFileInfo*>(engine);
    return nullptr;
}
