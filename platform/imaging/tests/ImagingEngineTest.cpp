/*
 * Drives the imaging engine through its COM interfaces on real files and checks the outcome in
 * device context pixels, in files read back and in the clipboard sink. Most tests write a picture,
 * load it into the fixture's engine and then resize, draw or save what is current. A load replaces
 * the current picture, and a failed one leaves none. Loading needs only sound headers, so damaged
 * pixel data shows up later, when the picture is drawn or saved.
 */
#include "platform/imaging/tests/EngineFixture.h"

#include "tests/support/TestSupport.h"

#include <sys/stat.h>

using namespace lumora::imaging;
using namespace lumora::imaging::testing;

namespace {

// The fields start at -1 so that a 0 found after a call proves that the engine wrote it.
struct FileInfo {
    HRESULT result = E_FAIL;
    LONG width = -1, height = -1, bits = -1, pages = -1, format = -1;
};

// A null or broken file is reported through `result`, not by a failed test, so callers can check
// refusals too.
FileInfo readFileInfo(IImgEngine* engine, const std::filesystem::path& path)
{
    FileInfo info;
    CComPtr<IImgFileInfo> reader;
    EXPECT_EQ(engine->GetFileInfo(&reader), S_OK);
    CComBSTR widePath(path.string().c_str());
    info.result = reader->ReadFileInfo(
        widePath, &info.width, &info.height, &info.bits, &info.pages, 0, &info.format);
    return info;
}

// Gives -1 when the engine has no current picture, which no real width can equal.
LONG pictureWidth(IImgEngine* engine)
{
    LONG width = -1;
    CComPtr<IImgInfo> info;
    if (SUCCEEDED(engine->GetInfo(&info)))
        info->GetWidth(&width);
    return width;
}

HRESULT saveFile(IImgEngine* engine, const std::filesystem::path& path, LONG format, LONG bits)
{
    CComBSTR widePath(path.string().c_str());
    // The temporary interface pointer lives until the end of the full expression, so the object is
    // held for the whole call.
    return as<IImgOutput>(engine)->SaveFile(widePath, format, bits, 1);
}

HRESULT resize(IImgEngine* engine, LONG width, LONG height)
{
    CComBSTR undo("No Undo");
    return as<IImgResize>(engine)->Resize(width, height, 1, undo);
}

// Keeps the result and the returned interface apart, because a failed draw may still hand back
// picture information.
struct Drawn {
    HRESULT result;
    CComPtr<IImgInfo> info;
};

Drawn stretchDraw(
    IImgEngine* engine, HDC hdc, PixelRect source, PixelRect destination, DWORD rop = SRCCOPY)
{
    // The interface pointer starts out null on each call, so a null afterwards means that the
    // engine gave nothing back.
    Drawn drawn;
    drawn.result = as<IImgDraw>(engine)->StretchDraw(hdc, &drawn.info, source.x, source.y,
        source.width, source.height, destination.x, destination.y, destination.width,
        destination.height, rop, 0);
    return drawn;
}

using Row = std::vector<COLORREF>;
// A COLORREF holds red in its lowest byte, unlike the 0xAARRGGBB pixels of an Image: red is
// 0x000000FF here and 0xFFFF0000 there. That is why the device context checks have constants of
// their own.
constexpr COLORREF kRedRef = RGB(255, 0, 0);
constexpr COLORREF kGreenRef = RGB(0, 255, 0);
constexpr COLORREF kBlueRef = RGB(0, 0, 255);
constexpr COLORREF kWhiteRef = RGB(255, 255, 255);

} // namespace

TEST_F(EngineTest, readFileInfoTellsFormatDepthAndSizeOfEveryFormat)
{
    struct Case {
        const char* name;
        ImageFormat format;
        int bits;
        LONG code;
    };
    const Case cases[] = {
        { "JPEG", ImageFormat::Jpeg, 24, IMG_FORMAT_JPG },
        { "PNG", ImageFormat::Png, 8, IMG_FORMAT_PNG },
        { "TIFF", ImageFormat::Tiff, 4, IMG_FORMAT_TIF },
        { "BMP", ImageFormat::Bmp, 1, IMG_FORMAT_BMP },
        { "GIF", ImageFormat::Gif, 8, IMG_FORMAT_GIF },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The names carry no extension, so the format has to be recognised from the content.
        // Unequal sides, 7 and 5, would expose a swapped width and height.
        auto path = writePicture(folder, c.name, solidImage(7, 5, kGreen), c.format, c.bits);
        FileInfo info = readFileInfo(engine, path);
        EXPECT_EQ(info.result, S_OK);
        EXPECT_EQ(info.width, 7);
        EXPECT_EQ(info.height, 5);
        EXPECT_EQ(info.bits, c.bits);
        EXPECT_EQ(info.pages, 1);
        EXPECT_EQ(info.format, c.code);
    }
}

