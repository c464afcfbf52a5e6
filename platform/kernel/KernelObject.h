#pragma once

// The base of everything a HANDLE can name in this process (mutexes, file mappings,
// file searches). An object lives while a handle or an internal user (a wait in
// progress, a mapped view) still refers to it; its destructor releases what it holds.

namespace lumora::kernel {

class KernelObject {
public:
    // Each derived class names its kind in a static `objectKind`, which HandleTable::findAs
    // checks, so that a handle of one kind never reaches a function for another.
    enum class Kind { mutex, fileMapping, fileSearch };

    explicit KernelObject(Kind kind)
        : m_kind(kind)
    { }
    virtual ~KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    Kind kind() const { return m_kind; }

private:
    const Kind m_kind;
};

} // namespace lumora::kernel
