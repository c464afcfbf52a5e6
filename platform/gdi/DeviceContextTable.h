#pragma once

// The handle table of device contexts: one per process, any thread.
//
// A backend is shared by the table and whoever draws: a call that is drawing keeps its
// backend alive even when another thread unregisters the handle meanwhile. Handles are
// not reused while the process has fewer than four billion registrations, so a stale
// handle finds nothing rather than someone else's target.

#include "platform/gdi/DeviceContextBackend.h"

#include <memory>

namespace lumora::gdi {

// Registers a drawing target; returns its new handle, or 0 for a null backend.
HDC registerDeviceContext(std::shared_ptr<DeviceContextBackend> backend);

// Removes a handle; false when it was not registered.
bool unregisterDeviceContext(HDC hdc);

// The backend of a handle, or null.
std::shared_ptr<DeviceContextBackend> findDeviceContext(HDC hdc);

// The backend of a handle with its drawing state at this moment; a null backend for an
// unknown handle. (SetStretchBltMode and SetDCBrushColor change the state.)
struct DeviceContextEntry {
    std::shared_ptr<DeviceContextBackend> backend;
    DrawState state;
};
DeviceContextEntry findDeviceContextEntry(HDC hdc);

} // namespace lumora::gdi