TEST_F(EngineTest, readFileInfoReadsHeadersWithoutDecoding)
{
    // Cut off right after the header: decoding would fail, the header is all there is.
    auto whole = writePicture(folder, "big.png", noiseImage(300, 200), ImageFormat::Png, 24);
    // The PNG signature and IHDR chunk take 33 bytes, well within the 400 kept, while 300 x 200
    // pixels of noise at 24 bits are 180,000 bytes before compression.
    auto cut = cutShort(whole, 400, "cut.png");
    FileInfo info = readFileInfo(engine, cut);
    EXPECT_EQ(info.result, S_OK);
    EXPECT_EQ(info.width, 300);
    EXPECT_EQ(info.format, IMG_FORMAT_PNG);
}

TEST_F(EngineTest, readFileInfoRefusesWhatIsNoPictureWithEveryOutputZero)
{
    lumora::testing::writeFile(folder / "notes.txt", "not a picture at all\n");
    lumora::testing::writeFile(folder / "empty.png", "");
    // Opening a pipe for reading normally waits for a writer, and there is none, so an engine that
    // opened it that way would hang this test.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    const char* names[] = { "notes.txt", "empty.png", "missing.jpg", "pipe", "" };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // "" names the folder itself.
        FileInfo info = readFileInfo(engine, folder / name);
        EXPECT_TRUE(FAILED(info.result));
        EXPECT_EQ(info.width, 0);
        EXPECT_EQ(info.height, 0);
        EXPECT_EQ(info.bits, 0);
        EXPECT_EQ(info.pages, 0);
        EXPECT_EQ(info.format, 0);
    }
}

TEST_F(EngineTest, failedLoadLeavesNoCurrentPicture)
{
    auto good = writePicture(folder, "good.png", twoByTwo(), ImageFormat::Png, 24);
    lumora::testing::writeFile(folder / "bad.png", "garbage");
    ASSERT_EQ(loadFile(engine, good), S_OK);
    EXPECT_EQ(pictureWidth(engine), 2);
    // The picture loaded before must not survive as the current one: the calls below would succeed
    // on the old picture and hide the failed load from the caller.
    EXPECT_TRUE(FAILED(loadFile(engine, folder / "bad.png")));
    CComPtr<IImgInfo> info;
    EXPECT_TRUE(FAILED(engine->GetInfo(&info)));
    EXPECT_FALSE(info);
    CComPtr<IImgDraw> drawer;
    EXPECT_TRUE(FAILED(engine->GetDrawer(&drawer)));
    EXPECT_TRUE(FAILED(resize(engine, 4, 4)));
    EXPECT_TRUE(FAILED(saveFile(engine, folder / "out.bmp", IMG_FORMAT_BMP, 24)));
    EXPECT_TRUE(FAILED(as<IImgOutput>(engine)->CopyToClipboard()));
}

TEST_F(EngineTest, loadedPictureOutlivesItsFile)
{
    // The viewer loads stored pictures from temporary files and deletes them at once.
    auto path = writePicture(folder, "temporary.png", twoByTwo(), ImageFormat::Png, 24);
    ASSERT_EQ(loadFile(engine, path), S_OK);
    // Removed before the first draw, so the engine has to reach the pixels without the file's
    // name.
    std::filesystem::remove(path);
    HDC hdc = memoryDC(2, 2);
    EXPECT_EQ(stretchDraw(engine, hdc, { 0, 0, 2, 2 }, { 0, 0, 2, 2 }).result, S_OK);
    EXPECT_EQ(dcRow(hdc, 1, 2), (Row { kBlueRef, kWhiteRef }));
}

TEST_F(EngineTest, savingOntoTheLoadedFileConvertsIt)
{
    auto path = writePicture(folder, "picture", twoByTwo(), ImageFormat::Png, 24);
    ASSERT_EQ(loadFile(engine, path), S_OK);
    // Source and target are the same path, so the pixels must be in hand before the target is
    // overwritten. The name has no extension, which leaves the format code alone to decide what is
    // written.
    ASSERT_EQ(saveFile(engine, path, IMG_FORMAT_BMP, 24), S_OK);
    auto back = decode(path);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->source.format, ImageFormat::Bmp);
    EXPECT_EQ(back->pixels, twoByTwo().pixels);
}

