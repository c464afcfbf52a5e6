#pragma once

// The program's resources, registered as C++ tables at start-up and found by id: strings,
// menus, accelerator tables, dialog templates, tool-bar layouts, bitmaps, icons, cursors
// and animations. The framework loads from here (LoadMenu, LoadString, a frame's menu and
// accelerators, a dialog's template, ...).
//
//   lumora::afx::registerStrings({ { 45449, "Image" }, { 45446, "Bits/pxl" } });
//   lumora::afx::registerMenu(244, { menuPopup("Popup", { menuItem("&Exit", 32814) }) });
//
// Pictures are given as a file (relative paths are taken from the resource folder), as the
// bytes of a file in a format Qt reads (PNG, BMP, XPM, GIF...), or as XPM text lines.
//
// Registering an id again replaces the earlier entry. Registration and lookup may happen
// on any thread; what a lookup returns stays valid until that id is registered again.
// The framework's own strings (the idle message "Ready", the integer prompt...) are
// answered when a program does not register them itself.

#include "platform/afx/core/CString.h"
#include "platform/afx/ui/DialogTemplate.h"
#include "platform/afx/ui/WindowStructs.h"

#include <QImage>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace lumora::afx {

struct ImageResource {
    std::string path;
    std::vector<unsigned char> bytes;
    std::vector<std::string> xpm;

    // The picture; a null image when it cannot be read.
    QImage load() const;
};

inline ImageResource imageFile(std::string path)
{
    return { std::move(path), {}, {} };
}
inline ImageResource imageData(std::vector<unsigned char> bytes)
{
    return { {}, std::move(bytes), {} };
}
inline ImageResource imageXpm(std::vector<std::string> lines)
{
    return { {}, {}, std::move(lines) };
}

struct CursorResource {
    ImageResource image;
    int hotSpotX = 0;
    int hotSpotY = 0;
};

// A menu item: a command (text, id), a separator, or a pop-up with its own items. `flags`
// may add MF_CHECKED, MF_GRAYED, MF_DEFAULT.
struct MenuItemResource {
    std::string text;
    UINT id = 0;
    UINT flags = 0;
    std::vector<MenuItemResource> items;
};
using MenuResource = std::vector<MenuItemResource>;

MenuItemResource menuItem(std::string text, UINT id, UINT flags = 0);
MenuItemResource menuSeparator();
MenuItemResource menuPopup(std::string text, std::vector<MenuItemResource> items);

// Accelerator flags.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

// A key: with FVIRTKEY a virtual-key code and the modifiers in `flags`, else a character.
struct AcceleratorEntry {
    BYTE flags = FVIRTKEY;
    WORD key = 0;
    WORD command = 0;
};
using AcceleratorResource = std::vector<AcceleratorEntry>;

// A tool bar: its buttons' command ids in order (ID_SEPARATOR for a gap) and the size of
// one image in the tool bar's bitmap of the same id.
struct ToolBarResource {
    int imageWidth = 16;
    int imageHeight = 15;
    std::vector<UINT> items;
};

// An animation: its frames, one after the other every `frameMs` milliseconds, or a file
// that holds them (an animated GIF or MNG).
struct AnimationResource {
    std::vector<ImageResource> frames;
    int frameMs = 100;
    ImageResource movie;
};

void registerString(UINT id, std::string text);
void registerStrings(std::initializer_list<std::pair<UINT, const char*>> strings);
void registerMenu(UINT id, MenuResource menu);
void registerAccelerators(UINT id, AcceleratorResource table);
void registerDialog(UINT id, DialogResource dialog);
void registerToolBar(UINT id, ToolBarResource toolBar);
void registerBitmap(UINT id, ImageResource bitmap);
void registerIcon(UINT id, ImageResource icon);
void registerCursor(UINT id, CursorResource cursor);
void registerAnimation(UINT id, AnimationResource animation);

// Lookups: null when the id is not registered.
const std::string* findString(UINT id);
const MenuResource* findMenu(UINT id);
const AcceleratorResource* findAccelerators(UINT id);
const DialogResource* findDialog(UINT id);
const ToolBarResource* findToolBar(UINT id);
const ImageResource* findBitmap(UINT id);
const ImageResource* findIcon(UINT id);
const CursorResource* findCursor(UINT id);
const AnimationResource* findAnimation(UINT id);

// Where relative picture paths are found (default: LUMORA_RESOURCE_DIR, else the
// "resources" folder beside the program, else its parent's).
void setResourceFolder(std::string folder);
std::string resourceFolder();

// Forgets every registered resource (tests).
void clearResources();

} // namespace lumora::afx

// The resource-id form of a name, as the system passes ids where names may go.
inline LPCSTR MAKEINTRESOURCE(UINT id)
{
    return reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(id & 0xFFFF));
}
inline bool IS_INTRESOURCE(LPCSTR name)
{
    return (reinterpret_cast<UINT_PTR>(name) >> 16) == 0;
}

// The string resource `id` into `buffer` (at most bufferSize - 1 bytes and a NUL);
// the length copied, 0 when there is no such string.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferSize);
// The string resource `id`; FALSE (and an empty text) when there is none.
BOOL AfxLoadString(UINT id, CString& text);
CString AfxLoadStringOrEmpty(UINT id);
