/*
 * Keeps accelerator tables and turns key messages that match an entry into WM_COMMAND. Tables from
 * resources are copied at the first load and shared by id, while tables made by the program live
 * in a set of their own until destroyed. One store behind a mutex owns both kinds, and a handle is
 * the plain address of an owned table, so it must not be used after its table is destroyed.
 */
#include "platform/afx/ui/Accelerators.h"

#include "platform/afx/ui/VirtualKeys.h"
#include "platform/afx/ui/WindowMessages.h"
#include "platform/user/Messaging.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>

struct AcceleratorHandle {
    lumora::afx::AcceleratorResource entries;
};

namespace {

struct TableStore {
    std::mutex lock;
    std::map<UINT, std::unique_ptr<AcceleratorHandle>> loaded;
    std::set<std::unique_ptr<AcceleratorHandle>> made;
};

TableStore& store()
{
    static TableStore instance;
    return instance;
}

bool down(int virtualKey)
{
    // The top bit of the key state means pressed, which makes the signed value negative.
    return GetKeyState(virtualKey) < 0;
}

bool matches(const lumora::afx::AcceleratorEntry& entry, const MSG& message)
{
    using namespace lumora::afx;
    // Character entries compare the typed character alone; the modifier flags play no part.
    if (!(entry.flags & FVIRTKEY))
        return message.message == WM_CHAR && message.wParam == entry.key;
    // Keys pressed with Alt arrive as WM_SYSKEYDOWN, so FALT entries depend on it.
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)
        return false;
    return message.wParam == entry.key && down(VK_CONTROL) == ((entry.flags & FCONTROL) != 0)
        && down(VK_SHIFT) == ((entry.flags & FSHIFT) != 0)
        && down(VK_MENU) == ((entry.flags & FALT) != 0);
}

} // namespace

HACCEL LoadAccelerators(HINSTANCE, UINT id)
{
    const lumora::afx::AcceleratorResource* resource = lumora::afx::findAccelerators(id);
    if (!resource)
        return nullptr;
    TableStore& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    // Indexing adds an empty slot for a new id, which is filled once; later loads return the same
    // handle.
    auto& slot = s.loaded[id];
    if (!slot)
        slot = std::make_unique<AcceleratorHandle>(AcceleratorHandle { *resource });
    return slot.get();
}

HACCEL CreateAcceleratorTable(const lumora::afx::AcceleratorEntry* entries, int count)
{
    if (!entries || count <= 0)
        return nullptr;
    auto table = std::make_unique<AcceleratorHandle>();
    table->entries.assign(entries, entries + count);
    // Taken before the move, which empties `table` but leaves the object at its address.
    HACCEL handle = table.get();
    TableStore& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.made.insert(std::move(table));
    return handle;
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    TableStore& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    // Handles are only compared, not followed, so an unknown one simply gives FALSE.
    for (auto it = s.made.begin(); it != s.made.end(); ++it)
        if (it->get() == table) {
            s.made.erase(it);
            return TRUE;
        }
    // Tables loaded from resources are shared and stay.
    return FALSE;
}

int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* message)
{
    if (!table || !message || hwnd == 0)
        return FALSE;
    // The first matching entry wins, and TRUE is returned whatever the command answered.
    for (const lumora::afx::AcceleratorEntry& entry : table->entries) {
        if (!matches(entry, *message))
            continue;
        ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(entry.command, 1), 0);
        return TRUE;
    }
    return FALSE;
}
