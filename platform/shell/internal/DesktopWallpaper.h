#pragma once

// How each desktop is told its wallpaper: the commands, as data, so that they can be
// checked without a desktop.

#include <string>
#include <vector>

namespace lumora::shell {

enum class WallpaperStyle { Centred, Tiled, Stretched, Fitted, Filled };

enum class DesktopKind { Unknown, Gnome, Cinnamon, Mate, Xfce, Plasma };

// From XDG_CURRENT_DESKTOP (a ':'-list such as "ubuntu:GNOME"), else DESKTOP_SESSION.
DesktopKind currentDesktop();

struct DesktopCommand {
    std::string program; // looked up in PATH
    std::vector<std::string> arguments;
    // Commands that only some versions of a desktop know (GNOME's dark-style picture)
    // may fail without failing the whole.
    bool optional = false;
};

// The commands that set `path` (empty: remove the wallpaper) in `style`; empty when the
// desktop cannot do it. Xfce's depend on its listed backdrop properties
// (`xfceProperties`, the output of "xfconf-query -c xfce4-desktop -l").
std::vector<DesktopCommand> wallpaperCommands(DesktopKind desktop, const std::string& path,
    WallpaperStyle style, const std::string& xfceProperties = {});

// A text as a GVariant string literal: in single quotes, with ' and \ escaped.
std::string gvariantString(const std::string& text);

} // namespace lumora::shell
