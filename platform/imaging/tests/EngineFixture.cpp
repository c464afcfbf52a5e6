/*
 * Makes imaging engines inside the test process and gives the tests their surroundings: a
 * temporary folder, memory device contexts and a clipboard sink. SetUp makes the folder and a
 * default engine, the helpers add to the fixture's state, and TearDown deletes the contexts and
 * removes the sink.
 */
#include "platform/imaging/tests/EngineFixture.h"

#include "platform/com/ComObject.h"
#include "tests/support/TestSupport.h"

namespace lumora::imaging::testing {

namespace {

lumora::com::ComModule g_testModule;

} // namespace

CComPtr<IImgEngine> makeEngine(const ImagingLimits& limits)
{
    HRESULT hr = S_OK;
    auto* object = lumora::com::ComObject<ImagingEngine>::create(g_testModule, &hr);
    EXPECT_TRUE(object && SUCCEEDED(hr));
    if (!object)
        return {};
    object->setLimits(limits);
    CComPtr<IImgEngine> engine(static_cast<IImgEngine*>(object));
    // Gives up the reference held since creation. The smart pointer must have taken its own before
    // this, or the object would be destroyed here.
    object->Release();
    return engine;
}

HRESULT loadFile(IImgEngine* engine, const std::filesystem::path& path)
{
    CComPtr<IImgLoad> loader;
    HRESULT hr = engine->GetLoader(&loader);
    if (FAILED(hr))
        return hr;
    CComBSTR widePath(path.string().c_str());
    CComBSTR undo("No Undo");
    return loader->LoadFile(widePath, 1, undo);
}

std::vector<COLORREF> dcRow(HDC hdc, int y, int width)
{
    std::vector<COLORREF> row;
    for (int x = 0; x < width; ++x)
        row.push_back(GetPixel(hdc, x, y));
    return row;
}

void EngineTest::SetUp()
{
    folder = lumora::testing::makeTempDir("pictures");
    engine = makeEngine();
    ASSERT_TRUE(engine);
}

void EngineTest::TearDown()
{
    for (HDC hdc : contexts)
        DeleteDC(hdc);
    // The installed sink captures this fixture, so it must not stay registered once the test
    // object is gone.
    lumora::gdi::setPictureClipboardSink({});
}

HDC EngineTest::memoryDC(int width, int height, COLORREF fill)
{
    HDC hdc = lumora::gdi::createMemoryDC(width, height, fill);
    contexts.push_back(hdc);
    return hdc;
}

void EngineTest::installClipboard()
{
    lumora::gdi::setPictureClipboardSink([this](const lumora::gdi::ClipboardPicture& picture) {
        clipboard = picture;
        return lumora::success();
    });
}

} // namespace lumora::imaging::testing
