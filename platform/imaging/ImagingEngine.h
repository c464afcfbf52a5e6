#pragma once

// The imaging component's object: one engine with one current picture, offering all
// seven interfaces of ImgInterfaces.h on a single identity, so that every interface
// handed out (GetInfo, GetDrawer, ...) acts on the same current picture and keeps the
// engine alive.
//
// The class is the object's contents; ComObject<ImagingEngine> (platform/com) adds the
// reference counting, and the module's class factory makes it. The picture work lives in
// LoadedPicture; this class turns BSTRs into paths, format codes into formats and
// failures into HRESULTs. Failures of a loaded picture's decoding are reported where the
// pixels are first needed (resize, draw, save, copy), not by LoadFile, which reads the
// file and its header only.

#include "platform/imaging/ImagingSettings.h"
#include "platform/imaging/ImgInterfaces.h"
#include "platform/imaging/LoadedPicture.h"

#include <optional>

namespace lumora::imaging {

class ImagingEngine : public IImgEngine,
                      public IImgLoad,
                      public IImgInfo,
                      public IImgDraw,
                      public IImgOutput,
                      public IImgResize,
                      public IImgFileInfo {
public:
    ImagingEngine() = default;
    // Reads the limits from the registry (ImagingSettings.h).
    HRESULT finalConstruct();
    void* interfaceFor(REFIID iid);

    // Limits as given, for tests that need small ones without the registry.
    void setLimits(const ImagingLimits& limits) { m_limits = limits; }

    HRESULT GetSuppressDraw(SHORT* suppress) override;
    HRESULT GetResizer(IImgResize** resizer) override;
    HRESULT GetOutput(IImgOutput** output) override;
    HRESULT GetInfo(IImgInfo** info) override;
    HRESULT GetLoader(IImgLoad** loader) override;
    HRESULT GetDrawer(IImgDraw** drawer) override;
    HRESULT GetFileInfo(IImgFileInfo** fileInfo) override;

    HRESULT LoadFile(BSTR path, LONG option, BSTR undoLabel) override;

    HRESULT GetXResolution(LONG* dotsPerInch) override;
    HRESULT GetYResolution(LONG* dotsPerInch) override;
    HRESULT GetWidth(LONG* width) override;
    HRESULT GetHeight(LONG* height) override;

    HRESULT StretchDraw(HDC hdc, IImgInfo** info, LONG sourceX, LONG sourceY, LONG sourceWidth,
        LONG sourceHeight, LONG destX, LONG destY, LONG destWidth, LONG destHeight, DWORD rop,
        LONG reserved) override;

    HRESULT CopyToClipboard() override;
    HRESULT SaveFile(BSTR path, LONG format, LONG bitsPerPixel, SHORT flag) override;

    HRESULT Resize(LONG width, LONG height, LONG mode, BSTR undoLabel) override;

    HRESULT ReadFileInfo(BSTR path, LONG* width, LONG* height, LONG* bitsPerPixel, LONG* pageCount,
        LONG reserved, LONG* format) override;

private:
    template <class Interface> HRESULT handOut(Interface* self, Interface** out, bool needsPicture);
    HRESULT pictureNumber(LONG* out, int value);

    ImagingLimits m_limits;
    std::optional<LoadedPicture> m_picture;
};

// The HRESULT for a failure of the picture code (errno values, see ImageCodecs.h).
HRESULT hresultFromError(const Error& error);

} // namespace lumora::imaging
