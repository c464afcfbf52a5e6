#include "viewer/imageview/CImageObject.h"

#include "platform/com/ComRuntime.h"
#include "platform/gdi/MemoryDeviceContext.h"
#include "platform/gdi/PictureClipboard.h"
#include "platform/imaging/tests/TestPictures.h"
#include "tests/support/TestSupport.h"
#include "viewer/imageview/tests/FakeImagingEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

using namespace lumora::imaging;
using namespace lumora::imaging::testing;

namespace {

using Rect = std::array<LONG, 4>;
// An array compares with EXPECT_EQ and prints its four numbers when they differ.
Rect rectOf(const RECT& r)
{
    return { r.left, r.top, r.right, r.bottom };
}

// The fields CImageWindow works with, made visible.
class InspectedObject : public CImageObject {
public:
    using CImageObject::CImageObject;
    Rect display() const { return rectOf(displayRect); }
    Rect image() const { return rectOf(imageRect); }
};

using Row = std::vector<COLORREF>;
// The colour a memory context starts with: a pixel that is still black was not drawn on.
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Each case with the real component registered in its sandbox's registry, as lumora-setup
// leaves it, and a COM apartment on the test's thread.
class ImageObjectTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(lumora::com::registerModule(
                      lumora::testing::builtFile("libLumoraImaging.so").string(), true),
            S_OK);
        folder = lumora::testing::makeTempDir("pictures");
        // 3 × 2, red top-left, blue elsewhere, 72 × 150 dots per inch.
        std::vector<std::uint32_t> pixels(6, kBlue);
        // Pixel 0 is the top-left one. Unequal sides and unequal resolutions make swapped axes
        // show in the results.
        pixels[0] = kRed;
        picture = writePicture(
            folder, "3x2.png", makeImage(3, 2, pixels, 72, 150), ImageFormat::Png, 24);
        square = writePicture(folder, "2x2.bmp", twoByTwo(), ImageFormat::Bmp, 24);
        // The name promises a PNG, so a refusal must come from the content.
        lumora::testing::writeFile(folder / "garbage.png", "no picture here");
        garbage = folder / "garbage.png";
    }

    void TearDown() override
    {
        for (HDC hdc : contexts)
            DeleteDC(hdc);
        // The tests' sinks refer to locals of the test body, which are gone by now, so no sink may
        // stay behind.
        lumora::gdi::setPictureClipboardSink({});
        CoUninitialize();
    }

    // The fixture owns the context and deletes it in TearDown; a test must not delete it itself.
    HDC memoryDC(int width, int height)
    {
        HDC hdc = lumora::gdi::createMemoryDC(width, height, kBlack);
        contexts.push_back(hdc);
        return hdc;
    }

    static Row row(HDC hdc, int y, int width)
    {
        Row colours;
        for (int x = 0; x < width; ++x)
            colours.push_back(GetPixel(hdc, x, y));
        return colours;
    }

    std::filesystem::path folder, picture, square, garbage;
    std::vector<HDC> contexts;
};

} // namespace

TEST_F(ImageObjectTest, withoutComponentEveryOperationFailsOrDoesNothing)
{
    int copies = 0;
    lumora::gdi::setPictureClipboardSink([&](const lumora::gdi::ClipboardPicture&) {
        ++copies;
        return lumora::success();
    });
    InspectedObject object(0);
    EXPECT_FALSE(object.HasEngine());
    EXPECT_FALSE(object.LoadFile(picture.c_str(), 1));
    EXPECT_FALSE(object.IsValid());
    EXPECT_FALSE(object.SaveFile((folder / "out.bmp").c_str(), 6, 24, 1));
    EXPECT_FALSE(std::filesystem::exists(folder / "out.bmp"));
    // Sevens tell an untouched record from a cleared one, which would show zeros.
    ImageFileInfo record { 7, 7, 7, 7, 7 };
    EXPECT_FALSE(object.ReadFileInfo(picture.c_str(), &record, 0));
    EXPECT_EQ(record.Width, 7); // untouched
    EXPECT_EQ(record.Format, 7);
    object.Resize(80, 60, 1);
    EXPECT_EQ(object.GetWidth(), 0);
    HDC hdc = memoryDC(2, 2);
    // The rectangle can be set without a component. It covers the whole context, so black pixels
    // afterwards mean that drawing was refused and not that the target was empty.
    object.SetDisplayRect(RECT { 0, 0, 2, 2 });
    object.Draw(hdc);
    object.DrawAt(hdc, 0, 0, 2, 2);
    EXPECT_EQ(row(hdc, 0, 2), Row(2, kBlack));
    object.CopyToClipboard();
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(object.display(), (Rect { 0, 0, 2, 2 }));
    EXPECT_EQ(object.GetXResolution(), 0);
}

