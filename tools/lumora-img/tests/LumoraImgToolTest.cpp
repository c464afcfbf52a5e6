// lumora-img as users and scripts run it: the real program, the real component module,
// a registry of the sandbox's own (empty at first, so every case also shows that the
// tool registers the component itself).

#include "platform/imaging/codecs/ImageCodecs.h"
#include "platform/imaging/tests/TestPictures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ToolRun.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace lumora::imaging;
using namespace lumora::imaging::testing;
using lumora::testing::builtFile;

namespace {

using lumora::testing::ToolRun;

// Starts the built program as a separate process, so exit status and both output streams are
// checked as a caller would see them.
ToolRun runTool(const std::vector<std::string>& args)
{
    return lumora::testing::runBuiltProgram("lumora-img", args);
}

// Counts newlines, so a last line without one is not counted. The tests use it to hold the tool to
// one error line per failure.
std::size_t lineCount(const std::string& text)
{
    return std::size_t(std::count(text.begin(), text.end(), '\n'));
}

// Prepares three inputs before each test: a 3 x 2 PNG, a 200 x 100 JPEG, and a text file that
// exists but is no picture. The expected sizes in the tests below come from these.
class ImgToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = lumora::testing::makeTempDir("pictures");
        // Six pixels fill the 3 x 2 picture.
        std::vector<std::uint32_t> pixels(6, kBlue);
        png = writePicture(folder, "small.png", makeImage(3, 2, pixels), ImageFormat::Png, 24);
        jpeg = writePicture(folder, "wide.jpg", solidImage(200, 100, kRed), ImageFormat::Jpeg, 24);
        text = folder / "notes.txt";
        lumora::testing::writeFile(text, "just words\n");
    }

    std::string p(const std::filesystem::path& path) { return path.string(); }

    std::filesystem::path folder, png, jpeg, text;
};

} // namespace

TEST_F(ImgToolTest, infoPrintsWhatTheComponentReads)
{
    ToolRun run = runTool({ "info", p(png), p(jpeg) });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Compares the whole output, so the wording, the singular "page", the upper-case extension and
    // the order of the arguments are all fixed by this test.
    EXPECT_EQ(run.out,
        p(png) + ": 3 x 2, 24 bits per pixel, 1 page, format 2, extension PNG\n" + p(jpeg)
            + ": 200 x 100, 24 bits per pixel, 1 page, format 1, extension JPG\n");
}

TEST_F(ImgToolTest, infoAsJsonReportsEveryFileAndFailsForBadOnes)
{
    // One good file comes before two bad ones that fail for different reasons. The exit status is
    // 1, yet the document must still parse and hold all three entries.
    ToolRun run = runTool({ "--json", "info", p(png), p(text), p(folder / "missing.gif") });
    EXPECT_EQ(run.exitCode, 1);
    auto document = nlohmann::json::parse(run.out);
    const auto& files = document.at("files");
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].at("width"), 3);
    EXPECT_EQ(files[0].at("height"), 2);
    EXPECT_EQ(files[0].at("bitsPerPixel"), 24);
    EXPECT_EQ(files[0].at("pages"), 1);
    EXPECT_EQ(files[0].at("format"), 2);
    EXPECT_EQ(files[0].at("extension"), "PNG");
    EXPECT_NE(files[1].at("error").get<std::string>().find("not a picture"), std::string::npos);
    EXPECT_NE(files[2].at("error").get<std::string>().find("no such file"), std::string::npos);
    // One line for each bad file. Three files are below the number at which the progress counter
    // starts, so nothing else is written there.
    EXPECT_EQ(lineCount(run.err), 2u);
    // Searching backwards from position 0 can match just at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(run.err.rfind("lumora-img: ", 0), 0u);
}

