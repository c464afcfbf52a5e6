#pragma once

// The base of everything a HANDLE can name in this process (mutexes, file mappings,
// file searches). An object lives while a handle or an internal user (a wait in
// progress, a mapped view) still refers to it; its destructor releases what it holds.

namespace lumora::kernel {

class KernelObject {
public:
    KernelObject() = default;
    virtual ~KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;
};

} // namespace lumora::kernel
