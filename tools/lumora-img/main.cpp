// lumora-img: what the imaging component makes of picture files, on the command line.

#include "platform/com/ComRuntime.h"
#include "platform/imaging/ImagingRegistration.h"
#include "platform/kernel/Modules.h"
#include "tools/lumora-img/ImgCommands.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace {

// Printed for --help. The raw string lets the registry paths keep single backslashes.
constexpr const char* kUsage = R"(usage: lumora-img [--json] COMMAND ARGUMENTS

Reads, converts and shrinks pictures with Lumora's imaging component (BMP, PNG, TIFF, GIF,
JPEG), exactly as the viewer does.

  info FILE...               width, height, bits per pixel, pages, format code and
                             extension of each file, from its headers only
  convert IN OUT FORMAT BPP  write IN as OUT in FORMAT at BPP bits per pixel
                             FORMAT: jpg, png, tif, bmp, gif, or a format code
                             (1 JPG, 2 PNG, 3 TIF, 6 BMP, 10 BMP, 11 GIF)
                             BPP: BMP, PNG, TIF 1, 4, 8, 24 (and more); GIF 1 to 8;
                             JPG 8 (grey) or 24
  thumb IN OUT W H           shrink IN to fit inside W x H, keeping its proportions
                             (never enlarged); written as OUT's extension says
                             (.jpg, .png, .tif, .bmp, .gif), PNG otherwise

The component is used through the registry, as the viewer uses it. When
HKEY_CLASSES_ROOT has no entry for it (or names a missing file), lumora-img registers
libLumoraImaging.so from beside itself (or ../lib/lumora/) by calling the module's
DllRegisterServer, as lumora-setup would.

Limits: pictures beyond HKEY_CURRENT_USER\Software\Lumora\Imaging MaxPixels (default
100000000) or files beyond MaxFileBytes (default 536870912) are refused.

Options:
  --json   results as one JSON document on standard output
  --help   this text

Exit status: 0 on success, 1 when a file could not be read or written, 2 for a wrong
command line.
)";

using Handler = int (*)(const lumora::img::Invocation&);
using Command = lumora::tools::Command<Handler>;

// Each row gives the name, the least and greatest number of arguments, the handler and a short
// usage. The handlers index their arguments without checking, so the minimum of 4 for convert and
// thumb must not drop below the highest index they use plus one. SIZE_MAX leaves info without an
// upper limit.
constexpr Command kCommands[] = {
    { "info", 1, SIZE_MAX, lumora::img::infoCommand, "info FILE..." },
    { "convert", 4, 4, lumora::img::convertCommand, "convert IN OUT FORMAT BPP" },
    { "thumb", 4, 4, lumora::img::thumbCommand, "thumb IN OUT W H" },
};

// The folder of this program, where the build and the installation keep the module.
std::string programFolder()
{
    char path[4096] = {};
    // GetModuleFileName returns 0 on failure and the buffer size when the path was cut short. Both
    // give an empty folder here, so a truncated path is never used to look for the module.
    const DWORD length = GetModuleFileName(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return {};
    return std::filesystem::path(path).parent_path().string();
}

// Runs a command inside a COM apartment with the component registered.
int runCommand(const Command& command, const lumora::img::Invocation& invocation)
{
    // FAILED lets S_FALSE through, which means COM was already initialised on this thread and
    // still has to be balanced by CoUninitialize.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        lumora::img::reportError("the component runtime cannot start");
        return 1;
    }
    // Starts as failure, so a registration error ends with 1 without setting it again.
    int status = 1;
    // Must come before the handler, because creating a CImageObject needs the registry entry.
    auto component = lumora::imaging::ensureImagingComponentRegistered(programFolder());
    if (component.ok())
        status = command.handler(invocation);
    else
        lumora::img::reportError(component.error().message);
    // Reached whether or not registration worked. The handlers keep their CImageObject as a local,
    // so it is destroyed before the apartment closes; an object that outlived the handler would
    // break that order.
    CoUninitialize();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    auto parsed
        = lumora::tools::parseCommandLine<Handler>("lumora-img", kUsage, kCommands, argc, argv);
    // The parser returns either a finished exit code, as for help or a wrong command line, or a
    // command ready to run. COM is not started in the first case.
    if (auto* exitCode = std::get_if<int>(&parsed))
        return *exitCode;
    // These names refer into parsed, which lives until main returns and so outlasts the command.
    const auto& [command, invocation] = std::get<lumora::tools::ParsedCommand<Handler>>(parsed);
    return runCommand(*command, invocation);
}
