/*
 * Keeps each block as a small heap record, whose address is the handle, and a separate allocation
 * for the bytes. Resizing replaces only the byte allocation, so the handle stays the same while
 * the address from GlobalLock may change. The lock count serves GlobalUnlock's answer alone;
 * GlobalReAlloc and GlobalFree do not consult it.
 */
#include "platform/afx/core/GlobalMemory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct MovableBlock {
    BYTE* bytes = nullptr;
    SIZE_T size = 0;
    UINT locks = 0;
};

MovableBlock* blockOf(HGLOBAL handle)
{
    return static_cast<MovableBlock*>(handle);
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    auto* block = new (std::nothrow) MovableBlock;
    if (!block)
        return nullptr;
    // One byte at least, so that a locked empty block still has an address.
    block->bytes = static_cast<BYTE*>((flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1)
                                                              : std::malloc(bytes ? bytes : 1));
    if (!block->bytes) {
        delete block;
        return nullptr;
    }
    block->size = bytes;
    return block;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags)
{
    MovableBlock* block = blockOf(handle);
    if (!block)
        return nullptr;
    // Held apart until it is known to have worked: on failure the old bytes are still the block's.
    auto* moved = static_cast<BYTE*>(std::realloc(block->bytes, bytes ? bytes : 1));
    if (!moved)
        return nullptr;
    // Needs the old size, so it comes before the update below: growing 4 bytes to 10 clears bytes
    // 4 to 9.
    if ((flags & GMEM_ZEROINIT) && bytes > block->size)
        std::memset(moved + block->size, 0, bytes - block->size);
    block->bytes = moved;
    block->size = bytes;
    return handle;
}

LPVOID GlobalLock(HGLOBAL handle)
{
    MovableBlock* block = blockOf(handle);
    if (!block)
        return nullptr;
    ++block->locks;
    return block->bytes;
}

BOOL GlobalUnlock(HGLOBAL handle)
{
    MovableBlock* block = blockOf(handle);
    if (!block || block->locks == 0)
        return FALSE;
    // After two locks, the first unlock gives TRUE and the second FALSE.
    return --block->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL handle)
{
    MovableBlock* block = blockOf(handle);
    return block ? block->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL handle)
{
    MovableBlock* block = blockOf(handle);
    if (!block)
        return nullptr;
    std::free(block->bytes);
    delete block;
    return nullptr;
}