TEST_F(EngineTest, saveFileWritesEachFormatCodeAndRefusesOthers)
{
    auto path = writePicture(folder, "source.png", twoByTwo(), ImageFormat::Png, 24);
    ASSERT_EQ(loadFile(engine, path), S_OK);
    struct Case {
        const char* name;
        LONG code;
        LONG bits;
        bool written;
        ImageFormat format;
    };
    // The depths differ from case to case so that the header read back shows the depth asked for
    // was honoured, not replaced by a default. GIF stores at most 256 colours, hence the refusal
    // at 24 bits.
    const Case cases[] = {
        { "jpg", IMG_FORMAT_JPG, 24, true, ImageFormat::Jpeg },
        { "png", IMG_FORMAT_PNG, 4, true, ImageFormat::Png },
        { "tif", IMG_FORMAT_TIF, 1, true, ImageFormat::Tiff },
        { "bmp", IMG_FORMAT_BMP, 8, true, ImageFormat::Bmp },
        { "code 10 is BMP", IMG_FORMAT_BMP_PLAIN, 24, true, ImageFormat::Bmp },
        { "gif", IMG_FORMAT_GIF, 4, true, ImageFormat::Gif },
        { "code 0", 0, 24, false, ImageFormat::Unknown },
        { "code 4", 4, 24, false, ImageFormat::Unknown },
        { "gif at 24 bits", IMG_FORMAT_GIF, 24, false, ImageFormat::Unknown },
        { "bmp at 0 bits", IMG_FORMAT_BMP, 0, false, ImageFormat::Unknown },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = folder / (std::string("out ") + c.name);
        HRESULT hr = saveFile(engine, target, c.code, c.bits);
        EXPECT_EQ(SUCCEEDED(hr), c.written);
        // A refused save must not leave an empty or partial file behind.
        EXPECT_EQ(std::filesystem::exists(target), c.written);
        if (c.written) {
            auto header = readHeader(target);
            ASSERT_TRUE(header.ok());
            EXPECT_EQ(header->format, c.format);
            EXPECT_EQ(header->bitsPerPixel, c.bits);
        }
    }
}

TEST_F(EngineTest, ownDepthsDeeperThanWeWriteAreSavedAtTheDeepestWeDo)
{
    auto path = writePicture(folder, "source.png", twoByTwo(), ImageFormat::Png, 24);
    ASSERT_EQ(loadFile(engine, path), S_OK);
    // Depths above the writer's maximum are lowered, not refused: PNG at 48 bits comes back as 32,
    // JPEG at 32 as 24. This differs from GIF at 24 bits, which the test above expects to fail.
    const struct {
        LONG code;
        LONG asked;
        LONG written;
    } cases[] = { { IMG_FORMAT_PNG, 48, 32 }, { IMG_FORMAT_PNG, 64, 32 },
        { IMG_FORMAT_TIF, 48, 32 }, { IMG_FORMAT_JPG, 32, 24 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " at " + std::to_string(c.asked));
        auto target = folder / ("deep " + std::to_string(c.code) + "-" + std::to_string(c.asked));
        ASSERT_EQ(saveFile(engine, target, c.code, c.asked), S_OK);
        auto header = readHeader(target);
        ASSERT_TRUE(header.ok());
        EXPECT_EQ(header->bitsPerPixel, c.written);
    }
}

TEST_F(EngineTest, resolutionComesFromTheFileOr96)
{
    // PNG stores resolution in whole pixels per metre: 300 dpi becomes 11811, which converts back
    // to 299.9994. The engine must therefore round, since cutting off the fraction would report
    // 299.
    auto stated = writePicture(
        folder, "300.png", makeImage(1, 1, { kRed }, 300, 300), ImageFormat::Png, 24);
    auto none = writePicture(folder, "none.gif", solidImage(1, 1, kRed), ImageFormat::Gif, 8);
    struct Case {
        std::filesystem::path path;
        LONG dpi;
    };
    // One engine loads both files in this order, so a resolution left over from the first would
    // show up as 300 instead of the default 96 for the GIF.
    for (const Case& c : { Case { stated, 300 }, Case { none, 96 } }) {
        SCOPED_TRACE(c.path.string());
        ASSERT_EQ(loadFile(engine, c.path), S_OK);
        auto info = as<IImgInfo>(engine);
        LONG x = 0, y = 0;
        EXPECT_EQ(info->GetXResolution(&x), S_OK);
        EXPECT_EQ(info->GetYResolution(&y), S_OK);
        EXPECT_EQ(x, c.dpi);
        EXPECT_EQ(y, c.dpi);
    }
}

