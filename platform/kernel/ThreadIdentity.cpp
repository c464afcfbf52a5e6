#include "platform/kernel/ThreadIdentity.h"

#include <atomic>
#include <pthread.h>
#include <unistd.h>

namespace lumora::kernel {

namespace {

// Advanced in the child of every fork, where the forking thread has a new number.
std::atomic<unsigned> forkGeneration { 0 };

void childAfterFork()
{
    forkGeneration.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

pid_t currentThreadId()
{
    static const bool watchingForks = pthread_atfork(nullptr, nullptr, &childAfterFork) == 0;
    thread_local unsigned knownGeneration = 0;
    thread_local pid_t knownId = 0;
    const unsigned generation = forkGeneration.load(std::memory_order_relaxed);
    if (knownId == 0 || knownGeneration != generation || !watchingForks) {
        knownId = gettid();
        knownGeneration = generation;
    }
    return knownId;
}

} // namespace lumora::kernel
