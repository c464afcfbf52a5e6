#pragma once

// The drawing objects: pens, brushes, bitmaps, regions and fonts, each behind a handle.
//
// Model: an object is made by one of its Create calls and lives until DeleteObject or
// the destructor of the C++ object that made (or attached) it. Handles are opaque
// pointers of this process; a handle of a deleted object is recognised as such (calls
// with it fail) rather than followed. Stock objects (GetStockObject) live for the whole
// process and are never deleted.
//
// Selecting an object into a device context (CDC::SelectObject) lets the context keep
// it alive until it is deselected, so deleting an object that is still selected is safe:
// the context draws on with it and lets go when something else is selected.
//
// FromHandle gives a wrapper that belongs to the module, for handles that come from
// elsewhere; do not delete it. One thread at a time.

#include "platform/afx/ui/gdi/GdiConstants.h"

#include <memory>

// Opaque handles; distinct types so that a pen cannot be passed where a brush goes.
struct GdiObjectHandle;
struct PenHandle;
struct BrushHandle;
struct BitmapHandle;
struct RegionHandle;
struct FontHandle;
using HGDIOBJ = GdiObjectHandle*;
using HPEN = PenHandle*;
using HBRUSH = BrushHandle*;
using HBITMAP = BitmapHandle*;
using HRGN = RegionHandle*;
using HFONT = FontHandle*;

namespace lumora::afxgdi {
struct GdiObjectData;
}

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // The handle, public as the framework has it; null before a Create call.
    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }

    // Ends the object (unless it is a stock object); FALSE when there was none.
    BOOL DeleteObject();
    // Takes a live handle over (this object then deletes it); FALSE for an unknown handle
    // or when this object already has one.
    BOOL Attach(HGDIOBJ handle);
    // Lets go of the handle without deleting it.
    HGDIOBJ Detach();

    static CGdiObject* FromHandle(HGDIOBJ handle);

    // The object's data, for the device contexts of this module.
    std::shared_ptr<lumora::afxgdi::GdiObjectData> data() const;

protected:
    // Replaces whatever this object held by a new object.
    BOOL adopt(std::shared_ptr<lumora::afxgdi::GdiObjectData> data);

private:
    // False for the wrappers of FromHandle, which never end the object.
    bool m_ownsHandle = true;
    template <typename T> friend T* wrapperFor(const void* handle, int kind);
};

// The stock object of an index (WHITE_BRUSH, NULL_BRUSH, BLACK_PEN, ...); null for an
// unknown index.
HGDIOBJ GetStockObject(int index);
// Ends an object by handle; FALSE for an unknown handle. Stock objects are not ended.
BOOL DeleteObject(HGDIOBJ handle);