TEST_F(EngineTest, resizeMakesExactlyTheSizeAsked)
{
    // A large JPEG shrunk to a thumbnail (the decoder may scale while decoding), then
    // enlarged again.
    auto path
        = writePicture(folder, "photo.jpg", solidImage(640, 480, kBlue), ImageFormat::Jpeg, 24);
    ASSERT_EQ(loadFile(engine, path), S_OK);
    ASSERT_EQ(resize(engine, 80, 60), S_OK);
    // Fetched once and used again after the second resize, so the interface has to report the
    // current picture, not the one present when it was obtained.
    auto info = as<IImgInfo>(engine);
    LONG width = 0, height = 0;
    info->GetWidth(&width);
    info->GetHeight(&height);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 60);
    HDC hdc = memoryDC(80, 60);
    ASSERT_EQ(stretchDraw(engine, hdc, { 0, 0, 80, 60 }, { 0, 0, 80, 60 }).result, S_OK);
    // JPEG is lossy, so the blue is checked within a small margin.
    COLORREF middle = GetPixel(hdc, 40, 30);
    EXPECT_LE(GetRValue(middle), 8);
    EXPECT_GE(GetBValue(middle), 245);
    // 97 x 13 has quite another shape than 80 x 60: the sides are taken as asked, with no attempt
    // to keep the proportions.
    ASSERT_EQ(resize(engine, 97, 13), S_OK);
    info->GetWidth(&width);
    EXPECT_EQ(width, 97);
}

TEST_F(EngineTest, refusedResizeLeavesThePicture)
{
    auto path = writePicture(folder, "small.png", twoByTwo(), ImageFormat::Png, 24);
    ImagingLimits limits;
    limits.maxPixels = 1000;
    // Replaces the fixture's engine with one limited to 1000 pixels. The 2 x 2 source has 4 and
    // loads, while 100 x 100 would make 10,000 and is refused.
    engine = makeEngine(limits);
    ASSERT_EQ(loadFile(engine, path), S_OK);
    struct Case {
        const char* name;
        LONG width, height;
    };
    const Case cases[] = { { "zero width", 0, 5 }, { "negative height", 5, -1 },
        { "beyond the pixel limit", 100, 100 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FAILED(resize(engine, c.width, c.height)));
        // Checked after each refusal, so a failed resize that dropped or altered the picture is
        // caught in the case that caused it.
        EXPECT_EQ(pictureWidth(engine), 2);
    }
}

TEST_F(EngineTest, stretchDrawScalesTwoByTwoIntoFourByFour)
{
    auto path = writePicture(folder, "2x2.bmp", twoByTwo(), ImageFormat::Bmp, 24);
    ASSERT_EQ(loadFile(engine, path), S_OK);
    HDC hdc = memoryDC(4, 4);
    Drawn drawn = stretchDraw(engine, hdc, { 0, 0, 2, 2 }, { 0, 0, 4, 4 });
    ASSERT_EQ(drawn.result, S_OK);
    EXPECT_TRUE(drawn.info);
    // Each source pixel becomes a 2 x 2 block with a hard edge. Smooth scaling would mix colours
    // at the borders and fail these exact comparisons.
    EXPECT_EQ(dcRow(hdc, 0, 4), (Row { kRedRef, kRedRef, kGreenRef, kGreenRef }));
    EXPECT_EQ(dcRow(hdc, 1, 4), (Row { kRedRef, kRedRef, kGreenRef, kGreenRef }));
    EXPECT_EQ(dcRow(hdc, 2, 4), (Row { kBlueRef, kBlueRef, kWhiteRef, kWhiteRef }));
    EXPECT_EQ(dcRow(hdc, 3, 4), (Row { kBlueRef, kBlueRef, kWhiteRef, kWhiteRef }));
}

