#pragma once

// The wrappers that FromHandle gives for handles made elsewhere: one per live handle,
// owned here, dropped once the handle is gone. GUI-thread code only, as the objects are.

#include "platform/afx/ui/gdi/CGdiObject.h"
#include "platform/afx/ui/gdi/internal/GdiObjectData.h"

#include <map>
#include <memory>

template <typename T> T* wrapperFor(const void* handle, int kind)
{
    static std::map<const void*, std::unique_ptr<T>> wrappers;
    for (auto it = wrappers.begin(); it != wrappers.end();) {
        if (lumora::afxgdi::findObject(it->first))
            ++it;
        else
            it = wrappers.erase(it);
    }
    auto data = lumora::afxgdi::findObject(handle);
    if (!data || (kind >= 0 && int(data->kind) != kind))
        return nullptr;
    auto& wrapper = wrappers[handle];
    if (!wrapper) {
        wrapper = std::make_unique<T>();
        wrapper->m_ownsHandle = false;
        wrapper->m_hObject = static_cast<HGDIOBJ>(const_cast<void*>(handle));
    }
    return wrapper.get();
}
