// The component as the viewer meets it: the real module, registered in this sandbox's
// registry by its own DllRegisterServer, loaded by CoCreateInstance.

#include "platform/com/ComBstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ComRuntime.h"
#include "platform/gdi/MemoryDeviceContext.h"
#include "platform/imaging/ImagingSettings.h"
#include "platform/imaging/ImgInterfaces.h"
#include "platform/imaging/tests/TestPictures.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace lumora::imaging;
using namespace lumora::imaging::testing;

namespace {

constexpr DWORD kAnyServer = 23;
constexpr const char* kServerKey = "CLSID\\{76F61208-6A7F-402E-BAE5-40C9562AA893}\\InprocServer32";

std::string modulePath()
{
    return lumora::testing::builtFile("libLumoraImaging.so").string();
}

// Gives "<no key>" when the key cannot be opened and "<no value>" when the value is absent, is not
// REG_SZ or does not fit the 1024 bytes, so a test can tell the two cases apart by comparing one
// string. A null name reads the key's default value.
std::string readString(HKEY root, const char* key, const char* name)
{
    HKEY opened = nullptr;
    if (RegOpenKeyEx(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return "<no key>";
    char buffer[1024] = {};
    DWORD size = sizeof(buffer);
    DWORD type = 0;
    LSTATUS status
        = RegQueryValueEx(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(opened);
    return status == ERROR_SUCCESS && type == REG_SZ ? std::string(buffer) : "<no value>";
}

// Each test runs in its own single-threaded apartment. CoUninitialize comes after the test body
// has returned, so interface pointers held as locals there are released while COM is still up.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    }
    void TearDown() override { CoUninitialize(); }

    // Returns an empty pointer when creation fails. Pass `result` to learn why, and read it in a
    // later statement than the call.
    CComPtr<IImgEngine> create(HRESULT* result = nullptr)
    {
        CComPtr<IImgEngine> engine;
        HRESULT hr = CoCreateInstance(CLSID_ImgEngine, nullptr, kAnyServer, IID_IImgEngine,
            reinterpret_cast<void**>(&engine));
        if (result)
            *result = hr;
        return engine;
    }
};

// A missing loader comes back as E_FAIL, so a test that expects a load to fail should first show
// that the same engine type can load the file.
HRESULT load(IImgEngine* engine, const std::filesystem::path& path)
{
    CComPtr<IImgLoad> loader;
    if (FAILED(engine->GetLoader(&loader)))
        return E_FAIL;
    CComBSTR widePath(path.string().c_str());
    CComBSTR undo("No Undo");
    return loader->LoadFile(widePath, 1, undo);
}

} // namespace

TEST_F(ModuleTest, registersItselfAndServesTheEngine)
{
    HRESULT hr = S_OK;
    // Without this failing call first, the later success would not prove that registerModule is
    // what made the class available.
    EXPECT_FALSE(create(&hr));
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);

    ASSERT_EQ(lumora::com::registerModule(modulePath(), true), S_OK);
    // The default value of InprocServer32 is the file CoCreateInstance loads, so it has to be
    // exactly the path that was registered.
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, kServerKey, nullptr), modulePath());
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, kServerKey, "ThreadingModel"), "Apartment");

    auto folder = lumora::testing::makeTempDir("pictures");
    auto path = writePicture(folder, "2x2.tif", twoByTwo(), ImageFormat::Tiff, 24);
    {
        // The engine and the interfaces taken from it live in this inner block, so they are
        // released before CoFreeUnusedLibraries; a module with live objects is still in use and
        // would stay loaded.
        CComPtr<IImgEngine> engine = create(&hr);
        ASSERT_TRUE(engine) << std::hex << hr;
        ASSERT_EQ(load(engine, path), S_OK);
        CComPtr<IImgInfo> info;
        ASSERT_EQ(engine->GetInfo(&info), S_OK);
        LONG width = 0;
        EXPECT_EQ(info->GetWidth(&width), S_OK);
        EXPECT_EQ(width, 2);
        HDC hdc = lumora::gdi::createMemoryDC(2, 2);
        CComPtr<IImgDraw> drawer;
        ASSERT_EQ(engine->GetDrawer(&drawer), S_OK);
        // StretchDraw takes the address of the interface pointer and may store into it. Emptying
        // the pointer first gives up the reference from GetInfo instead of overwriting it, and
        // makes the call start from null.
        info.Release();
        EXPECT_EQ(drawer->StretchDraw(hdc, &info, 0, 0, 2, 2, 0, 0, 2, 2, SRCCOPY, 0), S_OK);
        // Source and target are both 2 by 2, so nothing is scaled and (1, 0) must be the second
        // pixel of twoByTwo, green.
        EXPECT_EQ(GetPixel(hdc, 1, 0), RGB(0, 255, 0));
        DeleteDC(hdc);
    }
    CoFreeUnusedLibraries();

    ASSERT_EQ(lumora::com::registerModule(modulePath(), false), S_OK);
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, kServerKey, nullptr), "<no key>");
    // Creation must fail again once the key is gone, even though this process has already loaded
    // and used the module.
    EXPECT_FALSE(create(&hr));
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
}

