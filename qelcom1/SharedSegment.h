#pragma once

// The shared segment: one block of memory common to every process that has QelCom1
// loaded, from the first load on the machine (per user and namespace) to the last unload.
//
// It is a fixed struct in a named shared mapping, in the member order and widths the
// system defines. The kernel's named mappings end with their last holder, and a mapping
// whose holders all died (killed, not unloaded) counts as new for the next process, so a
// crashed browser never leaves a stale queue or attach count behind for good.
//
// The queue mutex guards the attach count and the queue. Every other member is a single
// naturally aligned word read and written without a lock (through std::atomic_ref, so
// that concurrent access is well defined); readers see the old or the new value.

#include "qelcom1/QelCom1.h"

#include <atomic>

namespace qelcom1 {

constexpr int ToolbarSlots = 100;
constexpr int QueueCapacity = 999;

// One queued image event: the two numbers that name a transfer file.
struct ImageEventEntry {
    SHORT collectorId;
    SHORT documentSequence;
};

struct SharedSegment {
    HWND toolbarWindows[ToolbarSlots];
    HWND thumbViewWindow;
    HWND viewerViewWindow;
    LONG attachCount;
    SHORT idCounter;
    LONG visitedCount;
    BYTE compactStarted;
    LONG queueCount;
    ImageEventEntry queue[QueueCapacity];
    TAG_SAVETHUMBOPTIONS options;
};

// Beside the segment, in the same mapping and with the same lifetime: the events handed to
// the viewer whose transfer files it has not taken yet (see TransferNames.h).
constexpr int HandedOutSlots = 256;

struct HandedOutRing {
    LONG next;
    ImageEventEntry entries[HandedOutSlots];
    BYTE used[HandedOutSlots];
};

struct SegmentMapping {
    SharedSegment segment;
    HandedOutRing handedOut;
};

// The segment of this process: the shared one once the library is attached, otherwise
// (before attaching, after detaching, or when shared memory cannot be had) a private
// stand-in, so that calls never touch unmapped memory.
QELCOM1_API SharedSegment& segment();
HandedOutRing& handedOut();

// The named objects of this process; null when not attached or not available.
HANDLE queueMutex();
HANDLE visitedMapping();
// This process's view of the whole visited-address mapping, mapped once when the library
// attaches: mapping 2 MiB afresh for every lookup would cost more than the scan itself.
// Null when the mapping or its view could not be had.
char* visitedView();

// Whole-word access to members shared without a lock.
template<typename T>
T loadShared(T& member)
{
    return std::atomic_ref<T>(member).load(std::memory_order_acquire);
}

template<typename T>
void storeShared(T& member, T value)
{
    std::atomic_ref<T>(member).store(value, std::memory_order_release);
}

// The load and unload steps of the library. They run from the library's constructor and
// destructor; tests may also drive them. Each is idempotent within a process.
QELCOM1_API void attachProcess();
QELCOM1_API void detachProcess();

} // namespace qelcom1
