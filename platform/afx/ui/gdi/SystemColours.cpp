/*
 * Answers questions about system colours from one fixed table, which decides for the colour, the
 * brush and the index test alike which indices exist. A colour is read from the palette at each
 * call, so a palette change shows at the next query. A brush is made once per index, stays for the
 * whole process and gets its colour afresh on each request.
 */
#include "platform/afx/ui/gdi/internal/SystemColours.h"
#include "platform/afx/ui/gdi/CBrush.h"
#include "platform/afx/ui/gdi/GdiConstants.h"
#include "platform/afx/ui/gdi/internal/GdiObjectData.h"

#include <QGuiApplication>
#include <QPalette>
#include <map>
#include <mutex>

using namespace lumora::afxgdi;

namespace {

// Each system colour comes from a palette role, so the program takes on the desktop's
// theme; the classic colour stands in when there is no application (and so no palette).
struct SystemColour {
    int index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    COLORREF classic;
};

// Searched from the top by index, so the order of the rows is free, but of two rows with one index
// the first would win. Index 25 has no row and counts as unknown.
constexpr SystemColour kSystemColours[] = {
    { COLOR_SCROLLBAR, QPalette::Active, QPalette::Button, RGB(200, 200, 200) },
    { COLOR_BACKGROUND, QPalette::Active, QPalette::Dark, RGB(0, 128, 128) },
    { COLOR_ACTIVECAPTION, QPalette::Active, QPalette::Highlight, RGB(0, 0, 128) },
    { COLOR_INACTIVECAPTION, QPalette::Active, QPalette::Mid, RGB(128, 128, 128) },
    { COLOR_MENU, QPalette::Active, QPalette::Window, RGB(192, 192, 192) },
    { COLOR_WINDOW, QPalette::Active, QPalette::Base, RGB(255, 255, 255) },
    { COLOR_WINDOWFRAME, QPalette::Active, QPalette::Shadow, RGB(0, 0, 0) },
    { COLOR_MENUTEXT, QPalette::Active, QPalette::WindowText, RGB(0, 0, 0) },
    { COLOR_WINDOWTEXT, QPalette::Active, QPalette::Text, RGB(0, 0, 0) },
    { COLOR_CAPTIONTEXT, QPalette::Active, QPalette::HighlightedText, RGB(255, 255, 255) },
    { COLOR_ACTIVEBORDER, QPalette::Active, QPalette::Button, RGB(192, 192, 192) },
    { COLOR_INACTIVEBORDER, QPalette::Active, QPalette::Button, RGB(192, 192, 192) },
    { COLOR_APPWORKSPACE, QPalette::Active, QPalette::Dark, RGB(128, 128, 128) },
    { COLOR_HIGHLIGHT, QPalette::Active, QPalette::Highlight, RGB(0, 0, 128) },
    { COLOR_HIGHLIGHTTEXT, QPalette::Active, QPalette::HighlightedText, RGB(255, 255, 255) },
    { COLOR_BTNFACE, QPalette::Active, QPalette::Button, RGB(192, 192, 192) },
    { COLOR_BTNSHADOW, QPalette::Active, QPalette::Dark, RGB(128, 128, 128) },
    { COLOR_GRAYTEXT, QPalette::Disabled, QPalette::Text, RGB(128, 128, 128) },
    { COLOR_BTNTEXT, QPalette::Active, QPalette::ButtonText, RGB(0, 0, 0) },
    { COLOR_INACTIVECAPTIONTEXT, QPalette::Active, QPalette::Light, RGB(192, 192, 192) },
    { COLOR_BTNHIGHLIGHT, QPalette::Active, QPalette::Light, RGB(255, 255, 255) },
    { COLOR_3DDKSHADOW, QPalette::Active, QPalette::Shadow, RGB(0, 0, 0) },
    { COLOR_3DLIGHT, QPalette::Active, QPalette::Midlight, RGB(223, 223, 223) },
    { COLOR_INFOTEXT, QPalette::Active, QPalette::ToolTipText, RGB(0, 0, 0) },
    { COLOR_INFOBK, QPalette::Active, QPalette::ToolTipBase, RGB(255, 255, 225) },
    { COLOR_HOTLIGHT, QPalette::Active, QPalette::Link, RGB(0, 0, 255) },
};

const SystemColour* find(int index)
{
    for (const SystemColour& colour : kSystemColours)
        if (colour.index == index)
            return &colour;
    return nullptr;
}

} // namespace

namespace lumora::afxgdi {

bool isSystemColourIndex(int index)
{
    return find(index) != nullptr;
}

} // namespace lumora::afxgdi

COLORREF GetSysColor(int index)
{
    const SystemColour* entry = find(index);
    if (!entry)
        return 0;
    // The cast also sorts out a plain QCoreApplication, which has no palette; COLOR_BTNFACE is
    // then RGB(192, 192, 192).
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return entry->classic;
    QColor colour = QGuiApplication::palette().color(entry->group, entry->role);
    return RGB(BYTE(colour.red()), BYTE(colour.green()), BYTE(colour.blue()));
}

HBRUSH GetSysColorBrush(int index)
{
    // Null tells an unknown index apart, which the 0 of GetSysColor cannot do, as 0 is black too.
    if (!find(index))
        return nullptr;
    static std::mutex mutex;
    static std::map<int, std::shared_ptr<BrushData>> brushes;
    std::lock_guard lock(mutex);
    auto& brush = brushes[index];
    if (!brush) {
        brush = std::make_shared<BrushData>();
        // As a stock object the brush outlasts deleteObject, so the handle kept in the map stays
        // known to the object table.
        brush->stock = true;
        registerObject(brush);
    }
    // Done for old brushes as well: the handle stays the same while its colour follows the
    // palette, and a context that holds this brush sees the new colour too.
    brush->colour = GetSysColor(index);
    return reinterpret_cast<HBRUSH>(brush.get());
}