TEST_F(EngineTest, stretchDrawCombinesByTheRasterOperation)
{
    auto path = writePicture(folder, "2x2.png", twoByTwo(), ImageFormat::Png, 24);
    ASSERT_EQ(loadFile(engine, path), S_OK);
    HDC hdc = memoryDC(4, 4, RGB(0x0F, 0xF0, 0x33));
    ASSERT_EQ(stretchDraw(engine, hdc, { 0, 0, 2, 2 }, { 0, 0, 4, 4 }, SRCINVERT).result, S_OK);
    // SRCINVERT combines source and destination by exclusive or, channel by channel. Red (FF, 00,
    // 00) over (0F, F0, 33) gives (F0, F0, 33); the other corners do the same with green, blue and
    // white.
    EXPECT_EQ(GetPixel(hdc, 0, 0), RGB(0xF0, 0xF0, 0x33));
    EXPECT_EQ(GetPixel(hdc, 3, 0), RGB(0x0F, 0x0F, 0x33));
    EXPECT_EQ(GetPixel(hdc, 0, 3), RGB(0x0F, 0xF0, 0xCC));
    EXPECT_EQ(GetPixel(hdc, 3, 3), RGB(0xF0, 0x0F, 0xCC));
}

TEST_F(EngineTest, stretchDrawOfPartOfThePicture)
{
    auto path = writePicture(folder, "2x2.png", twoByTwo(), ImageFormat::Png, 24);
    ASSERT_EQ(loadFile(engine, path), S_OK);
    HDC hdc = memoryDC(2, 2);
    // The source rectangle is the bottom right pixel alone, so white must fill the whole
    // destination with nothing from its neighbours.
    ASSERT_EQ(stretchDraw(engine, hdc, { 1, 1, 1, 1 }, { 0, 0, 2, 2 }).result, S_OK);
    EXPECT_EQ(dcRow(hdc, 0, 2), Row(2, kWhiteRef));
    // Starting at column 1 with width 2 reaches past the picture's two columns. Such a source is
    // refused, not clipped.
    EXPECT_TRUE(FAILED(stretchDraw(engine, hdc, { 1, 1, 2, 1 }, { 0, 0, 2, 2 }).result));
}

TEST_F(EngineTest, stretchDrawLaysTransparencyOnWhite)
{
    // The first pixel is red at alpha 0 and must leave no trace of red. The second is black at
    // alpha 128, so white shows through as 255 - 128 = 127. Saving at 32 bits is what carries the
    // alpha into the file.
    auto path = writePicture(
        folder, "alpha.png", makeImage(2, 1, { 0x00FF0000u, 0x80000000u }), ImageFormat::Png, 32);
    ASSERT_EQ(loadFile(engine, path), S_OK);
    HDC hdc = memoryDC(2, 1);
    ASSERT_EQ(stretchDraw(engine, hdc, { 0, 0, 2, 1 }, { 0, 0, 2, 1 }).result, S_OK);
    EXPECT_EQ(GetPixel(hdc, 0, 0), kWhiteRef);
    EXPECT_EQ(GetPixel(hdc, 1, 0), RGB(127, 127, 127));
}

TEST_F(EngineTest, whatStretchDrawGivesBack)
{
    auto good = writePicture(folder, "good.png", noiseImage(300, 200), ImageFormat::Png, 24);
    auto cut = cutShort(good, 400, "cut.png");
    // An unusual fill colour, so that a pixel still holding it proves nothing was drawn there.
    HDC hdc = memoryDC(4, 4, RGB(1, 2, 3));

    ASSERT_EQ(loadFile(engine, good), S_OK);
    // A destination of zero width is a success that draws nothing, and the information interface
    // is still returned.
    Drawn empty = stretchDraw(engine, hdc, { 0, 0, 300, 200 }, { 0, 0, 0, 4 });
    EXPECT_EQ(empty.result, S_OK);
    EXPECT_TRUE(empty.info);
    EXPECT_EQ(GetPixel(hdc, 0, 0), RGB(1, 2, 3));

    // A device context that is gone: nothing drawn, but the picture is still sound.
    Drawn nowhere = stretchDraw(engine, 0x7FFFFFFF, { 0, 0, 300, 200 }, { 0, 0, 4, 4 });
    EXPECT_TRUE(FAILED(nowhere.result));
    EXPECT_TRUE(nowhere.info);

    // A header that promises pixels the file does not hold: the load (headers only)
    // works, the drawing does not, and no information interface comes back.
    ASSERT_EQ(loadFile(engine, cut), S_OK);
    Drawn broken = stretchDraw(engine, hdc, { 0, 0, 300, 200 }, { 0, 0, 4, 4 });
    EXPECT_TRUE(FAILED(broken.result));
    EXPECT_FALSE(broken.info);
    EXPECT_EQ(GetPixel(hdc, 0, 0), RGB(1, 2, 3));
    // Saving needs the same missing pixels, so it fails as well, and no file may remain.
    EXPECT_TRUE(FAILED(saveFile(engine, folder / "from-cut.png", IMG_FORMAT_PNG, 24)));
    EXPECT_FALSE(std::filesystem::exists(folder / "from-cut.png"));
}

