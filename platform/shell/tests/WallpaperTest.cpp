// Setting the wallpaper through the desktop's own setting, with stand-ins for the
// desktop's tools that record how they were called.

#include "ShellTestSupport.h"

#include "platform/kernel/LastError.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Wallpaper.h"
#include "platform/shell/internal/DesktopWallpaper.h"
#include "tests/support/TestSupport.h"

#include <QUrl>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace lumora::shell;
using namespace lumora::shell::testing;
namespace fs = std::filesystem;

namespace {

// Creates the key when it is missing, so a test that calls this can no longer see "<no key>" from
// desktopValue. ASSERT_EQ needs a void function and leaves only this helper; the calling test runs
// on after a failure.
void setDesktopValue(const char* name, const char* value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_WRITE,
                  nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // The size counts the terminating null: "1" is stored as two bytes.
    RegSetValueEx(
        key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(std::strlen(value) + 1));
    RegCloseKey(key);
}

std::string desktopValue(const char* name)
{
    char buffer[MAX_PATH] = {};
    DWORD size = sizeof buffer;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key)
        != ERROR_SUCCESS)
        return "<no key>";
    LSTATUS status
        = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::string(buffer) : "<none>";
}

fs::path wallpaperFile()
{
    char folder[MAX_PATH];
    GetWindowsDirectory(folder, MAX_PATH);
    fs::path file = fs::path(folder) / "IM21.bmp";
    lumora::testing::writeFile(file, "BM");
    return file;
}

std::string uriOf(const fs::path& file)
{
    return QUrl::fromLocalFile(QString::fromStdString(file.string()))
        .toString(QUrl::FullyEncoded)
        .toStdString();
}

using Arguments = std::vector<std::string>;

// Keeps the arguments alone, in the order of the runs, so that a whole sequence of calls compares
// with a literal list.
std::vector<Arguments> argumentsOf(const std::vector<RecordedRun>& runs)
{
    std::vector<Arguments> result;
    for (const RecordedRun& run : runs)
        result.push_back(run.arguments);
    return result;
}

} // namespace

// Three settings in a row on one desktop: tiled, stretched, then removed. The recorded runs pile
// up over the calls, so the later checks look only at the end of the list.
TEST(Wallpaper, onGnomeTheStyleInTheRegistryPicksThePictureOptions)
{
    FakeTools tools({ "gsettings" });
    setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
    const fs::path file = wallpaperFile();
    const std::string schema = "org.gnome.desktop.background";
    // The style is read from the registry during the call, so it must be written first. Tiling
    // gives 'wallpaper' here with no WallpaperStyle set by the test.
    setDesktopValue("TileWallpaper", "1");

    ASSERT_TRUE(
        SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, (void*)file.c_str(), SPIF_UPDATEINIFILE));
    // The single quotes belong to the argument itself, since gsettings takes a string as GVariant
    // text.
    std::string quotedUri = "'" + uriOf(file) + "'";
    EXPECT_EQ(argumentsOf(tools.runs()),
        (std::vector<Arguments> { { "set", schema, "picture-uri", quotedUri },
            { "set", schema, "picture-uri-dark", quotedUri },
            { "set", schema, "picture-options", "'wallpaper'" } }));
    // The registry receives the plain path, not the address that went to the desktop.
    EXPECT_EQ(desktopValue("Wallpaper"), file.string());

    setDesktopValue("TileWallpaper", "0");
    setDesktopValue("WallpaperStyle", "2");
    // Tiling is now "0", so WallpaperStyle decides: "2" becomes 'stretched'. The picture options
    // are the last command of a call, which is why back() is enough.
    ASSERT_TRUE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, (void*)file.c_str(), 0));
    EXPECT_EQ(tools.runs().back().arguments,
        (Arguments { "set", schema, "picture-options", "'stretched'" }));

    // An empty path removes the wallpaper: both addresses are emptied and the options become
    // 'none', still as three commands.
    ASSERT_TRUE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, (void*)"", SPIF_UPDATEINIFILE));
    auto runs = argumentsOf(tools.runs());
    EXPECT_EQ(std::vector<Arguments>(runs.end() - 3, runs.end()),
        (std::vector<Arguments> { { "set", schema, "picture-uri", "''" },
            { "set", schema, "picture-uri-dark", "''" },
            { "set", schema, "picture-options", "'none'" } }));
    EXPECT_EQ(desktopValue("Wallpaper"), "");

    // Starts as "x" so that the check below passes only if the call really wrote an empty string.
    char recorded[MAX_PATH] = "x";
    ASSERT_TRUE(SystemParametersInfo(SPI_GETDESKWALLPAPER, MAX_PATH, recorded, 0));
    EXPECT_STREQ(recorded, "");
}

