// Callers reach the component's operations by slot number, so these tests call every
// operation through its slot of the function table, not by name: a declaration moved by
// one place, or a reserved function lost, shows here.

#include "platform/imaging/tests/EngineFixture.h"

#include "tests/support/TestSupport.h"

using namespace lumora::imaging;
using namespace lumora::imaging::testing;

namespace {

// Calls function `slot` of the table of `object` with `args`.
template <class Interface, class... Args>
HRESULT callSlot(Interface* object, int slot, Args... args)
{
    using Function = HRESULT (*)(Interface*, Args...);
    // An object's first word points to its function table, and each function takes the object as
    // its first argument. The remaining types are deduced from the call, not from the interface's
    // declaration, so callers must pass the exact types: LONG(1) and not 1, a BSTR and not a
    // CComBSTR.
    Function* table = *reinterpret_cast<Function**>(object);
    // Slots 0 to 2 are IUnknown's QueryInterface, AddRef and Release, so an interface's own
    // functions start at 3. Nothing checks the upper bound; a slot must lie within the table.
    return table[slot](object, args...);
}

// Calls each slot with the object alone, so list only functions that need no further arguments to
// answer E_NOTIMPL.
template <class Interface> void expectReserved(Interface* object, std::initializer_list<int> slots)
{
    for (int slot : slots)
        EXPECT_EQ(callSlot(object, slot), E_NOTIMPL) << "slot " << slot;
}

template <class Interface> void expectHandsOut(IImgEngine* engine, int slot)
{
    Interface* received = nullptr;
    ASSERT_EQ(callSlot(engine, slot, &received), S_OK) << "slot " << slot;
    // S_OK alone would not notice two neighbouring getters that had changed places; comparing with
    // the pointer `as` gives for the same interface does.
    CComPtr<Interface> expected = as<Interface>(engine);
    EXPECT_EQ(received, expected.p) << "slot " << slot;
    // The getter handed over a reference of its own, and `received` is a raw pointer, so it is
    // released by hand.
    if (received)
        received->Release();
}

class SlotTest : public EngineTest {
protected:
    void SetUp() override
    {
        // The base comes first because the lines below use its folder and engine.
        EngineTest::SetUp();
        // 3 × 2 with different horizontal and vertical resolutions.
        std::vector<std::uint32_t> pixels(6, kBlue);
        // One red pixel among blue ones lets the drawing test tell the first corner from the last.
        pixels[0] = kRed;
        picture = writePicture(
            folder, "slots.png", makeImage(3, 2, pixels, 72, 150), ImageFormat::Png, 24);
        ASSERT_EQ(loadFile(engine, picture), S_OK);
    }

    // Kept because the file information test reads the picture again by its path, not through the
    // loaded image.
    std::filesystem::path picture;
};

} // namespace

TEST_F(SlotTest, engineOperationsSitAtTheirSlots)
{
    // Starts at a value other than the expected 0, so a function that returns S_OK without writing
    // is caught.
    SHORT suppress = 7;
    EXPECT_EQ(callSlot(engine.p, 8, &suppress), S_OK);
    EXPECT_EQ(suppress, 0);
    expectHandsOut<IImgResize>(engine, 26);
    expectHandsOut<IImgOutput>(engine, 27);
    expectHandsOut<IImgInfo>(engine, 28);
    expectHandsOut<IImgLoad>(engine, 30);
    expectHandsOut<IImgDraw>(engine, 31);
    expectHandsOut<IImgFileInfo>(engine, 32);
    // With the seven operations above, this list covers slots 3 to 32 without a gap. A new
    // operation has to leave this list when it takes over a reserved slot.
    expectReserved(engine.p,
        { 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 29 });
}

TEST_F(SlotTest, loaderOperationSitsAtItsSlot)
{
    auto loader = as<IImgLoad>(engine);
    // 5 by 4 differs from the 3 by 2 picture loaded in SetUp, so a width of 5 proves that this
    // call replaced the image.
    std::vector<std::uint32_t> pixels(20, kGreen);
    auto other = writePicture(folder, "other.bmp", makeImage(5, 4, pixels), ImageFormat::Bmp, 24);
    CComBSTR path(other.string().c_str());
    CComBSTR undo("No Undo");
    ASSERT_EQ(
        callSlot(loader.p, 8, static_cast<BSTR>(path), LONG(1), static_cast<BSTR>(undo)), S_OK);
    LONG width = 0;
    as<IImgInfo>(engine)->GetWidth(&width);
    EXPECT_EQ(width, 5);
    expectReserved(loader.p, { 3, 4, 5, 6, 7 });
}