TEST_F(EngineTest, copyToClipboardHandsThePictureToTheSink)
{
    auto path = writePicture(
        folder, "2x2.png", makeImage(2, 2, twoByTwo().pixels, 120, 120), ImageFormat::Png, 24);
    ASSERT_EQ(loadFile(engine, path), S_OK);
    auto output = as<IImgOutput>(engine);
    EXPECT_TRUE(FAILED(output->CopyToClipboard())); // no desktop clipboard here
    installClipboard();
    // The same interface now succeeds, so the sink is looked up at each copy and not remembered
    // from the failed one.
    ASSERT_EQ(output->CopyToClipboard(), S_OK);
    ASSERT_TRUE(clipboard.has_value());
    EXPECT_EQ(clipboard->width, 2);
    EXPECT_EQ(clipboard->height, 2);
    EXPECT_EQ(clipboard->pixels, twoByTwo().pixels);
    EXPECT_EQ(clipboard->xDpi, 120);
}

TEST_F(EngineTest, limitsRefuseLargeFilesAndPictures)
{
    auto path = writePicture(folder, "20x20.bmp", solidImage(20, 20, kRed), ImageFormat::Bmp, 24);
    struct Case {
        const char* name;
        std::uint64_t maxPixels;
        std::uint64_t maxFileBytes;
        bool loads;
    };
    // 20 x 20 is exactly 400 pixels, so the limit itself is allowed and 399 is one too few. At 24
    // bits the BMP holds 1200 bytes of pixels besides its headers, which is over 100 and far below
    // 1 << 20.
    const Case cases[] = {
        { "within both", 400, 1 << 20, true },
        { "too many pixels", 399, 1 << 20, false },
        { "file too large", 400, 100, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImagingLimits limits;
        limits.maxPixels = c.maxPixels;
        limits.maxFileBytes = c.maxFileBytes;
        auto limited = makeEngine(limits);
        EXPECT_EQ(SUCCEEDED(loadFile(limited, path)), c.loads);
        // Reading the headers costs nothing, so it is never refused.
        EXPECT_EQ(readFileInfo(limited, path).format, IMG_FORMAT_BMP);
    }
}

TEST_F(EngineTest, outputPointersAreChecked)
{
    EXPECT_EQ(engine->GetSuppressDraw(nullptr), E_POINTER);
    EXPECT_EQ(engine->GetLoader(nullptr), E_POINTER);
    auto reader = as<IImgFileInfo>(engine);
    CComBSTR path("whatever");
    LONG value = 0;
    // A single null among otherwise valid outputs is enough for a refusal.
    EXPECT_EQ(reader->ReadFileInfo(path, &value, nullptr, &value, &value, 0, &value), E_POINTER);
    auto path2 = writePicture(folder, "2x2.png", twoByTwo(), ImageFormat::Png, 24);
    ASSERT_EQ(loadFile(engine, path2), S_OK);
    // Here a picture is loaded and both rectangles are valid, which leaves the null information
    // pointer as the reason for the error.
    EXPECT_EQ(as<IImgDraw>(engine)->StretchDraw(
                  memoryDC(2, 2), nullptr, 0, 0, 2, 2, 0, 0, 2, 2, SRCCOPY, 0),
        E_POINTER);
    EXPECT_EQ(loadFile(engine, ""), E_INVALIDARG);
    // A zero inside the name must not open the file named by the part before it.
    std::u16string name = std::u16string(path2.u16string()) + u'\0' + u".junk";
    // The length is passed explicitly because a constructor taking only a pointer would stop at
    // the zero. The part before it names a file that loads, so cutting the name short would show
    // up as S_OK.
    CComBSTR withZero(UINT(name.size()), name.data());
    CComBSTR undo("No Undo");
    EXPECT_EQ(as<IImgLoad>(engine)->LoadFile(withZero, 1, undo), E_INVALIDARG);
}
