#pragma once

// The desktop wallpaper, set the way the system sets it: the picture file and the style
// values under HKEY_CURRENT_USER "Control Panel\Desktop" (TileWallpaper "0"/"1",
// WallpaperStyle "0" centred, "2" stretched, "6" fitted, "10" filled), which the caller
// writes first, then SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, path, flags).
//
// The desktop's own setting carries it out, by the desktop named in XDG_CURRENT_DESKTOP:
//   GNOME, Unity, Budgie, Pantheon   gsettings org.gnome.desktop.background
//   Cinnamon                         gsettings org.cinnamon.desktop.background
//   MATE                             gsettings org.mate.background
//   Xfce                             xfconf-query, every monitor's backdrop
//   KDE Plasma                       plasma-apply-wallpaperimage
// Each tool is started without a shell, with the path as one argument (quoted for the
// GVariant text that gsettings reads), and waited for at most 10 s.
// On any other desktop nothing can be set: the call fails with ERROR_NOT_SUPPORTED, so
// that the user is told. An empty path removes the wallpaper (KDE Plasma has no way to,
// and fails).
//
// With SPIF_UPDATEINIFILE a successful call also records the path as the "Wallpaper"
// value of that key. SPIF_SENDCHANGE is taken and ignored: the desktops notice the
// change by themselves. Failures give FALSE with the reason in GetLastError.

#include "platform/kernel/WinTypes.h"

constexpr UINT SPI_SETDESKWALLPAPER = 0x0014;
constexpr UINT SPI_GETDESKWALLPAPER = 0x0073;
constexpr UINT SPIF_UPDATEINIFILE = 0x0001;
constexpr UINT SPIF_SENDCHANGE = 0x0002;

// SPI_SETDESKWALLPAPER: `parameter` is the picture path (const char*; null or empty to
// remove). SPI_GETDESKWALLPAPER: `parameter` is a buffer of `size` bytes for the recorded
// path. Other actions fail with ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfo(UINT action, UINT size, LPVOID parameter, UINT flags);

// The folder of the system's own files (the wallpaper picture lives there): the user's
// Lumora folder. Returns the length copied without the NUL, or the size needed (with it)
// when `buffer` is too small.
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