TEST_F(ImageObjectTest, loadFileMeasuresThePicture)
{
    InspectedObject object(1);
    ASSERT_TRUE(object.HasEngine());
    EXPECT_FALSE(object.IsValid());
    ASSERT_TRUE(object.LoadFile(picture.c_str(), 1));
    EXPECT_TRUE(object.IsValid());
    EXPECT_EQ(object.GetWidth(), 3);
    EXPECT_EQ(object.GetHeight(), 2);
    EXPECT_EQ(object.GetBitsPerPixel(), 24);
    EXPECT_EQ(object.GetFormat(), 2);
    EXPECT_EQ(object.GetXResolution(), 72);
    EXPECT_EQ(object.GetYResolution(), 150);
    // The rectangle is measured on the loaded picture and GetWidth on the file's headers, so both
    // are checked.
    EXPECT_EQ(object.image(), (Rect { 0, 0, 3, 2 }));
    EXPECT_EQ(object.display(), (Rect { 0, 0, 3, 2 }));
}

TEST_F(ImageObjectTest, failedLoadEmptiesTheObjectButKeepsTheOldMeasures)
{
    InspectedObject object(1);
    ASSERT_TRUE(object.LoadFile(picture.c_str(), 1));
    // Moved away from the picture's own rectangle, so the zeros below can come only from the
    // failed load.
    object.SetDisplayRect(RECT { 10, 10, 40, 30 });
    EXPECT_FALSE(object.LoadFile(garbage.c_str(), 1));
    EXPECT_FALSE(object.IsValid());
    EXPECT_TRUE(object.HasEngine());
    EXPECT_EQ(object.display(), (Rect { 0, 0, 0, 0 }));
    EXPECT_EQ(object.image(), (Rect { 0, 0, 3, 2 }));
    EXPECT_EQ(object.GetWidth(), 3);
    EXPECT_EQ(object.GetFormat(), 2);
    HDC hdc = memoryDC(3, 2);
    // Size and rectangle are still those of the old picture; only the missing interfaces and the
    // cleared flag stop this draw.
    object.DrawAt(hdc, 0, 0, 3, 2);
    EXPECT_EQ(row(hdc, 0, 3), Row(3, kBlack));
    EXPECT_FALSE(object.SaveFile((folder / "out.png").c_str(), 2, 24, 1));
    // A good load afterwards makes it whole again.
    EXPECT_TRUE(object.LoadFile(square.c_str(), 1));
    EXPECT_TRUE(object.IsValid());
    EXPECT_EQ(object.GetWidth(), 2);
}

