#pragma once

// Who owns a window: a process id together with the process's start time. Process ids
// are reused by the kernel; the start time (clock ticks after boot, from /proc/<pid>/stat)
// is not, so the pair names one process for the life of the machine.

#include <cstdint>
#include <optional>
#include <sys/types.h>

namespace lumora::user {

// The start time of a running process; nullopt when no such process runs or it has
// ended and waits to be reaped (a zombie owns nothing any more).
std::optional<std::uint64_t> processStartTime(pid_t pid);

// This process's start time, read once.
std::uint64_t ownStartTime();

// Whether `pid` is a running process that started at `startTime`.
bool processAlive(pid_t pid, std::uint64_t startTime);

// The kernel's id of the calling thread (unique on the machine while the thread runs).
pid_t currentThreadId();

} // namespace lumora::user