TEST_F(SlotTest, informationOperationsSitAtTheirSlots)
{
    auto info = as<IImgInfo>(engine);
    // One variable serves all four calls. That works because 72, 150, 3 and 2 all differ: a call
    // that writes nothing leaves the previous answer and fails.
    LONG value = 0;
    EXPECT_EQ(callSlot(info.p, 14, &value), S_OK);
    EXPECT_EQ(value, 72);
    EXPECT_EQ(callSlot(info.p, 16, &value), S_OK);
    EXPECT_EQ(value, 150);
    EXPECT_EQ(callSlot(info.p, 21, &value), S_OK);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(callSlot(info.p, 22, &value), S_OK);
    EXPECT_EQ(value, 2);
    expectReserved(info.p, { 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 18, 19, 20 });
}

TEST_F(SlotTest, drawingOperationSitsAtItsSlot)
{
    auto drawer = as<IImgDraw>(engine);
    HDC hdc = memoryDC(3, 2);
    // Starts null; the call stores an interface here whose reference belongs to the caller, hence
    // the Release below.
    IImgInfo* info = nullptr;
    ASSERT_EQ(callSlot(drawer.p, 11, hdc, &info, LONG(0), LONG(0), LONG(3), LONG(2), LONG(0),
                  LONG(0), LONG(3), LONG(2), SRCCOPY, LONG(0)),
        S_OK);
    // Pixels are stored as 0xAARRGGBB while a COLORREF keeps red in its low byte, so red and blue
    // corners would expose swapped channels.
    EXPECT_EQ(GetPixel(hdc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(hdc, 2, 1), RGB(0, 0, 255));
    ASSERT_NE(info, nullptr);
    info->Release();
    expectReserved(drawer.p, { 3, 4, 5, 6, 7, 8, 9, 10 });
}

TEST_F(SlotTest, outputOperationsSitAtTheirSlots)
{
    auto output = as<IImgOutput>(engine);
    // Has to come before slot 7 is called, since the copied picture is then looked for in the
    // fixture's `clipboard`.
    installClipboard();
    EXPECT_EQ(callSlot(output.p, 7), S_OK);
    ASSERT_TRUE(clipboard.has_value());
    EXPECT_EQ(clipboard->width, 3);
    auto target = folder / "saved.gif";
    CComBSTR path(target.string().c_str());
    EXPECT_EQ(
        callSlot(output.p, 13, static_cast<BSTR>(path), IMG_FORMAT_GIF, LONG(8), SHORT(1)), S_OK);
    // Reads the format back from the file itself, so the name's ending cannot make the check pass.
    auto header = readHeader(target);
    ASSERT_TRUE(header.ok());
    EXPECT_EQ(header->format, ImageFormat::Gif);
    expectReserved(output.p, { 3, 4, 5, 6, 8, 9, 10, 11, 12 });
}

TEST_F(SlotTest, resizeOperationSitsAtItsSlot)
{
    auto resizer = as<IImgResize>(engine);
    CComBSTR undo("No Undo");
    // Keeping the proportions of 3 by 2 would turn a width of 6 into a height of 4. Getting 6 by 1
    // shows that both numbers are taken as given and in this order.
    EXPECT_EQ(callSlot(resizer.p, 10, LONG(6), LONG(1), LONG(1), static_cast<BSTR>(undo)), S_OK);
    LONG width = 0, height = 0;
    as<IImgInfo>(engine)->GetWidth(&width);
    as<IImgInfo>(engine)->GetHeight(&height);
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 1);
    expectReserved(resizer.p, { 3, 4, 5, 6, 7, 8, 9 });
}

TEST_F(SlotTest, fileInformationOperationSitsAtItsSlot)
{
    auto reader = as<IImgFileInfo>(engine);
    CComBSTR path(picture.string().c_str());
    LONG width = 0, height = 0, bits = 0, pages = 0, format = 0;
    // The LONG(0) is passed by value between two output pointers; leaving it out would shift
    // `format` into the wrong argument.
    EXPECT_EQ(callSlot(reader.p, 12, static_cast<BSTR>(path), &width, &height, &bits, &pages,
                  LONG(0), &format),
        S_OK);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(format, IMG_FORMAT_PNG);
    expectReserved(reader.p, { 3, 4, 5, 6, 7, 8, 9, 10, 11 });
}