TEST_F(ImageObjectTest, drawScalesTheWholePictureIntoTheDisplayRect)
{
    struct Case {
        const char* name;
        RECT display;
        std::vector<Row> expected;
    };
    const COLORREF r = RGB(255, 0, 0), g = RGB(0, 255, 0), b = RGB(0, 0, 255),
                   w = RGB(255, 255, 255), k = kBlack;
    // The source has red and green above blue and white. At 4 × 4 each of its pixels covers a 2 ×
    // 2 block. Squeezed into one pixel it comes out white here, at the rectangle's left and top:
    // (1, 1) in the second case, (2, 2) in the third.
    const Case cases[] = {
        { "2 × 2 into 4 × 4", { 0, 0, 4, 4 },
            { { r, r, g, g }, { r, r, g, g }, { b, b, w, w }, { b, b, w, w } } },
        { "empty rectangle still draws 1 × 1", { 1, 1, 1, 1 },
            { { k, k, k, k }, { k, w, k, k }, { k, k, k, k }, { k, k, k, k } } },
        { "inverted rectangle still draws 1 × 1", { 2, 2, 0, 0 },
            { { k, k, k, k }, { k, k, k, k }, { k, k, w, k }, { k, k, k, k } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object and a new context for each case, so no pixels or interfaces carry over.
        CImageObject object(1);
        ASSERT_TRUE(object.LoadFile(square.c_str(), 1));
        object.SetDisplayRect(c.display);
        HDC hdc = memoryDC(4, 4);
        object.Draw(hdc);
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(row(hdc, y, 4), c.expected[std::size_t(y)]) << "row " << y;
        // The draw released info and got a new one back; without that the object would no longer
        // be valid.
        EXPECT_TRUE(object.IsValid());
    }
}

TEST_F(ImageObjectTest, drawAtTakesItsRectangleAsGiven)
{
    CImageObject object(1);
    ASSERT_TRUE(object.LoadFile(square.c_str(), 1));
    HDC hdc = memoryDC(4, 4);
    // Zero width, then zero height: DrawAt does not raise them to 1 as Draw does, so nothing may
    // appear, and the picture must stay valid for the draw that follows.
    object.DrawAt(hdc, 1, 1, 0, 2);
    object.DrawAt(hdc, 1, 1, 2, 0);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(row(hdc, y, 4), Row(4, kBlack));
    object.DrawAt(hdc, 2, 0, 2, 2);
    EXPECT_EQ(row(hdc, 0, 4), (Row { kBlack, kBlack, RGB(255, 0, 0), RGB(0, 255, 0) }));
    EXPECT_TRUE(object.IsValid());
}

TEST_F(ImageObjectTest, resizeChangesTheMeasuresButNotTheDisplayRect)
{
    auto wide
        = writePicture(folder, "200x100.jpg", solidImage(200, 100, kGreen), ImageFormat::Jpeg, 24);
    InspectedObject object(1);
    ASSERT_TRUE(object.LoadFile(wide.c_str(), 1));
    // Unlike the picture's rectangle before and after the resize, so a write to it would show.
    object.SetDisplayRect(RECT { 5, 6, 50, 60 });
    object.Resize(80, 60, 1);
    EXPECT_EQ(object.GetWidth(), 80);
    EXPECT_EQ(object.GetHeight(), 60);
    EXPECT_EQ(object.image(), (Rect { 0, 0, 80, 60 }));
    EXPECT_EQ(object.display(), (Rect { 5, 6, 50, 60 }));
    object.Resize(0, 60, 1); // refused by the component: nothing changes
    EXPECT_EQ(object.GetWidth(), 80);
    EXPECT_EQ(object.image(), (Rect { 0, 0, 80, 60 }));
    HDC hdc = memoryDC(80, 60);
    object.DrawAt(hdc, 0, 0, 80, 60);
    // JPEG loses some colour, so the green is compared with a margin. The last pixel, (79, 59),
    // shows that the resized picture fills the whole target.
    EXPECT_GE(GetGValue(GetPixel(hdc, 79, 59)), 240);
}

TEST_F(ImageObjectTest, readFileInfoFillsTheRecordOrClearsIt)
{
    CImageObject object(1);
    ImageFileInfo record {};
    EXPECT_TRUE(object.ReadFileInfo(picture.c_str(), &record, 0));
    EXPECT_EQ(record.Width, 3);
    EXPECT_EQ(record.Height, 2);
    EXPECT_EQ(record.BitsPerPixel, 24);
    EXPECT_EQ(record.TotalPage, 1);
    EXPECT_EQ(record.Format, 2);
    EXPECT_FALSE(object.IsValid()); // reading a file's headers loads nothing
    // The record still holds the numbers of the good file, so the zeros show that the failed call
    // cleared it.
    EXPECT_FALSE(object.ReadFileInfo(garbage.c_str(), &record, 0));
    EXPECT_EQ(record.Width, 0);
    EXPECT_EQ(record.Format, 0);
    // A null record is refused before the component is asked for anything.
    EXPECT_FALSE(object.ReadFileInfo(picture.c_str(), nullptr, 0));
}

TEST_F(ImageObjectTest, collectorConvertsAFileOntoItself)
{
    // Load, then save over the same path in another format and depth.
    CImageObject object(1);
    ASSERT_TRUE(object.LoadFile(picture.c_str(), 1));
    ASSERT_TRUE(object.SaveFile(picture.c_str(), 6, 8, 1));
    // A second object reads the file anew: SaveFile does not touch fileInfo, so the first one
    // still reports format 2 and 24 bits. The file keeps its .png name, and the format found is
    // that of its content.
    CImageObject reader(1);
    ImageFileInfo record {};
    ASSERT_TRUE(reader.ReadFileInfo(picture.c_str(), &record, 0));
    EXPECT_EQ(record.Format, 6);
    EXPECT_EQ(record.BitsPerPixel, 8);
    EXPECT_EQ(record.Width, 3);
}

TEST_F(ImageObjectTest, saveInOwnFormatKeepsFormatAndDepth)
{
    // Four bits differ from the 24 of the other files, so a depth that is not carried over shows.
    auto gif = writePicture(folder, "4bit.gif", twoByTwo(), ImageFormat::Gif, 4);
    CImageObject object(1);
    ASSERT_TRUE(object.LoadFile(gif.c_str(), 1));
    auto target = folder / "copy.GIF";
    ASSERT_TRUE(object.SaveInOwnFormat(target.c_str()));
    // The saved file is read without the class under test, which therefore cannot confirm its own
    // mistake.
    auto header = readHeader(target);
    ASSERT_TRUE(header.ok());
    EXPECT_EQ(header->format, ImageFormat::Gif);
    EXPECT_EQ(header->bitsPerPixel, 4);
}

TEST_F(ImageObjectTest, aPictureThatCannotBeDecodedStopsBeingValidWhenDrawn)
{
    auto whole = writePicture(folder, "noise.png", noiseImage(300, 200), ImageFormat::Png, 24);
    // Enough of the file remains for the headers, so the load succeeds and the damage shows only
    // when the pixels are needed.
    auto cut = cutShort(whole, 400, "cut.png");
    CImageObject object(1);
    ASSERT_TRUE(object.LoadFile(cut.c_str(), 1)); // headers only so far
    HDC hdc = memoryDC(4, 4);
    object.DrawAt(hdc, 0, 0, 4, 4);
    // The draw gave no info back. The flag is still set, but IsValid also asks for the interface.
    EXPECT_FALSE(object.IsValid());
    EXPECT_EQ(row(hdc, 0, 4), Row(4, kBlack));
    EXPECT_TRUE(object.LoadFile(square.c_str(), 1));
    EXPECT_TRUE(object.IsValid());
}

TEST_F(ImageObjectTest, copyToClipboardGivesTheLoadedPicture)
{
    // Being optional, it tells a sink that was not called from one that received an empty picture.
    std::optional<lumora::gdi::ClipboardPicture> copied;
    lumora::gdi::setPictureClipboardSink([&](const lumora::gdi::ClipboardPicture& p) {
        copied = p;
        return lumora::success();
    });
    CImageObject object(1);
    // The component is there but no picture is loaded, so the call must end before it reaches the
    // sink.
    object.CopyToClipboard();
    EXPECT_FALSE(copied.has_value());
    ASSERT_TRUE(object.LoadFile(square.c_str(), 1));
    object.CopyToClipboard();
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->pixels, twoByTwo().pixels);
}

TEST_F(ImageObjectTest, releaseEngineLeavesNoComponent)
{
    CImageObject object(1);
    ASSERT_TRUE(object.LoadFile(square.c_str(), 1));
    object.ReleaseEngine();
    EXPECT_FALSE(object.HasEngine());
    EXPECT_FALSE(object.IsValid());
    EXPECT_FALSE(object.SaveFile((folder / "x.bmp").c_str(), 6, 24, 1));
    EXPECT_TRUE(object.Create());
    EXPECT_TRUE(object.Create()); // a second Create keeps the engine it has
    // The new engine has no picture, and the flag of the old one was cleared with it.
    EXPECT_FALSE(object.IsValid());
}

// With the stand-in component: what exactly the object asks for.
class ImageObjectCallTest : public ImageObjectTest {
protected:
    void SetUp() override
    {
        ImageObjectTest::SetUp();
        fakeComponent.emplace();
    }
    void TearDown() override
    {
        fakeComponent.reset();
        ImageObjectTest::TearDown();
    }

    // Optional, so that the registration begins and ends at chosen points of SetUp and TearDown
    // and not with the fixture object.
    std::optional<fake::FakeEngineRegistration> fakeComponent;
};

TEST_F(ImageObjectCallTest, saveInOwnFormatOfFormatTenAsksForFormatTen)
{
    CImageObject object(1);
    ASSERT_TRUE(object.LoadFile("/any/picture", 1));
    EXPECT_EQ(object.GetFormat(), 10);
    ASSERT_TRUE(object.SaveInOwnFormat("/saved/picture.tmp"));
    EXPECT_EQ(fake::script().savedPath, "/saved/picture.tmp");
    // FormatExtension has no name for code 10, yet the save must pass the code on unchanged.
    EXPECT_EQ(fake::script().savedFormat, 10);
    EXPECT_EQ(fake::script().savedBits, 8);
    EXPECT_EQ(fake::script().savedFlag, 1);
}

TEST_F(ImageObjectCallTest, drawPassesWholePictureAndDisplayRectWithClearedInfo)
{
    CImageObject object(1);
    ASSERT_TRUE(object.LoadFile("/any/picture", 1));
    // The width is 107 - 7 = 100 and the height 8 - 8 = 0, which Draw raises to 1, hence the
    // target 7, 8, 100, 1.
    object.SetDisplayRect(RECT { 7, 8, 107, 8 });
    // The handle is an arbitrary number that is only passed on and compared.
    object.Draw(0x1234);
    ASSERT_EQ(fake::script().stretchDraws, 1);
    const fake::StretchDrawCall& call = fake::script().lastDraw;
    EXPECT_EQ(call.hdc, 0x1234u);
    // The component writes a new pointer through the address of info, so the old reference must
    // have been released and the field cleared before the call.
    EXPECT_TRUE(call.infoWasCleared);
    EXPECT_EQ((Rect { call.source[0], call.source[1], call.source[2], call.source[3] }),
        (Rect { 0, 0, 640, 480 }));
    EXPECT_EQ(
        (Rect { call.dest[0], call.dest[1], call.dest[2], call.dest[3] }), (Rect { 7, 8, 100, 1 }));
    // The value of SRCCOPY, a plain copy of the source pixels.
    EXPECT_EQ(call.rop, 0xCC0020u);
    EXPECT_EQ(call.reserved, 0);
}

TEST_F(ImageObjectCallTest, suppressedDrawingCallsNothing)
{
    fake::script().suppressDraw = 1;
    CImageObject object(1);
    ASSERT_TRUE(object.LoadFile("/any/picture", 1));
    object.Draw(0x1234);
    object.DrawAt(0x1234, 0, 0, 5, 5);
    EXPECT_EQ(fake::script().stretchDraws, 0);
    // The check for suppression comes before info is released, so two refused draws cost the
    // object nothing.
    EXPECT_TRUE(object.IsValid());
}

TEST_F(ImageObjectCallTest, drawThatGivesNoInfoBackEndsDrawingUntilTheNextLoad)
{
    fake::script().drawGivesInfo = false;
    CImageObject object(1);
    ASSERT_TRUE(object.LoadFile("/any/picture", 1));
    object.Draw(0x1234);
    EXPECT_FALSE(object.IsValid());
    object.Draw(0x1234);
    // Two draws but one call: the second ended at IsValid, because the first had left info null.
    EXPECT_EQ(fake::script().stretchDraws, 1);
    // A load fetches info anew, which is what makes drawing possible again.
    ASSERT_TRUE(object.LoadFile("/any/picture", 1));
    EXPECT_TRUE(object.IsValid());
}
