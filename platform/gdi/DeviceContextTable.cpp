/*
 * Maps device context handles to backends and their drawing state in one table behind a mutex.
 * Registration stores a share of the backend under a fresh number; lookups return a copy of the
 * entry, so drawing goes on outside the lock. The global functions read or change the stretch mode
 * and brush colour kept in the entry.
 */
#include "platform/gdi/DeviceContextTable.h"

#include <mutex>
#include <unordered_map>

namespace lumora::gdi {

namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<HDC, DeviceContextEntry> entries;
    // Starts away from small numbers so that a stray integer is unlikely to be a handle.
    HDC next = 0x00D10000u;
};

// Built on first use, so a registration made while other static objects are being constructed
// finds it ready.
Table& table()
{
    static Table instance;
    return instance;
}

// Among entries.size() + 2 consecutive numbers at least one is free and non-zero.
HDC takeFreeHandle(Table& t)
{
    HDC candidate = 0;
    for (std::size_t tries = 0; tries < t.entries.size() + 2; ++tries) {
        // The counter wraps from 0xFFFFFFFF to 0, which is skipped because 0 means no handle. The
        // caller holds the mutex.
        candidate = t.next++;
        if (candidate != 0 && !t.entries.contains(candidate))
            break;
    }
    return candidate;
}

} // namespace

HDC registerDeviceContext(std::shared_ptr<DeviceContextBackend> backend)
{
    if (!backend)
        return 0;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    HDC hdc = takeFreeHandle(t);
    t.entries.emplace(hdc, DeviceContextEntry { std::move(backend), DrawState {} });
    return hdc;
}

bool unregisterDeviceContext(HDC hdc)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // The erase drops the table's share under the lock, so a backend that dies here must not call
    // the table from its destructor.
    return t.entries.erase(hdc) != 0;
}

std::shared_ptr<DeviceContextBackend> findDeviceContext(HDC hdc)
{
    return findDeviceContextEntry(hdc).backend;
}

DeviceContextEntry findDeviceContextEntry(HDC hdc)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto found = t.entries.find(hdc);
    return found == t.entries.end() ? DeviceContextEntry {} : found->second;
}

} // namespace lumora::gdi

using lumora::gdi::table;

int SetStretchBltMode(HDC hdc, int mode)
{
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto found = t.entries.find(hdc);
    if (found == t.entries.end())
        return 0;
    int previous = found->second.state.stretchMode;
    found->second.state.stretchMode = mode;
    return previous;
}

int GetStretchBltMode(HDC hdc)
{
    auto entry = lumora::gdi::findDeviceContextEntry(hdc);
    return entry.backend ? entry.state.stretchMode : 0;
}

COLORREF SetDCBrushColor(HDC hdc, COLORREF colour)
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto found = t.entries.find(hdc);
    if (found == t.entries.end())
        return CLR_INVALID;
    COLORREF previous = found->second.state.brushColour;
    // Dropping the high byte keeps a stored colour from equalling CLR_INVALID, so the return value
    // tells failure apart.
    found->second.state.brushColour = colour & 0x00FFFFFFu;
    return previous;
}

BOOL DeleteDC(HDC hdc)
{
    return lumora::gdi::unregisterDeviceContext(hdc) ? TRUE : FALSE;
}
