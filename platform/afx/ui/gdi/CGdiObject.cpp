/*
 * Ties C++ objects to shared drawing data by a handle that is the data's own address. adopt
 * registers the data and keeps that address; Attach and data look it up again. Deletion by the
 * destructor or by adopt depends on m_ownsHandle.
 */
#include "platform/afx/ui/gdi/CGdiObject.h"

#include "platform/afx/ui/gdi/internal/GdiObjectData.h"
#include "platform/afx/ui/gdi/internal/HandleWrappers.h"

using namespace lumora::afxgdi;

CGdiObject::~CGdiObject()
{
    if (m_ownsHandle)
        DeleteObject();
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    HGDIOBJ handle = m_hObject;
    // Cleared before the deletion, so a second call finds no handle and returns FALSE.
    m_hObject = nullptr;
    return deleteObject(handle) ? TRUE : FALSE;
}

BOOL CGdiObject::Attach(HGDIOBJ handle)
{
    if (m_hObject || !findObject(handle))
        return FALSE;
    m_hObject = handle;
    m_ownsHandle = true;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ handle = m_hObject;
    m_hObject = nullptr;
    return handle;
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ handle)
{
    return wrapperFor<CGdiObject>(handle, -1);
}

std::shared_ptr<GdiObjectData> CGdiObject::data() const
{
    return findObject(m_hObject);
}

BOOL CGdiObject::adopt(std::shared_ptr<GdiObjectData> data)
{
    if (!data)
        return FALSE;
    if (m_ownsHandle)
        DeleteObject();
    registerObject(data);
    m_hObject = reinterpret_cast<HGDIOBJ>(data.get());
    m_ownsHandle = true;
    return TRUE;
}

HGDIOBJ GetStockObject(int index)
{
    return reinterpret_cast<HGDIOBJ>(stockObject(index).get());
}

BOOL DeleteObject(HGDIOBJ handle)
{
    return deleteObject(handle) ? TRUE : FALSE;
}
