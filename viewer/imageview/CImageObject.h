#pragma once

// One picture held inside one instance of the imaging component: the system's only way
// to read, measure, draw, resample, save and copy a picture.
//
// States: no component (engine null: made with create flag 0, or after ReleaseEngine);
// empty (a component, no valid picture: after Create, a failed LoadFile, or a drawing
// that left `info` null); loaded (IsValid). ReadFileInfo and Resize need only a
// component; Draw, DrawAt, SaveFile and CopyToClipboard need a loaded picture and
// otherwise do nothing or report false.
//
// No operation lets a failure escape: every HRESULT of the component is checked where
// it occurs and the operation ends as its comment says. The object holds one reference
// to each of engine, info and drawer; the other interfaces of the component are fetched
// for one operation and released before it returns. Paths are the system's 8-bit text
// (UTF-8) and become BSTRs for each call.
//
// One thread at a time; objects are not copied. CImageWindow derives from this class
// and works on the fields directly, so they are protected and keep their order.

#include "platform/gdi/Gdi.h"
#include "platform/imaging/ImgInterfaces.h"
#include "platform/kernel/WinTypes.h"
#include "viewer/imageview/ImageFileInfo.h"

class CImageObject {
public:
    // All fields zero; with createFlag 1 the component is created at once (Create).
    explicit CImageObject(BYTE createFlag);
    CImageObject(const CImageObject&) = delete;
    CImageObject& operator=(const CImageObject&) = delete;

    // Makes `path` the current picture; returns the new `loaded` flag. Without a
    // component or a loader, `loaded` is returned unchanged. A failure releases info and
    // drawer, empties displayRect and clears `loaded`; imageRect and fileInfo keep what
    // they held.
    virtual bool LoadFile(LPCSTR path, LONG option);
    // Writes the loaded picture in `format` at `bitsPerPixel`; false when not valid or
    // when the component fails.
    virtual bool SaveFile(LPCSTR path, LONG format, LONG bitsPerPixel, BYTE flag);
    virtual ~CImageObject();

    // Creates the component when there is none; whether there is one now.
    bool Create();
    // Lets the component go, with the current picture's interfaces (the object is then
    // without component; a later Create leaves it empty, not loaded).
    void ReleaseEngine();
    bool HasEngine() const { return engine != nullptr; }
    bool IsValid() const;

    void SetDisplayRect(const RECT& rect) { displayRect = rect; }

    // SaveFile in the picture's own format and depth, flag 1.
    bool SaveInOwnFormat(LPCSTR path);

    // Fills `record` from the file's headers; true when the file is a picture the
    // component reads (Format non-zero). Needs a component, not a loaded picture.
    bool ReadFileInfo(LPCSTR path, ImageFileInfo* record, LONG reserved);

    // Resamples the current picture to width × height. On success fileInfo's size and
    // imageRect follow; displayRect is not touched. A failure changes nothing.
    void Resize(LONG width, LONG height, LONG mode);

    // Draws the whole picture scaled into displayRect (at least 1 × 1).
    void Draw(HDC hdc);
    // Draws the whole picture scaled into the given rectangle, as given.
    void DrawAt(HDC hdc, LONG x, LONG y, LONG width, LONG height);

    void CopyToClipboard();

    LONG GetWidth() const { return fileInfo.Width; }
    LONG GetHeight() const { return fileInfo.Height; }
    LONG GetBitsPerPixel() const { return fileInfo.BitsPerPixel; }
    LONG GetFormat() const { return fileInfo.Format; }
    LONG GetXResolution() const { return xResolution; }
    LONG GetYResolution() const { return yResolution; }

protected:
    IImgEngine* engine = nullptr;
    IImgInfo* info = nullptr;
    IImgDraw* drawer = nullptr;
    RECT displayRect {};
    RECT imageRect {};
    BYTE loaded = 0;
    ImageFileInfo fileInfo {};
    LONG xResolution = 0;
    LONG yResolution = 0;

private:
    bool failLoad();
    void releasePicture();
    void drawInto(HDC hdc, LONG x, LONG y, LONG width, LONG height);
};
