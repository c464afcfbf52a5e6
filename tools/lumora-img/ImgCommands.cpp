/*
 * Carries out the three commands on arguments that have already been split into an Invocation.
 * Each command makes its own CImageObject, checks that the engine exists, and works on files
 * through that object. Convert and thumb share one path: check the numbers, load, save, then print
 * what was written, so a success line appears only after the save has succeeded. Wrong argument
 * values end with status 2 before the component is touched, and file failures end with 1.
 */
#include "tools/lumora-img/ImgCommands.h"

#include "tools/lumora-img/ImgArguments.h"
#include "viewer/imageview/CImageObject.h"
#include "viewer/imageview/FormatExtension.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace lumora::img {

namespace {

using nlohmann::json;

// Long runs of info show how far they are when someone watches.
constexpr std::size_t kProgressFromFiles = 100;

// Picks the message after a read has failed, by asking the file system whether the path exists,
// because the component calls used here give just success or failure.
std::string unreadable(const std::string& path)
{
    // The error_code overload keeps exists from throwing when the path cannot be examined.
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return path + ": no such file";
    return path + ": not a picture the imaging component can read";
}

// Gives an empty string for a format without an extension; callers decide how to show that: null
// in JSON, "none" in text, or the bare code in messages.
std::string extensionOf(LONG format)
{
    CString text;
    return FormatExtension(format, text) ? std::string(text.GetString()) : std::string();
}

std::string formatName(LONG format)
{
    std::string extension = extensionOf(format);
    return extension.empty() ? "format " + std::to_string(format) : extension;
}

json describe(const std::string& path, const ImageFileInfo& info)
{
    // The extension key is present even when there is none, with null as its value, so readers of
    // the JSON can rely on the same keys for each readable file.
    std::string extension = extensionOf(info.Format);
    return json { { "path", path }, { "width", info.Width }, { "height", info.Height },
        { "bitsPerPixel", info.BitsPerPixel }, { "pages", info.TotalPage },
        { "format", info.Format },
        { "extension", extension.empty() ? json(nullptr) : json(extension) } };
}

void printInfoLine(const std::string& path, const ImageFileInfo& info)
{
    std::string extension = extensionOf(info.Format);
    std::printf("%s: %d x %d, %d bits per pixel, %d %s, format %d, extension %s\n", path.c_str(),
        info.Width, info.Height, info.BitsPerPixel, info.TotalPage,
        info.TotalPage == 1 ? "page" : "pages", info.Format,
        extension.empty() ? "none" : extension.c_str());
}

void printJson(const json& document)
{
    // Paths are arbitrary bytes on this platform, and dump throws on text that is not UTF-8 by
    // default. The replace handler puts U+FFFD there instead, so one odd file name does not end
    // the command.
    std::string text = document.dump(2, ' ', false, json::error_handler_t::replace);
    std::printf("%s\n", text.c_str());
}

// Shows a counter on standard error that rewrites its own line. It stays silent below the
// threshold or when standard error is not a terminal, so logs and scripts see error lines alone.
class Progress {
public:
    explicit Progress(std::size_t total)
        : m_total(total)
        , m_shown(total >= kProgressFromFiles && isatty(STDERR_FILENO))
    { }
    ~Progress()
    {
        // The width of 40 pads the empty string to 40 blanks, which wipes the counter. The longest
        // text, with two ten-digit counts, is 12 + 10 + 1 + 10 + 6 = 39 characters.
        if (m_shown)
            std::fprintf(stderr, "\r%*s\r", 40, "");
    }
    void step(std::size_t done)
    {
        // The carriage return without a newline draws over the previous count. The count must not
        // shrink between calls, or old characters would remain at the end.
        if (m_shown)
            std::fprintf(stderr, "\rlumora-img: %zu/%zu files", done, m_total);
    }

private:
    std::size_t m_total;
    bool m_shown;
};

// A component instance, or an error line and null.
bool makeObject(CImageObject& object)
{
    if (object.HasEngine())
        return true;
    reportError("the imaging component cannot be created");
    return false;
}

// Checks the engine before the file, so that a component that could not be created is not reported
// as an unreadable picture.
bool loadPicture(CImageObject& object, const std::string& path)
{
    if (!makeObject(object))
        return false;
    if (object.LoadFile(path.c_str(), 1))
        return true;
    reportError(unreadable(path));
    return false;
}

// Width and height come from the object, not from the input file, so after a resize they are the
// size of the thumbnail. Format and depth are the ones passed to the save.
void printWritten(const Invocation& invocation, CImageObject& object, LONG format, LONG bits)
{
    const std::string& input = invocation.arguments[0];
    const std::string& output = invocation.arguments[1];
    if (invocation.json) {
        printJson(json { { "input", input }, { "output", output }, { "width", object.GetWidth() },
            { "height", object.GetHeight() }, { "format", format }, { "bitsPerPixel", bits } });
        return;
    }
    std::printf("%s: %d x %d, %s at %d bits per pixel\n", output.c_str(), object.GetWidth(),
        object.GetHeight(), formatName(format).c_str(), bits);
}

// SaveFile answers just yes or no here, so the message lists the likely causes instead of naming
// one.
bool savePicture(CImageObject& object, const Invocation& invocation, LONG format, LONG bits)
{
    const std::string& output = invocation.arguments[1];
    if (object.SaveFile(output.c_str(), format, bits, 1))
        return true;
    reportError(output + ": cannot write " + invocation.arguments[0] + " as " + formatName(format)
        + " at " + std::to_string(bits)
        + " bits per pixel (a depth the format does not take, a folder that cannot be "
          "written, or a damaged picture)");
    return false;
}

} // namespace