TEST_F(ImgToolTest, convertWritesTheFormatAndDepthAsked)
{
    struct Case {
        const char* format;
        const char* bits;
        ImageFormat expected;
        int expectedBits;
    };
    // The format is given as a lower-case name, a code and an upper-case name, each with a
    // different depth.
    const Case cases[] = {
        { "gif", "4", ImageFormat::Gif, 4 },
        { "6", "1", ImageFormat::Bmp, 1 },
        { "TIF", "8", ImageFormat::Tiff, 8 },
        { "jpg", "24", ImageFormat::Jpeg, 24 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The output names, such as "out-gif-4", have no extension, so the format found in the
        // file can have come only from the FORMAT argument.
        auto out = folder / (std::string("out-") + c.format + "-" + c.bits);
        ToolRun run = runTool({ "--json", "convert", p(png), p(out), c.format, c.bits });
        ASSERT_EQ(run.exitCode, 0) << run.err;
        auto document = nlohmann::json::parse(run.out);
        EXPECT_EQ(document.at("output"), p(out));
        EXPECT_EQ(document.at("bitsPerPixel"), c.expectedBits);
        // Reads the written file back with the codec library instead of trusting what the tool
        // reported about itself.
        auto header = readHeader(out);
        ASSERT_TRUE(header.ok());
        EXPECT_EQ(header->format, c.expected);
        EXPECT_EQ(header->bitsPerPixel, c.expectedBits);
        EXPECT_EQ(header->width, 3);
    }
}

TEST_F(ImgToolTest, convertFailuresSayWhatWentWrong)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // All cases share this output path. That works because none of them may create it; a file left
    // by one case would also fail the later ones.
    auto out = p(folder / "out.gif");
    // Status 1 marks failures with files and 2 marks a wrong command line. GIF at 24 bits belongs
    // to the first group: 24 is a valid number, and the refusal comes from the save.
    const Case cases[] = {
        { "depth the format lacks", { "convert", p(png), out, "gif", "24" }, 1, "cannot write" },
        { "not a picture", { "convert", p(text), out, "gif", "8" }, 1, "not a picture" },
        { "missing input", { "convert", p(folder / "gone.png"), out, "gif", "8" }, 1,
            "no such file" },
        { "unknown format", { "convert", p(png), out, "webp", "8" }, 2, "unknown format" },
        { "bad depth", { "convert", p(png), out, "gif", "many" }, 2, "BPP" },
        { "too few arguments", { "convert", p(png), out, "gif" }, 2, "usage" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run = runTool(c.args);
        EXPECT_EQ(run.exitCode, c.status);
        // The usage case is held to one line as well, so a wrong command line must not print the
        // whole help text.
        EXPECT_EQ(lineCount(run.err), 1u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // A failed conversion must leave no output file behind, not even a partial one.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST_F(ImgToolTest, thumbFitsInsideTheBoxKeepingProportions)
{
    struct Case {
        const char* name;
        std::filesystem::path input;
        const char* output;
        ImageFormat format;
        int width, height;
    };
    // In an 80 x 60 box the 200 x 100 picture is scaled by 0.4 to 80 x 40, while the 3 x 2 picture
    // already fits and keeps its size. "thumb.JPG" shows that the extension is matched in any
    // case.
    const Case cases[] = {
        { "wide picture to PNG", jpeg, "thumb.png", ImageFormat::Png, 80, 40 },
        { "by extension", jpeg, "thumb.JPG", ImageFormat::Jpeg, 80, 40 },
        { "unknown extension gives PNG", jpeg, "thumb.out", ImageFormat::Png, 80, 40 },
        { "small picture is not enlarged", png, "small.bmp", ImageFormat::Bmp, 3, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = folder / c.output;
        ToolRun run = runTool({ "thumb", p(c.input), p(out), "80", "60" });
        ASSERT_EQ(run.exitCode, 0) << run.err;
        auto header = readHeader(out);
        ASSERT_TRUE(header.ok());
        EXPECT_EQ(header->format, c.format);
        EXPECT_EQ(header->width, c.width);
        EXPECT_EQ(header->height, c.height);
    }
    // Uses the file written by the first case. Pixel (40, 20) is in the middle of the 80 x 40
    // result, and its red value is in bits 16 to 23. The bound of 240 instead of 255 leaves room
    // for JPEG loss in the source.
    auto thumb = decode(folder / "thumb.png");
    ASSERT_TRUE(thumb.ok());
    EXPECT_GE((thumb->pixel(40, 20) >> 16) & 0xFF, 240u); // still red
}

TEST_F(ImgToolTest, commandLineMistakesAndHelp)
{
    ToolRun help = runTool({ "--help" });
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: lumora-img"), std::string::npos);
    EXPECT_NE(help.out.find("DllRegisterServer"), std::string::npos);
    // The first element spells out its type because the loop deduces the element type from it; the
    // braced lists after it have none of their own. The rows are no command, an unknown command,
    // info without files, an unknown option, and a width of 0.
    for (const std::vector<std::string>& args :
        { std::vector<std::string> {}, { "paint" }, { "info" }, { "--frobnicate", "info", "x" },
            { "thumb", p(png), "out.png", "0", "60" } }) {
        ToolRun run = runTool(args);
        // The width of 0 is refused by thumbCommand itself and the other rows by the command line
        // parser, but callers get the same status and a single line either way.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    }
}
