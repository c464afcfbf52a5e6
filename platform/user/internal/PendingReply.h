#pragma once

// The sender's side of one sent message: where the answer lands, and the thread to wake
// when it does. Completed at most once (a late answer after a time-out is dropped), from
// any thread.

#include "platform/kernel/WinTypes.h"

#include <atomic>
#include <memory>

namespace lumora::user {

class ThreadQueue;

class PendingReply {
public:
    explicit PendingReply(std::weak_ptr<ThreadQueue> waiter)
        : m_waiter(std::move(waiter))
    { }

    // The first call stores the answer and wakes the waiting thread; later calls do nothing.
    void complete(LRESULT result, DWORD error);

    bool done() const { return m_done.load(std::memory_order_acquire); }
    LRESULT result() const { return m_result; }
    DWORD error() const { return m_error; }

private:
    std::weak_ptr<ThreadQueue> m_waiter;
    std::atomic_flag m_claimed;
    std::atomic<bool> m_done { false };
    LRESULT m_result = 0;
    DWORD m_error = ERROR_SUCCESS;
};

} // namespace lumora::user