// The properties listed by the tool decide which backdrops are set. The second monitor lists no
// image-style, yet both of its properties are expected to be written.
TEST(Wallpaper, onXfceEveryMonitorsBackdropIsSet)
{
    FakeTools tools({ "xfconf-query" });
    setenv("XDG_CURRENT_DESKTOP", "XFCE", 1);
    setenv("SHELL_RECORDER_OUTPUT",
        "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
        "/backdrop/screen0/monitorHDMI-1/workspace0/image-style\n"
        "/backdrop/screen0/monitoreDP-1/workspace0/last-image\n",
        1);
    const fs::path file = wallpaperFile();
    setDesktopValue("TileWallpaper", "0");
    setDesktopValue("WallpaperStyle", "0");
    ASSERT_TRUE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, (void*)file.c_str(), 0));

    const std::string base1 = "/backdrop/screen0/monitorHDMI-1/workspace0";
    const std::string base2 = "/backdrop/screen0/monitoreDP-1/workspace0";
    // Builds the expected call for one property; "-n" with a type lets xfconf-query create a
    // property that does not exist yet.
    auto set = [](const std::string& property, const char* type, const std::string& value) {
        return Arguments { "-c", "xfce4-desktop", "-p", property, "-n", "-t", type, "-s", value };
    };
    // The order counts too: the listing first, then image and style for each monitor in the order
    // listed. Style "0" without tiling becomes image-style 1.
    EXPECT_EQ(argumentsOf(tools.runs()),
        (std::vector<Arguments> { { "-c", "xfce4-desktop", "-l" },
            set(base1 + "/last-image", "string", file.string()),
            set(base1 + "/image-style", "int", "1"),
            set(base2 + "/last-image", "string", file.string()),
            set(base2 + "/image-style", "int", "1") }));
}

TEST(Wallpaper, failuresAreReportedAndRecordNothing)
{
    FakeTools tools({ "gsettings" });
    const fs::path file = wallpaperFile();
    struct Row {
        const char* name;
        const char* desktop;
        const char* exitCode;
        // Owns its text, because the loop passes c_str() of it after the temporaries that built
        // the rows are gone.
        std::string path;
        DWORD error;
    };
    const Row rows[] = {
        { "the desktop refuses", "GNOME", "1", file.string(), ERROR_GEN_FAILURE },
        { "a desktop nobody knows how to set", "Enlightenment", "0", file.string(),
            ERROR_NOT_SUPPORTED },
        { "Plasma cannot remove a wallpaper", "KDE", "0", "", ERROR_NOT_SUPPORTED },
        { "a picture that is not there", "GNOME", "0", (file.parent_path() / "gone.bmp").string(),
            ERROR_FILE_NOT_FOUND },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setenv("XDG_CURRENT_DESKTOP", row.desktop, 1);
        setenv("SHELL_RECORDER_EXIT", row.exitCode, 1);
        // Two neighbouring rows expect the same error; without this reset the second could pass on
        // the code left by the first.
        SetLastError(0);
        EXPECT_FALSE(SystemParametersInfo(
            SPI_SETDESKWALLPAPER, 0, (void*)row.path.c_str(), SPIF_UPDATEINIFILE));
        EXPECT_EQ(GetLastError(), row.error);
        // Expects not even the key to exist, although SPIF_UPDATEINIFILE asks for recording. The
        // test must therefore not call setDesktopValue beforehand.
        EXPECT_EQ(desktopValue("Wallpaper"), "<no key>");
    }
    EXPECT_FALSE(SystemParametersInfo(0x1234, 0, nullptr, 0));
}

// Checks the command lines as built, without running a tool, and compares only the first command
// of each desktop.
TEST(Wallpaper, eachDesktopGetsThePathAsOneSafelyQuotedValue)
{
    const std::string path = "/home/o'brien/it's \\ here.bmp";
    struct Row {
        DesktopKind desktop;
        DesktopCommand first;
    };
    // The address keeps its quotes (they are allowed there), so the GVariant text escapes them.
    const std::string uri = "'file:///home/o\\'brien/it\\'s%20%5C%20here.bmp'";
    // In the GVariant text an apostrophe becomes \' and a backslash \\, while Plasma's tool gets
    // the path unchanged as an argument of its own.
    const Row rows[] = {
        { DesktopKind::Gnome,
            { "gsettings", { "set", "org.gnome.desktop.background", "picture-uri", uri } } },
        { DesktopKind::Cinnamon,
            { "gsettings", { "set", "org.cinnamon.desktop.background", "picture-uri", uri } } },
        { DesktopKind::Mate,
            { "gsettings",
                { "set", "org.mate.background", "picture-filename",
                    "'/home/o\\'brien/it\\'s \\\\ here.bmp'" } } },
        { DesktopKind::Plasma, { "plasma-apply-wallpaperimage", { "--fill-mode", "pad", path } } },
    };
    for (const Row& row : rows) {
        auto commands = wallpaperCommands(row.desktop, path, WallpaperStyle::Centred);
        // Has to be fatal: front() on an empty list is undefined.
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.front().program, row.first.program);
        EXPECT_EQ(commands.front().arguments, row.first.arguments);
    }
    EXPECT_TRUE(wallpaperCommands(DesktopKind::Unknown, path, WallpaperStyle::Centred).empty());
    // Without the C++ escapes, a'b\c turns into 'a\'b\\c'.
    EXPECT_EQ(gvariantString("a'b\\c"), "'a\\'b\\\\c'");
}
