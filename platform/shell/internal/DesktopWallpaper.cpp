/*
 * Finds out which desktop is running and builds the commands that set or remove its wallpaper,
 * without running them. currentDesktop maps environment names to a kind, and wallpaperCommands
 * picks the builder for that kind: one shared by the gsettings desktops, one for Xfce and a single
 * command for Plasma. Each builder translates the style into its tool's own words or numbers. The
 * order of the returned commands is the order in which they are to run.
 */
#include "platform/shell/internal/DesktopWallpaper.h"

#include <QString>
#include <QUrl>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace lumora::shell {

namespace {

std::string lower(std::string text)
{
    // The cast matters: std::tolower is undefined for negative values, which a plain char gives
    // for bytes above 127.
    for (char& ch : text)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

struct DesktopName {
    const char* name;
    DesktopKind kind;
};

// Names are stored in lower case because kindOf lowers the list before comparing. Whole names must
// match, hence the two spellings for Cinnamon.
constexpr DesktopName kDesktopNames[] = {
    { "gnome", DesktopKind::Gnome },
    { "unity", DesktopKind::Gnome },
    { "budgie", DesktopKind::Gnome },
    { "pantheon", DesktopKind::Gnome },
    { "x-cinnamon", DesktopKind::Cinnamon },
    { "cinnamon", DesktopKind::Cinnamon },
    { "mate", DesktopKind::Mate },
    { "xfce", DesktopKind::Xfce },
    { "kde", DesktopKind::Plasma },
};

// The first known name in the list decides: "ubuntu:GNOME" is lowered, "ubuntu" matches nothing,
// and "gnome" then gives Gnome.
DesktopKind kindOf(const std::string& list)
{
    std::stringstream names(lower(list));
    std::string name;
    while (std::getline(names, name, ':')) {
        for (const DesktopName& known : kDesktopNames)
            if (name == known.name)
                return known.kind;
    }
    return DesktopKind::Unknown;
}

std::string fileUri(const std::string& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path))
        .toString(QUrl::FullyEncoded)
        .toStdString();
}

// The picture-options names of the GNOME family.
const char* gnomeOption(WallpaperStyle style)
{
    switch (style) {
    case WallpaperStyle::Tiled:
        return "wallpaper";
    case WallpaperStyle::Stretched:
        return "stretched";
    case WallpaperStyle::Fitted:
        return "scaled";
    case WallpaperStyle::Filled:
        return "zoom";
    default:
        return "centered";
    }
}

// The value must already be GVariant text, so callers pass it through gvariantString first.
DesktopCommand gsettings(const std::string& schema, const std::string& key,
    const std::string& value, bool optional = false)
{
    return { "gsettings", { "set", schema, key, value }, optional };
}

std::vector<DesktopCommand> gnomeFamily(const std::string& schema, const std::string& path,
    WallpaperStyle style, bool byUri, bool darkVariant)
{
    const std::string key = byUri ? "picture-uri" : "picture-filename";
    // An empty path stays empty instead of being turned into a URI; together with the option
    // "none" below, it removes the picture.
    const std::string value = path.empty() ? std::string() : (byUri ? fileUri(path) : path);
    std::vector<DesktopCommand> commands;
    commands.push_back(gsettings(schema, key, gvariantString(value)));
    // The dark style gets the same picture, so switching between light and dark doesn't change the
    // wallpaper.
    if (darkVariant)
        commands.push_back(gsettings(schema, "picture-uri-dark", gvariantString(value), true));
    commands.push_back(gsettings(
        schema, "picture-options", gvariantString(path.empty() ? "none" : gnomeOption(style))));
    return commands;
}

// Gives 1 to 5. Zero is left out because xfce() uses it for removing the picture.
int xfceStyle(WallpaperStyle style)
{
    switch (style) {
    case WallpaperStyle::Tiled:
        return 2;
    case WallpaperStyle::Stretched:
        return 3;
    case WallpaperStyle::Fitted:
        return 4;
    case WallpaperStyle::Filled:
        return 5;
    default:
        return 1;
    }
}

