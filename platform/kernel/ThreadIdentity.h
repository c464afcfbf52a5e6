#pragma once

// The kernel's number of the calling thread (as gettid gives it), without a system call
// each time: it is kept per thread and refreshed in the child after a fork.

#include <sys/types.h>

namespace lumora::kernel {

pid_t currentThreadId();

} // namespace lumora::kernel
