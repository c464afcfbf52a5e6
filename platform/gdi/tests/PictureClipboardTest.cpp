/*
 * Tests the clipboard sink: refusal without one, delivery, replacement and errors handed back. The
 * sink is shared by the whole process, so a test that installs one must remove it before ending.
 */
#include "platform/gdi/PictureClipboard.h"

#include <gtest/gtest.h>

using namespace lumora::gdi;

namespace {

ClipboardPicture onePixel()
{
    ClipboardPicture picture;
    picture.width = 1;
    picture.height = 1;
    picture.pixels = { 0xFF102030u };
    return picture;
}

} // namespace

TEST(PictureClipboard, failsUntilASinkIsInstalled)
{
    // Holds only while no sink is installed, so it depends on the other tests cleaning up.
    auto result = putPictureOnClipboard(onePixel());
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(result.error().message.empty());
}

TEST(PictureClipboard, givesThePictureToTheSinkAndRestoresThePreviousOne)
{
    ClipboardPicture received;
    // The lambda refers to the local `received`, so it must be replaced before this test returns.
    auto previous = setPictureClipboardSink([&](const ClipboardPicture& picture) {
        received = picture;
        return lumora::success();
    });
    EXPECT_FALSE(previous);
    ASSERT_TRUE(putPictureOnClipboard(onePixel()).ok());
    EXPECT_EQ(received.pixels, std::vector<std::uint32_t> { 0xFF102030u });
    ClipboardPicture malformed = onePixel();
    // A 2 × 1 picture needs two pixels but holds one, so it is refused despite the installed sink.
    malformed.width = 2;
    EXPECT_FALSE(putPictureOnClipboard(malformed).ok());
    setPictureClipboardSink(std::move(previous));
    EXPECT_FALSE(putPictureOnClipboard(onePixel()).ok());
}

TEST(PictureClipboard, sinkFailureReachesTheCaller)
{
    setPictureClipboardSink([](const ClipboardPicture&) -> lumora::Status {
        return lumora::Error { 1, "clipboard busy" };
    });
    auto result = putPictureOnClipboard(onePixel());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "clipboard busy");
    setPictureClipboardSink({});
}
