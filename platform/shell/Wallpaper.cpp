/*
 * Sets and reads the wallpaper through SystemParametersInfo, and reports the system folder.
 * Setting checks the picture, reads the style from the registry, has wallpaperCommands build the
 * desktop's commands and runs them in order; the path is recorded once they have succeeded.
 * Reading returns the recorded path and doesn't ask the desktop. Inner steps hand back error
 * codes, which fail() stores as the last error while returning FALSE.
 */
#include "platform/shell/Wallpaper.h"

#include "platform/kernel/LastError.h"
#include "platform/kernel/UserPaths.h"
#include "platform/registry/Registry.h"
#include "platform/shell/internal/DesktopWallpaper.h"
#include "platform/shell/internal/ProgramRunner.h"

#include <chrono>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using namespace lumora::shell;

namespace {

constexpr char kDesktopKey[] = "Control Panel\\Desktop";
constexpr auto kCommandTimeout = std::chrono::seconds(10);

// Gives an empty text when the value is missing, can't be read or isn't a string, so callers see
// one "not set" case.
std::string readString(HKEY key, LPCSTR name)
{
    char buffer[MAX_PATH] = {};
    // One byte is held back, so the zeroed buffer still ends in a NUL if the stored text has none.
    DWORD size = sizeof buffer - 1;
    DWORD type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size)
            != ERROR_SUCCESS
        || (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    return std::string(buffer, strnlen(buffer, size));
}

WallpaperStyle styleFromRegistry()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return WallpaperStyle::Centred;
    std::string tile = readString(key, "TileWallpaper");
    std::string style = readString(key, "WallpaperStyle");
    RegCloseKey(key);
    // Tiling wins whatever the style value says: "1" with style "2" is tiled. Missing or unknown
    // values end up centred.
    if (tile == "1")
        return WallpaperStyle::Tiled;
    if (style == "2")
        return WallpaperStyle::Stretched;
    if (style == "6")
        return WallpaperStyle::Fitted;
    if (style == "10" || style == "22")
        return WallpaperStyle::Filled;
    return WallpaperStyle::Centred;
}

bool recordWallpaper(const std::string& path)
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
            KEY_WRITE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    // The size counts the terminating NUL, as REG_SZ data should.
    LSTATUS status = RegSetValueEx(key, "Wallpaper", 0, REG_SZ,
        reinterpret_cast<const BYTE*>(path.c_str()), DWORD(path.size() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// The time limit applies to each command, so a list of three can take up to about 30 s. A missing
// tool and one that won't start both give ERROR_NOT_SUPPORTED.
DWORD runCommand(const DesktopCommand& command, std::string* output = nullptr)
{
    ProgramRequest request;
    request.program = command.program;
    request.arguments = command.arguments;
    request.searchPath = true;
    if (!programExists(command.program))
        return ERROR_NOT_SUPPORTED;
    auto outcome = runProgram(request, kCommandTimeout);
    if (!outcome)
        return ERROR_NOT_SUPPORTED;
    if (outcome->timedOut)
        return ERROR_TIMEOUT;
    // Filled in whatever the exit code, but not after a timeout.
    if (output)
        *output = outcome->output;
    return outcome->exitCode == 0 ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
}

DWORD setDesktopWallpaper(const std::string& path)
{
    DesktopKind desktop = currentDesktop();
    std::string xfceProperties;
    // The status is ignored on purpose: with no listing the text stays empty, and
    // wallpaperCommands falls back to a default backdrop.
    if (desktop == DesktopKind::Xfce)
        runCommand({ "xfconf-query", { "-c", "xfce4-desktop", "-l" } }, &xfceProperties);
    auto commands = wallpaperCommands(desktop, path, styleFromRegistry(), xfceProperties);
    if (commands.empty())
        return ERROR_NOT_SUPPORTED;
    for (const DesktopCommand& command : commands) {
        DWORD status = runCommand(command);
        // The first required command to fail ends the run; settings made by earlier ones stay in
        // place.
        if (status != ERROR_SUCCESS && !command.optional)
            return status;
    }
    return ERROR_SUCCESS;
}

BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

BOOL setWallpaper(LPCSTR given, UINT flags)
{
    std::string path = given ? given : "";
    std::error_code error;
    if (!path.empty()) {
        // Checked before any command runs, so a wrong path leaves the desktop untouched.
        if (!fs::is_regular_file(path, error))
            return fail(ERROR_FILE_NOT_FOUND);
        // The desktop and the registry keep this path beyond the call, when a relative one would
        // depend on some other current folder.
        path = fs::absolute(path, error).lexically_normal().string();
    }
    // ERROR_SUCCESS is zero, so a nonzero status is the failure code itself.
    if (DWORD status = setDesktopWallpaper(path))
        return fail(status);
    // Recorded last, so the registry doesn't name a picture the desktop refused. Removing the
    // wallpaper records an empty path.
    if ((flags & SPIF_UPDATEINIFILE) && !recordWallpaper(path))
        return fail(ERROR_GEN_FAILURE);
    return TRUE;
}

BOOL getWallpaper(LPSTR buffer, UINT size)
{
    if (!buffer || size == 0)
        return fail(ERROR_INVALID_PARAMETER);
    // Set early so that the buffer holds a valid empty text on the later exits, including the one
    // where no key exists, which counts as success.
    buffer[0] = '\0';
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return TRUE;
    std::string path = readString(key, "Wallpaper");
    RegCloseKey(key);
    // A path of 9 characters fits a buffer of 10 with its NUL; one of 10 doesn't.
    if (path.size() >= size)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return TRUE;
}

} // namespace

BOOL SystemParametersInfo(UINT action, UINT size, LPVOID parameter, UINT flags)
{
    switch (action) {
    case SPI_SETDESKWALLPAPER:
        return setWallpaper(static_cast<LPCSTR>(parameter), flags);
    case SPI_GETDESKWALLPAPER:
        return getWallpaper(static_cast<LPSTR>(parameter), size);
    default:
        return fail(ERROR_INVALID_PARAMETER);
    }
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size)
{
    std::string folder = lumora::kernel::lumoraHome();
    // Drops a trailing slash but keeps a lone "/", which would otherwise become empty.
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // A null buffer asks for the size too: "/a/b" gives 5, and a call with 5 bytes then copies it
    // and returns 4.
    if (!buffer || folder.size() + 1 > size)
        return UINT(folder.size() + 1);
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return UINT(folder.size());
}
