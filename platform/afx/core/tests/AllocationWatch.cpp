#include "platform/afx/core/tests/AllocationWatch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> watching { false };
std::atomic<std::size_t> largestSeen { 0 };

void* allocate(std::size_t size) noexcept
{
    if (watching.load(std::memory_order_relaxed)) {
        std::size_t seen = largestSeen.load();
        while (size > seen && !largestSeen.compare_exchange_weak(seen, size)) { }
    }
    return std::malloc(size ? size : 1);
}

void* allocateOrThrow(std::size_t size)
{
    if (void* memory = allocate(size))
        return memory;
    throw std::bad_alloc();
}

} // namespace

namespace lumora::testing {

AllocationWatch::AllocationWatch()
{
    largestSeen = 0;
    watching = true;
}

AllocationWatch::~AllocationWatch()
{
    watching = false;
}

std::size_t AllocationWatch::largest() const
{
    return largestSeen.load();
}

} // namespace lumora::testing

// Every form that plain new and delete expressions use, so that no allocation of ours is
// freed by a different allocator (sanitizers check the pairs). GCC takes the replacement
// pairs for mismatches once it has inlined them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    return allocateOrThrow(size);
}

void* operator new[](std::size_t size)
{
    return allocateOrThrow(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

#pragma GCC diagnostic pop
