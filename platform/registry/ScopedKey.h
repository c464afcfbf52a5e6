#pragma once

// An open registry key that closes itself when it goes out of scope.
//
//   lumora::registry::ScopedKey key;
//   if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, key.receive()) == ERROR_SUCCESS)
//       ... key.get() ...

#include "platform/registry/Registry.h"

#include <utility>

namespace lumora::registry {

class ScopedKey {
public:
    ScopedKey() = default;
    ~ScopedKey() { reset(); }
    ScopedKey(const ScopedKey&) = delete;
    ScopedKey& operator=(const ScopedKey&) = delete;
    ScopedKey(ScopedKey&& other) noexcept
        : m_key(std::exchange(other.m_key, nullptr))
    { }
    ScopedKey& operator=(ScopedKey&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_key = std::exchange(other.m_key, nullptr);
        }
        return *this;
    }

    // Where an opening call stores the new handle; closes the one held before.
    PHKEY receive()
    {
        reset();
        return &m_key;
    }
    HKEY get() const { return m_key; }
    explicit operator bool() const { return m_key != nullptr; }

    void reset()
    {
        if (m_key)
            RegCloseKey(m_key);
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
};

} // namespace lumora::registry