TEST_F(ModuleTest, pixelLimitComesFromTheRegistry)
{
    ASSERT_EQ(lumora::com::registerModule(modulePath(), true), S_OK);
    auto folder = lumora::testing::makeTempDir("pictures");
    auto path = writePicture(folder, "10x10.png", solidImage(10, 10, kRed), ImageFormat::Png, 24);
    {
        // The control case: the same 10 by 10 file loads while the test has set no limit, so the
        // later failure can be put down to the registry value.
        auto engine = create();
        ASSERT_TRUE(engine);
        EXPECT_EQ(load(engine, path), S_OK);
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kImagingSettingsKey, &key), ERROR_SUCCESS);
    // The picture has 10 × 10 = 100 pixels, one more than this limit, so an off-by-one in the
    // comparison would show.
    DWORD limit = 99;
    ASSERT_EQ(RegSetValueEx(key, kMaxPixelsValue, 0, REG_DWORD, reinterpret_cast<BYTE*>(&limit),
                  sizeof(limit)),
        ERROR_SUCCESS);
    RegCloseKey(key);
    // A new engine is made after the value is written. The test therefore says nothing about
    // whether an engine that already exists would notice the change.
    auto engine = create();
    ASSERT_TRUE(engine);
    EXPECT_TRUE(FAILED(load(engine, path)));
}

TEST_F(ModuleTest, servesAgainAfterUnusedLibrariesAreFreed)
{
    // Palette output runs the quantiser (and its worker threads); freeing the unused
    // module in between must leave a working component behind.
    ASSERT_EQ(lumora::com::registerModule(modulePath(), true), S_OK);
    auto folder = lumora::testing::makeTempDir("pictures");
    auto path = writePicture(folder, "noise.png", noiseImage(256, 256), ImageFormat::Png, 24);
    // Rounds 1 and 2 are the ones that matter, since they start after a call to
    // CoFreeUnusedLibraries; round 0 only gets the module loaded and its quantiser run.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        {
            // Engine and output must go out of scope before the libraries are freed, or the module
            // would still be in use and the round would test nothing.
            auto engine = create();
            ASSERT_TRUE(engine);
            ASSERT_EQ(load(engine, path), S_OK);
            CComPtr<IImgOutput> output;
            ASSERT_EQ(engine->GetOutput(&output), S_OK);
            auto target = folder / ("round" + std::to_string(round) + ".gif");
            CComBSTR widePath(target.string().c_str());
            EXPECT_EQ(output->SaveFile(widePath, IMG_FORMAT_GIF, 8, 1), S_OK);
        }
        CoFreeUnusedLibraries();
    }
}