void reportError(const std::string& message)
{
    lumora::tools::reportFailure("lumora-img", message);
}

int infoCommand(const Invocation& invocation)
{
    // One reader serves all the files, so the component is created once however long the list is.
    CImageObject reader(1);
    if (!makeObject(reader))
        return 1;
    // JSON results are collected and printed after the loop, since the output must be one
    // document; text lines are printed as each file is read.
    json files = json::array();
    int status = 0;
    Progress progress(invocation.arguments.size());
    for (std::size_t i = 0; i < invocation.arguments.size(); ++i) {
        const std::string& path = invocation.arguments[i];
        ImageFileInfo info {};
        if (reader.ReadFileInfo(path.c_str(), &info, 0)) {
            if (invocation.json)
                files.push_back(describe(path, info));
            else
                printInfoLine(path, info);
        } else {
            // A bad file sets the final status but does not stop the loop. In JSON it still gets
            // an entry, so the entries keep the order and number of the arguments.
            status = 1;
            reportError(unreadable(path));
            if (invocation.json)
                files.push_back(json { { "path", path }, { "error", unreadable(path) } });
        }
        progress.step(i + 1);
    }
    if (invocation.json)
        printJson(json { { "files", files } });
    return status;
}

int convertCommand(const Invocation& invocation)
{
    // Reading indexes 2 and 3 is valid because the command table in main.cpp demands exactly four
    // arguments.
    auto format = parseFormat(invocation.arguments[2]);
    // 64 is just an upper bound on the number. Whether the chosen format takes the depth is found
    // out by the save: 24 for GIF passes here and fails there with status 1.
    auto bits = parsePositive(invocation.arguments[3], 64, "BPP");
    if (!format || !bits) {
        reportError(!format ? format.error().message : bits.error().message);
        return 2;
    }
    CImageObject object(1);
    // The short circuit matters: nothing is written unless the input has loaded.
    if (!loadPicture(object, invocation.arguments[0])
        || !savePicture(object, invocation, *format, *bits))
        return 1;
    printWritten(invocation, object, *format, *bits);
    return 0;
}

int thumbCommand(const Invocation& invocation)
{
    constexpr LONG kLargestSide = 65535;
    auto width = parsePositive(invocation.arguments[2], kLargestSide, "W");
    auto height = parsePositive(invocation.arguments[3], kLargestSide, "H");
    if (!width || !height) {
        reportError(!width ? width.error().message : height.error().message);
        return 2;
    }
    CImageObject object(1);
    if (!loadPicture(object, invocation.arguments[0]))
        return 1;
    // A 200 x 100 picture in an 80 x 60 box gives 80 x 40, while a 3 x 2 picture keeps its size
    // and skips the resize below.
    PictureSize size = fitInside({ object.GetWidth(), object.GetHeight() }, { *width, *height });
    if (size.width != object.GetWidth() || size.height != object.GetHeight()) {
        object.Resize(size.width, size.height, 1);
        // Success is judged by the size the object has after the call: if it is not the size asked
        // for, the command stops before anything is written.
        if (object.GetWidth() != size.width || object.GetHeight() != size.height) {
            reportError(invocation.arguments[0] + ": the picture cannot be decoded");
            return 1;
        }
    }
    // The depth is read after any resize, so the form is chosen for the picture as it will be
    // saved.
    OutputForm form = thumbnailForm(invocation.arguments[1], object.GetBitsPerPixel());
    if (!savePicture(object, invocation, form.format, form.bitsPerPixel))
        return 1;
    printWritten(invocation, object, form.format, form.bitsPerPixel);
    return 0;
}

} // namespace lumora::img
