#pragma once

// Movable memory blocks: a handle to a block of bytes that can be resized, and whose
// address is taken with a lock and given back with an unlock. The system keeps long
// binary database fields (pictures) in them.
//
// A handle is valid from GlobalAlloc to GlobalFree; GlobalReAlloc keeps the handle and
// may move the bytes, so an address from GlobalLock is only good until the next resize.
// Failures give a null handle or address, never an exception. Any thread may call, but a
// block belongs to one thread at a time.

#include "platform/kernel/WinTypes.h"

using HGLOBAL = void*;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A block of `bytes` bytes (zeroed with GMEM_ZEROINIT); null when memory is short.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Resizes a block, keeping its contents up to the smaller size; new bytes are zeroed with
// GMEM_ZEROINIT. Returns the handle, or null (the block unchanged) on failure.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
// The block's bytes; null for a null handle.
LPVOID GlobalLock(HGLOBAL block);
// TRUE while other locks remain, FALSE when this was the last one.
BOOL GlobalUnlock(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
// Frees the block; returns null on success, as the system expects.
HGLOBAL GlobalFree(HGLOBAL block);
