#include "platform/kernel/HandleTable.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace lumora::kernel {

struct HandleTable::State {
    mutable std::mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Starts clear of the small numbers that uninitialised or truncated values tend to hold.
    std::uintptr_t nextValue = 0x100;
};

HandleTable& HandleTable::instance()
{
    static HandleTable* table = new HandleTable();
    return *table;
}

HandleTable::HandleTable()
    : m_state(new State())
{ }

HANDLE HandleTable::insert(std::shared_ptr<KernelObject> object)
{
    std::lock_guard guard(m_state->lock);
    const std::uintptr_t value = m_state->nextValue;
    m_state->nextValue += 4;
    m_state->objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> HandleTable::find(HANDLE handle) const
{
    std::lock_guard guard(m_state->lock);
    const auto found = m_state->objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == m_state->objects.end() ? nullptr : found->second;
}

std::shared_ptr<KernelObject> HandleTable::remove(HANDLE handle)
{
    std::lock_guard guard(m_state->lock);
    const auto found = m_state->objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == m_state->objects.end())
        return nullptr;
    auto object = std::move(found->second);
    m_state->objects.erase(found);
    return object;
}

} // namespace lumora::kernel
