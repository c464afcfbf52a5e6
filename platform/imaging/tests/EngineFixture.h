#pragma once

// An imaging engine made in this process (no registry, no module loading), with a
// memory device context and a clipboard sink to look at what it did.

#include "platform/com/ComBstr.h"
#include "platform/com/ComModule.h"
#include "platform/com/ComPtr.h"
#include "platform/gdi/MemoryDeviceContext.h"
#include "platform/gdi/PictureClipboard.h"
#include "platform/imaging/ImagingEngine.h"
#include "platform/imaging/tests/TestPictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace lumora::imaging::testing {

CComPtr<IImgEngine> makeEngine(const ImagingLimits& limits = {});

template <class Interface> CComPtr<Interface> as(IImgEngine* engine)
{
    CComPtr<Interface> result;
    engine->QueryInterface(
        lumora::com::InterfaceId<Interface>::value, reinterpret_cast<void**>(&result));
    return result;
}

HRESULT loadFile(IImgEngine* engine, const std::filesystem::path& path);

// The colours of one row of a memory device context.
std::vector<COLORREF> dcRow(HDC hdc, int y, int width);

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path folder;
    CComPtr<IImgEngine> engine;
    std::vector<HDC> contexts;
    std::optional<lumora::gdi::ClipboardPicture> clipboard;

    HDC memoryDC(int width, int height, COLORREF fill = RGB(0, 0, 0));
    void installClipboard();
};

} // namespace lumora::imaging::testing
