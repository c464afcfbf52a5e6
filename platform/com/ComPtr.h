#pragma once

// CComPtr<T>: holds one reference on an interface and releases it when it goes.
// CComQIPtr<T>: the same, filled by asking another interface for T (QueryInterface).
//
// T needs an IID named with LUMORA_COM_INTERFACE_ID. Taking the address (&ptr) releases
// what is held and hands the empty slot over, for [out] arguments; so a reused pointer
// never leaks. Not thread-safe as an object (like any smart pointer): one owner thread.

#include "platform/com/Unknown.h"

#include <memory>
#include <type_traits>
#include <utility>

template <class T> class CComPtr {
public:
    CComPtr() = default;
    CComPtr(T* pointer)
        : p(pointer)
    {
        if (p)
            p->AddRef();
    }
    CComPtr(const CComPtr& other)
        : CComPtr(other.p)
    { }
    CComPtr(CComPtr&& other) noexcept
        : p(std::exchange(other.p, nullptr))
    { }
    CComPtr& operator=(const CComPtr& other)
    {
        reset(other.p);
        return *this;
    }
    CComPtr& operator=(CComPtr&& other) noexcept
    {
        if (this != std::addressof(other))
            Attach(std::exchange(other.p, nullptr));
        return *this;
    }
    CComPtr& operator=(T* pointer)
    {
        reset(pointer);
        return *this;
    }
    ~CComPtr() { Release(); }

    operator T*() const { return p; }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    bool operator!() const { return p == nullptr; }
    T** operator&()
    {
        Release();
        return &p;
    }

    void Release()
    {
        if (T* old = std::exchange(p, nullptr))
            old->Release();
    }
    // Takes over a reference the caller already holds.
    void Attach(T* pointer)
    {
        if (T* old = std::exchange(p, pointer))
            old->Release();
    }
    // Hands the reference to the caller.
    T* Detach() { return std::exchange(p, nullptr); }

    HRESULT CopyTo(T** out) const
    {
        if (!out)
            return E_POINTER;
        *out = p;
        if (p)
            p->AddRef();
        return S_OK;
    }

    template <class Q> HRESULT QueryInterface(Q** out) const
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!p)
            return E_POINTER;
        return p->QueryInterface(lumora::com::InterfaceId<Q>::value, reinterpret_cast<void**>(out));
    }

    // Same object (identity through IUnknown), not merely the same interface pointer.
    bool IsEqualObject(IUnknown* other) const
    {
        if (!p || !other)
            return static_cast<IUnknown*>(p) == other;
        CComPtr<IUnknown> mine;
        CComPtr<IUnknown> theirs;
        if (FAILED(p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&mine)))
            || FAILED(other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&theirs))))
            return false;
        return mine.p == theirs.p;
    }

    T* p = nullptr;

private:
    void reset(T* pointer)
    {
        // AddRef first: `pointer` may be kept alive only by the reference we drop.
        if (pointer)
            pointer->AddRef();
        Attach(pointer);
    }
};

template <class T> class CComQIPtr : public CComPtr<T> {
public:
    CComQIPtr() = default;
    CComQIPtr(T* pointer)
        : CComPtr<T>(pointer)
    { }
    explicit CComQIPtr(IUnknown* object) requires(!std::is_same_v<T, IUnknown>)
    {
        assignFrom(object);
    }
    CComQIPtr& operator=(IUnknown* object) requires(!std::is_same_v<T, IUnknown>)
    {
        CComPtr<T>::Release();
        assignFrom(object);
        return *this;
    }

private:
    void assignFrom(IUnknown* object)
    {
        if (object)
            object->QueryInterface(
                lumora::com::InterfaceId<T>::value, reinterpret_cast<void**>(&this->p));
    }
};
