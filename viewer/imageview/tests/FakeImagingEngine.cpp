/*
 * Acts as an in-process imaging engine whose answers come from one shared Script and which writes
 * back into it what it was asked to draw, save and resize. A single Engine object implements seven
 * interfaces, and its getters hand out further references to that same object. Constructing a
 * FakeEngineRegistration resets the Script, so a test sets its answers after that, runs the code
 * that creates the engine, then reads the recorded values.
 */
#include "viewer/imageview/tests/FakeImagingEngine.h"

#include "platform/com/ClassFactory.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/TextConversion.h"

#include <gtest/gtest.h>

namespace fake {

namespace {

class Engine : public IImgEngine,
               public IImgLoad,
               public IImgInfo,
               public IImgDraw,
               public IImgOutput,
               public IImgResize,
               public IImgFileInfo {
public:
    void* interfaceFor(REFIID iid) { return imagingInterfaceOf(this, iid); }

    HRESULT GetSuppressDraw(SHORT* suppress) override
    {
        *suppress = script().suppressDraw;
        return S_OK;
    }
    HRESULT GetResizer(IImgResize** out) override { return give<IImgResize>(out); }
    HRESULT GetOutput(IImgOutput** out) override { return give<IImgOutput>(out); }
    HRESULT GetInfo(IImgInfo** out) override { return give<IImgInfo>(out); }
    HRESULT GetLoader(IImgLoad** out) override { return give<IImgLoad>(out); }
    HRESULT GetDrawer(IImgDraw** out) override { return give<IImgDraw>(out); }
    HRESULT GetFileInfo(IImgFileInfo** out) override { return give<IImgFileInfo>(out); }

    HRESULT LoadFile(BSTR, LONG, BSTR) override { return S_OK; }

    HRESULT GetXResolution(LONG* dpi) override { return value(dpi, 96); }
    HRESULT GetYResolution(LONG* dpi) override { return value(dpi, 96); }
    HRESULT GetWidth(LONG* width) override { return value(width, script().width); }
    HRESULT GetHeight(LONG* height) override { return value(height, script().height); }

    HRESULT StretchDraw(HDC hdc, IImgInfo** info, LONG sx, LONG sy, LONG sw, LONG sh, LONG dx,
        LONG dy, LONG dw, LONG dh, DWORD rop, LONG reserved) override
    {
        Script& s = script();
        ++s.stretchDraws;
        // The null test on *info has to run before give() overwrites the pointer. The call is
        // counted and recorded before the result is chosen, so a draw that fails with E_FAIL shows
        // up in the Script too.
        s.lastDraw = StretchDrawCall { hdc, *info == nullptr, { sx, sy, sw, sh },
            { dx, dy, dw, dh }, rop, reserved };
        if (s.drawGivesInfo)
            return give<IImgInfo>(info);
        return E_FAIL;
    }

    HRESULT CopyToClipboard() override { return S_OK; }
    HRESULT SaveFile(BSTR path, LONG format, LONG bits, SHORT flag) override
    {
        Script& s = script();
        ++s.saves;
        s.savedPath = lumora::com::bstrToUtf8(path);
        s.savedFormat = format;
        s.savedBits = bits;
        s.savedFlag = flag;
        return S_OK;
    }

    HRESULT Resize(LONG width, LONG height, LONG, BSTR) override
    {
        // The new size replaces the scripted one, so later size queries agree with it: after
        // Resize(320, 240), GetWidth gives 320 and ReadFileInfo reports 320 by 240 instead of the
        // default 640 by 480.
        script().width = width;
        script().height = height;
        return S_OK;
    }

    HRESULT ReadFileInfo(
        BSTR, LONG* width, LONG* height, LONG* bits, LONG* pages, LONG, LONG* format) override
    {
        Script& s = script();
        *width = s.width;
        *height = s.height;
        *bits = s.bitsPerPixel;
        *pages = 1;
        *format = s.format;
        return S_OK;
    }

private:
    template <class Interface> HRESULT give(Interface** out)
    {
        // The conversion to Interface picks the right base: each of the bases has its own address
        // inside the object. The reference added next belongs to the caller, who must release it.
        Interface* self = this;
        self->AddRef();
        *out = self;
        return S_OK;
    }
    static HRESULT value(LONG* out, LONG v)
    {
        *out = v;
        return S_OK;
    }
};

lumora::com::ComModule g_fakeModule;
lumora::com::ClassFactory<Engine> g_fakeFactory(g_fakeModule, CLSID_ImgEngine);

} // namespace

Script& script()
{
    static Script instance;
    return instance;
}

FakeEngineRegistration::FakeEngineRegistration()
{
    script() = Script {};
    HRESULT hr = CoRegisterClassObject(
        CLSID_ImgEngine, &g_fakeFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie);
    // A failed registration is reported without stopping the test, since EXPECT_EQ is not fatal.
    EXPECT_EQ(hr, S_OK);
}

FakeEngineRegistration::~FakeEngineRegistration()
{
    CoRevokeClassObject(m_cookie);
}

} // namespace fake
