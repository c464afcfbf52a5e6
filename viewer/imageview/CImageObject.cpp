/*
 * Carries out each picture operation through a COM component and keeps the picture's measures
 * beside it. A load fetches the two interfaces that stay, info and drawer; the other operations
 * borrow an interface for one call. Drawing gives info up and takes a new one back, so a draw,
 * like a failed load, can end the picture's validity. Calls that find their precondition missing
 * return before they change anything.
 */
#include "viewer/imageview/CImageObject.h"

#include "platform/com/ComBstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ComRuntime.h"

#include <algorithm>

namespace {

// Class context "any kind of server", as the viewer has always asked for the component.
constexpr DWORD kAnyServer = 23;
constexpr char kNoUndo[] = "No Undo";

// The pointer is cleared before Release runs, so the field never holds a reference already given
// up. Null is accepted, which makes repeated calls harmless.
template <class T> void releaseInto(T*& pointer)
{
    if (T* old = pointer) {
        pointer = nullptr;
        old->Release();
    }
}

} // namespace

CImageObject::CImageObject(BYTE createFlag)
{
    if (createFlag == 1)
        Create();
}

CImageObject::~CImageObject()
{
    releaseInto(engine);
    releaseInto(drawer);
    releaseInto(info);
}

bool CImageObject::Create()
{
    if (!engine) {
        void* created = nullptr;
        // The pointer alone tells the outcome: it stays null when creation fails.
        CoCreateInstance(CLSID_ImgEngine, nullptr, kAnyServer, IID_IImgEngine, &created);
        engine = static_cast<IImgEngine*>(created);
    }
    return engine != nullptr;
}

// The picture's interfaces belong to the engine that goes: keeping them would make the
// object look loaded again after the next Create, with a picture the new engine lacks.
void CImageObject::ReleaseEngine()
{
    releaseInto(engine);
    releasePicture();
    loaded = 0;
}

// The flag is not enough by itself: after a draw that returned no info, `loaded` is still 1.
bool CImageObject::IsValid() const
{
    return engine && info && drawer && loaded == 1;
}

void CImageObject::releasePicture()
{
    releaseInto(info);
    releaseInto(drawer);
}

bool CImageObject::failLoad()
{
    releasePicture();
    displayRect = RECT {};
    loaded = 0;
    return false;
}

bool CImageObject::LoadFile(LPCSTR path, LONG option)
{
    if (!engine)
        return loaded;
    CComPtr<IImgLoad> loader;
    if (FAILED(engine->GetLoader(&loader)) || !loader)
        return loaded;
    CComBSTR widePath(path);
    CComBSTR undoLabel(kNoUndo);
    if (FAILED(loader->LoadFile(widePath, option, undoLabel)))
        return failLoad();
    // The old interfaces go only after the component has taken the new file, and before the two
    // getters write to the same fields, which would otherwise lose the old references.
    releasePicture();
    if (FAILED(engine->GetInfo(&info)) || FAILED(engine->GetDrawer(&drawer)))
        return failLoad();
    if (info) {
        LONG width = 0, height = 0, xDpi = 0, yDpi = 0;
        if (FAILED(info->GetHeight(&height)) || FAILED(info->GetWidth(&width)))
            return failLoad();
        imageRect = RECT { 0, 0, width, height };
        // Two sets of measures result: imageRect comes from the loaded picture, fileInfo from the
        // file's headers. GetWidth, GetFormat and SaveInOwnFormat use the second.
        ReadFileInfo(path, &fileInfo, 0);
        if (FAILED(info->GetXResolution(&xDpi)) || FAILED(info->GetYResolution(&yDpi)))
            return failLoad();
        // Stored only when both have been read, so the pair belongs to one picture.
        xResolution = xDpi;
        yResolution = yDpi;
    }
    displayRect = imageRect;
    loaded = 1;
    return true;
}

bool CImageObject::SaveFile(LPCSTR path, LONG format, LONG bitsPerPixel, BYTE flag)
{
    if (!IsValid())
        return false;
    CComPtr<IImgOutput> output;
    if (FAILED(engine->GetOutput(&output)) || !output)
        return false;
    CComBSTR widePath(path);
    return SUCCEEDED(output->SaveFile(widePath, format, bitsPerPixel, SHORT(flag)));
}

bool CImageObject::SaveInOwnFormat(LPCSTR path)
{
    return SaveFile(path, GetFormat(), GetBitsPerPixel(), 1);
}

bool CImageObject::ReadFileInfo(LPCSTR path, ImageFileInfo* record, LONG reserved)
{
    // Up to here the caller's record is untouched; from here on it is cleared first, so a failed
    // read leaves no numbers of an earlier file.
    if (!record || !engine)
        return false;
    *record = ImageFileInfo {};
    CComPtr<IImgFileInfo> reader;
    if (FAILED(engine->GetFileInfo(&reader)) || !reader)
        return false;
    CComBSTR widePath(path);
    LONG format = 0;
    if (FAILED(reader->ReadFileInfo(widePath, &record->Width, &record->Height,
            &record->BitsPerPixel, &record->TotalPage, reserved, &format)))
        return false;
    // Copied only after a successful read, so Format stays 0 on failure.
    record->Format = format;
    return record->Format != 0;
}

void CImageObject::Resize(LONG width, LONG height, LONG mode)
{
    if (!engine)
        return;
    CComPtr<IImgResize> resizer;
    if (FAILED(engine->GetResizer(&resizer)) || !resizer)
        return;
    CComBSTR undoLabel(kNoUndo);
    if (FAILED(resizer->Resize(width, height, mode, undoLabel)))
        return;
    // The next draw takes its source from imageRect, so it must follow the new size: after 80 × 60
    // the source is 0, 0, 80, 60.
    fileInfo.Width = width;
    fileInfo.Height = height;
    imageRect = RECT { 0, 0, width, height };
}

void CImageObject::drawInto(HDC hdc, LONG x, LONG y, LONG width, LONG height)
{
    if (!IsValid())
        return;
    SHORT suppress = 0;
    // Asked before info is released, so a suppressed draw leaves the picture valid.
    if (FAILED(engine->GetSuppressDraw(&suppress)) || suppress != 0)
        return;
    // The component gives back a fresh information interface through this address; when
    // it gives none, the object stays empty until the next load.
    releaseInto(info);
    drawer->StretchDraw(hdc, &info, imageRect.left, imageRect.top, imageRect.right - imageRect.left,
        imageRect.bottom - imageRect.top, x, y, width, height, SRCCOPY, 0);
}

void CImageObject::Draw(HDC hdc)
{
    // An empty or inverted rectangle still gets one pixel at its left and top: { 2, 2, 0, 0 }
    // gives a width of -2, raised to 1.
    LONG width = std::max<LONG>(displayRect.right - displayRect.left, 1);
    LONG height = std::max<LONG>(displayRect.bottom - displayRect.top, 1);
    drawInto(hdc, displayRect.left, displayRect.top, width, height);
}

void CImageObject::DrawAt(HDC hdc, LONG x, LONG y, LONG width, LONG height)
{
    drawInto(hdc, x, y, width, height);
}

void CImageObject::CopyToClipboard()
{
    if (!IsValid())
        return;
    CComPtr<IImgOutput> output;
    if (SUCCEEDED(engine->GetOutput(&output)) && output)
        output->CopyToClipboard();
}
