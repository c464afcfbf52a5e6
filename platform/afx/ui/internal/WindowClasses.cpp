/*
 * Maps generated names to class attributes in one table shared by the whole process, with every
 * access under its lock. Registering stores an entry and hands out its name; applying a class
 * looks the name up again and copies the attributes into a window's state, with the default class
 * standing in for names the table does not know.
 */
#include "platform/afx/ui/internal/WindowClasses.h"

#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/gdi/GdiConstants.h"
#include "platform/afx/ui/internal/WindowPlacement.h"
#include "platform/afx/ui/internal/WindowState.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace lumora::afx {

namespace {

struct ClassTable {
    std::mutex lock;
    std::map<std::string, WindowClass> classes;
    // Held by pointer so that the text behind a returned c_str() stays put when the vector grows.
    // Nothing is removed, so a name lasts as long as the table.
    std::vector<std::unique_ptr<std::string>> names;
};

ClassTable& classTable()
{
    static ClassTable instance;
    return instance;
}

WindowClass defaultClass()
{
    return WindowClass { CS_DBLCLKS, nullptr, COLOR_WINDOW + 1, nullptr };
}

} // namespace

WindowClass findWindowClass(const char* name)
{
    if (!name)
        return defaultClass();
    ClassTable& table = classTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.classes.find(name);
    return found == table.classes.end() ? defaultClass() : found->second;
}

// Style 8, a null cursor, background 6 and a null icon give "Afx:8:0:6:0". Cursor and icon count
// by handle value, so two handles to equal images make two classes.
const char* registerWindowClass(const WindowClass& windowClass)
{
    // The name says what the class is, so registering the same class twice gives the
    // same name, as the framework's own registration does.
    const std::string name = "Afx:" + std::to_string(windowClass.style) + ":"
        + std::to_string(reinterpret_cast<UINT_PTR>(windowClass.cursor)) + ":"
        + std::to_string(windowClass.background) + ":"
        + std::to_string(reinterpret_cast<UINT_PTR>(windowClass.icon));
    ClassTable& table = classTable();
    std::lock_guard<std::mutex> guard(table.lock);
    for (const auto& kept : table.names)
        if (*kept == name)
            return kept->c_str();
    table.classes[name] = windowClass;
    table.names.push_back(std::make_unique<std::string>(name));
    return table.names.back()->c_str();
}

void applyWindowClass(WindowState& state, const char* className)
{
    const WindowClass found = findWindowClass(className);
    state.classStyle = found.style;
    state.classCursor = found.cursor;
    state.background = found.background;
    // An icon the window already has wins over the class icon, unlike the other attributes, which
    // are overwritten.
    if (found.icon && !state.bigIcon)
        state.bigIcon = found.icon;
}

} // namespace lumora::afx

LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, LONG_PTR background, HICON icon)
{
    return lumora::afx::registerWindowClass({ classStyle, cursor, background, icon });
}
