/*
 * Makes the named mutex on first use, tries it without waiting, and remembers ownership so that it
 * is given back once.
 */
#include "viewer/app/ViewerInstanceLock.h"

#include "platform/kernel/Handles.h"
#include "platform/kernel/Mutexes.h"

namespace {

constexpr char instanceMutexName[] = "LumoraViewerInstance";

} // namespace

ViewerInstanceLock::~ViewerInstanceLock()
{
    release();
}

ViewerInstanceLock::Outcome ViewerInstanceLock::acquire()
{
    // A mutex lets its owner in again, and each successful wait needs its own ReleaseMutex; this
    // return keeps the count at one.
    if (m_held)
        return Outcome::obtained;
    if (!m_mutex)
        m_mutex = CreateMutex(nullptr, FALSE, instanceMutexName);
    if (!m_mutex)
        return Outcome::unavailable;
    const DWORD wait = WaitForSingleObject(m_mutex, 0);
    m_held = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    if (m_held)
        return Outcome::obtained;
    return wait == WAIT_TIMEOUT ? Outcome::heldElsewhere : Outcome::unavailable;
}

void ViewerInstanceLock::release()
{
    if (m_held)
        ReleaseMutex(m_mutex);
    // Both members are reset, so the destructor's call after an explicit release does nothing.
    m_held = false;
    if (m_mutex)
        CloseHandle(m_mutex);
    m_mutex = nullptr;
}
