/*
 * Keeps kernel objects in a growing vector of slots and hands out numbers that encode slot and
 * generation. Inserting reuses the most recently freed slot or appends one, and raises its
 * generation. Finding and removing both decode the number through the same check, and all three
 * run under one mutex.
 */
#include "platform/kernel/HandleTable.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace lumora::kernel {

namespace {

// A handle's value: the slot's generation above bit 32, the slot number + 1 above bit 2.
constexpr unsigned generationShift = 32;
constexpr unsigned slotShift = 2;
constexpr std::uintptr_t slotMask = 0x3FFFFFFF;

static_assert(sizeof(std::uintptr_t) == 8, "handles carry a 32-bit generation");

struct Slot {
    std::uint32_t generation = 0;
    std::shared_ptr<KernelObject> object;
};

} // namespace

struct HandleTable::State {
    mutable std::mutex lock;
    std::vector<Slot> slots;
    std::vector<std::size_t> freeSlots;

    // The slot that `handle` names, if it still does.
    Slot* slotOf(HANDLE handle)
    {
        // The result points into the vector, which an insert may reallocate, so it may be used
        // only while the lock is held.
        const auto value = reinterpret_cast<std::uintptr_t>(handle);
        if (value == 0 || (value & ((1u << slotShift) - 1)) != 0)
            return nullptr;
        const std::size_t number = (value >> slotShift) & slotMask;
        if (number == 0 || number > slots.size())
            return nullptr;
        Slot& slot = slots[number - 1];
        // Removal leaves the generation as it was, so until the slot is reused only the empty
        // object makes a closed handle fail.
        const bool current = slot.object && slot.generation == (value >> generationShift);
        return current ? &slot : nullptr;
    }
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
    std::size_t index;
    if (!m_state->freeSlots.empty()) {
        index = m_state->freeSlots.back();
        m_state->freeSlots.pop_back();
    } else {
        index = m_state->slots.size();
        m_state->slots.emplace_back();
    }
    Slot& slot = m_state->slots[index];
    // The first handle of slot 0 is 0x100000004; after removal and reuse the same slot gives
    // 0x200000004, so the older number no longer matches.
    slot.generation = (slot.generation + 1) & 0x7FFFFFFF; // stays clear of the top bit
    if (slot.generation == 0)
        slot.generation = 1;
    slot.object = std::move(object);
    const std::uintptr_t value = (static_cast<std::uintptr_t>(slot.generation) << generationShift)
        | (static_cast<std::uintptr_t>(index + 1) << slotShift);
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> HandleTable::find(HANDLE handle) const
{
    std::lock_guard guard(m_state->lock);
    const Slot* slot = m_state->slotOf(handle);
    return slot ? slot->object : nullptr;
}

std::shared_ptr<KernelObject> HandleTable::remove(HANDLE handle)
{
    std::lock_guard guard(m_state->lock);
    Slot* slot = m_state->slotOf(handle);
    if (!slot)
        return nullptr;
    m_state->freeSlots.push_back(static_cast<std::size_t>(slot - m_state->slots.data()));
    // Moving out empties the slot, and the caller receives the table's reference, so the object's
    // destructor does not run under this lock.
    return std::move(slot->object);
}

} // namespace lumora::kernel