// Sets the picture and its style for each backdrop in the listing. Two backdrops give four
// commands; with an empty path there are two, which just set the style to 0.
std::vector<DesktopCommand> xfce(
    const std::string& path, WallpaperStyle style, const std::string& properties)
{
    const std::string suffix = "/last-image";
    const std::string styleValue = std::to_string(path.empty() ? 0 : xfceStyle(style));
    std::vector<std::string> images;
    std::stringstream lines(properties);
    std::string line;
    while (std::getline(lines, line)) {
        // Keeps lines that end in the suffix and have something before it, so cutting the suffix
        // off later leaves a base that isn't empty.
        if (line.size() > suffix.size()
            && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
            images.push_back(line);
    }
    std::vector<DesktopCommand> commands;
    // The -n option creates a property that doesn't exist yet, and creating one requires the type
    // given by -t.
    auto set = [&](const std::string& property, const std::string& type, const std::string& value) {
        commands.push_back({ "xfconf-query",
            { "-c", "xfce4-desktop", "-p", property, "-n", "-t", type, "-s", value } });
    };
    // With no listed backdrop, one default property is used, so the list of commands is never
    // empty for Xfce.
    if (images.empty())
        images.push_back("/backdrop/screen0/monitor0/workspace0/last-image");
    for (const std::string& image : images) {
        // ".../workspace0/last-image" is cut to ".../workspace0", and the style goes to
        // ".../workspace0/image-style" beside it.
        std::string base = image.substr(0, image.size() - suffix.size());
        if (!path.empty())
            set(image, "string", path);
        set(base + "/image-style", "int", styleValue);
    }
    return commands;
}

const char* plasmaFillMode(WallpaperStyle style)
{
    switch (style) {
    case WallpaperStyle::Tiled:
        return "tile";
    case WallpaperStyle::Stretched:
        return "stretch";
    case WallpaperStyle::Fitted:
        return "preserveAspectFit";
    case WallpaperStyle::Filled:
        return "preserveAspectCrop";
    default:
        return "pad";
    }
}

} // namespace

// Once XDG_CURRENT_DESKTOP holds any text it decides alone, even if none of its names is known.
// DESKTOP_SESSION counts when the first is unset or empty.
DesktopKind currentDesktop()
{
    if (const char* current = std::getenv("XDG_CURRENT_DESKTOP"); current && *current)
        return kindOf(current);
    if (const char* session = std::getenv("DESKTOP_SESSION"); session && *session)
        return kindOf(session);
    return DesktopKind::Unknown;
}

// The two flags passed to gnomeFamily mark the differences: MATE takes a plain file path instead
// of a URI, and just the GNOME schema gets the dark variant.
std::vector<DesktopCommand> wallpaperCommands(DesktopKind desktop, const std::string& path,
    WallpaperStyle style, const std::string& xfceProperties)
{
    switch (desktop) {
    case DesktopKind::Gnome:
        return gnomeFamily("org.gnome.desktop.background", path, style, true, true);
    case DesktopKind::Cinnamon:
        return gnomeFamily("org.cinnamon.desktop.background", path, style, true, false);
    case DesktopKind::Mate:
        return gnomeFamily("org.mate.background", path, style, false, false);
    case DesktopKind::Xfce:
        return xfce(path, style, xfceProperties);
    case DesktopKind::Plasma:
        if (path.empty())
            return {};
        return { { "plasma-apply-wallpaperimage",
            { "--fill-mode", plasmaFillMode(style), path } } };
    default:
        return {};
    }
}

// The text it's becomes 'it\'s'. Without the backslash, the quote inside a file name would end the
// literal early and gsettings would reject the value.
std::string gvariantString(const std::string& text)
{
    std::string quoted = "'";
    for (char ch : text) {
        if (ch == '\'' || ch == '\\')
            quoted += '\\';
        quoted += ch;
    }
    return quoted + "'";
}

} // namespace lumora::shell
