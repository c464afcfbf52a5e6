#pragma once

// File mappings backed by memory (the system's paging-file mappings): blocks of memory
// that every process of the user's namespace can map by name.
//
// Lifetime, as on the system: a named mapping exists while some process holds a handle
// to it or a view of it (a view keeps its mapping alive after CloseHandle). The last
// holder's close removes it, and with it its contents. A mapping whose holders all died
// (killed, so nobody removed it) counts as NEW: the next CreateFileMapping gets fresh
// zeroed memory without ERROR_ALREADY_EXISTS, and OpenFileMapping fails with
// ERROR_FILE_NOT_FOUND. The shared segment of QelCom1 and its visited-address mapping
// rest on this: "a segment whose users all died counts as new".
//
// How: each holder keeps a shared flock on a companion file in the private runtime
// folder, and create, open and close of one name are serialised by an exclusive flock on
// a second file (NamedSharedMemory.h). Names may be any length (long ones are hashed).

#include "platform/kernel/WinTypes.h"

constexpr DWORD PAGE_READONLY = 0x02u;
constexpr DWORD PAGE_READWRITE = 0x04u;

constexpr DWORD FILE_MAP_COPY = 0x0001u;
constexpr DWORD FILE_MAP_WRITE = 0x0002u;
constexpr DWORD FILE_MAP_READ = 0x0004u;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001Fu;

// Only memory-backed mappings: `file` must be INVALID_HANDLE_VALUE (else
// ERROR_INVALID_HANDLE). `protect` is PAGE_READWRITE or PAGE_READONLY; the size is
// sizeHigh:sizeLow bytes and may not be 0. A null or empty name makes an unnamed mapping
// of this process. When a live mapping of that name exists, a handle to it (with its own
// size) is returned and the last error is ERROR_ALREADY_EXISTS; otherwise ERROR_SUCCESS
// and the memory is zero-filled. Null on failure.
HANDLE CreateFileMapping(
    HANDLE file, void* security, DWORD protect, DWORD sizeHigh, DWORD sizeLow, LPCSTR name);

// A handle to the live mapping `name`, or null with ERROR_FILE_NOT_FOUND. Views of it may
// be written when `desiredAccess` holds FILE_MAP_WRITE (FILE_MAP_ALL_ACCESS does).
HANDLE OpenFileMapping(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);

// Maps `bytes` (0: to the end) from offset offsetHigh:offsetLow, a multiple of the page
// size (else ERROR_MAPPED_ALIGNMENT). `desiredAccess`: FILE_MAP_READ, FILE_MAP_WRITE or
// FILE_MAP_ALL_ACCESS; a write view of a read-only handle fails with ERROR_ACCESS_DENIED,
// as does a view beyond the end. Null on failure.
LPVOID MapViewOfFile(
    HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);

// `address` must be what MapViewOfFile returned (else ERROR_INVALID_ADDRESS).
BOOL UnmapViewOfFile(LPCVOID address);
