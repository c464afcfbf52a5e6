#include "platform/afx/ui/internal/WindowTable.h"

#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/internal/WindowState.h"

#include <algorithm>
#include <map>
#include <memory>

namespace lumora::afx {

namespace {

struct Table {
    std::map<HWND, CWnd*> windows;
    std::vector<CWnd*> order;
    std::map<HWND, std::unique_ptr<CWnd>> foreign;
};

Table& table()
{
    static Table instance;
    return instance;
}

} // namespace

void registerWindow(HWND hwnd, CWnd* window)
{
    Table& t = table();
    // A new handle gets a null slot here, and the loop below then finds nothing to erase for it.
    CWnd*& slot = t.windows[hwnd];
    // A subclassed window's old object leaves the table with its handle: it is deleted
    // soon after, and the idle update walks this order.
    for (CWnd* leaving : { slot, window })
        t.order.erase(std::remove(t.order.begin(), t.order.end(), leaving), t.order.end());
    slot = window;
    t.order.push_back(window);
    t.foreign.erase(hwnd);
}

void unregisterWindow(HWND hwnd)
{
    Table& t = table();
    auto found = t.windows.find(hwnd);
    if (found == t.windows.end())
        return;
    t.order.erase(std::remove(t.order.begin(), t.order.end(), found->second), t.order.end());
    t.windows.erase(found);
}

CWnd* findWindow(HWND hwnd)
{
    Table& t = table();
    auto found = t.windows.find(hwnd);
    return found == t.windows.end() ? nullptr : found->second;
}

CWnd* foreignWindow(HWND hwnd)
{
    Table& t = table();
    auto& slot = t.foreign[hwnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hwnd;
        slot->windowState().foreign = true;
    }
    return slot.get();
}

std::vector<CWnd*> allWindows()
{
    // The caller gets a copy, so it can keep iterating while windows register or leave.
    return table().order;
}

void clearForeignWindows()
{
    table().foreign.clear();
}

} // namespace lumora::afx
