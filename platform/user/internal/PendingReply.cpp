/*
 * Keeps the answer in plain fields and publishes it with a release store, so a thread that saw
 * done() may read them.
 */
#include "platform/user/internal/PendingReply.h"

#include "platform/user/internal/ThreadQueue.h"

namespace lumora::user {

void PendingReply::complete(LRESULT result, DWORD error)
{
    if (m_claimed.test_and_set())
        return;
    m_result = result;
    m_error = error;
    m_done.store(true, std::memory_order_release);
    if (auto waiter = m_waiter.lock())
        waiter->notify();
}

} // namespace lumora::user
