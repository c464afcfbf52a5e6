/*
 * Decides whether a transfer-file name is taken by rebuilding the name of each queued and
 * handed-out event and comparing the text, because "123.tmp" alone does not tell which two numbers
 * made it. An event enters the ring through NoteHandedOut and leaves it through
 * ReleaseTransferName or when the ring comes round to its slot. The two public functions take the
 * queue mutex themselves; NoteHandedOut and ForgetHandedOut rely on the caller holding it.
 */
#include "qelcom1/TransferNames.h"
#include "qelcom1/SharedSegment.h"

#include "platform/kernel/Mutexes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qelcom1 {

namespace {

constexpr DWORD LookupWaitMs = 10000;

bool namesEntry(const ImageEventEntry& entry, const char* fileName)
{
    // The longest possible name, "-32768-32768.tmp", is 16 characters plus the terminator, so it
    // is never cut short.
    char name[32];
    std::snprintf(name, sizeof name, "%d%d%s", entry.collectorId, entry.documentSequence, ".tmp");
    return std::strcmp(name, fileName) == 0;
}

bool sameEvent(const ImageEventEntry& entry, SHORT collectorId, SHORT documentSequence)
{
    return entry.collectorId == collectorId && entry.documentSequence == documentSequence;
}

// Holds the queue mutex for one call.
class QueueLock {
public:
    explicit QueueLock(DWORD timeoutMs)
        : m_mutex(queueMutex())
    {
        const DWORD result = m_mutex ? WaitForSingleObject(m_mutex, timeoutMs) : WAIT_FAILED;
        // WAIT_ABANDONED also grants ownership: the previous holder died without releasing, and
        // this call must release the mutex like a normal one.
        m_held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    }
    ~QueueLock()
    {
        if (m_held)
            ReleaseMutex(m_mutex);
    }
    QueueLock(const QueueLock&) = delete;
    QueueLock& operator=(const QueueLock&) = delete;
    bool held() const { return m_held; }

private:
    HANDLE m_mutex;
    bool m_held = false;
};

} // namespace

void NoteHandedOut(SHORT collectorId, SHORT documentSequence)
{
    HandedOutRing& ring = handedOut();
    // Brings any stored value into 0..255 before indexing, even a negative one: -1 gives -1 + 256
    // = 255.
    const LONG slot = ((ring.next % HandedOutSlots) + HandedOutSlots) % HandedOutSlots;
    ring.entries[slot] = { collectorId, documentSequence };
    ring.used[slot] = 1;
    ring.next = (slot + 1) % HandedOutSlots;
}

void ForgetHandedOut(SHORT collectorId, SHORT documentSequence)
{
    HandedOutRing& ring = handedOut();
    for (int i = 0; i < HandedOutSlots; ++i) {
        // Compares the numbers, not the name, so releasing (12, 3) leaves (1, 23) in place
        // although both are "123.tmp". One call clears one entry.
        if (ring.used[i] && sameEvent(ring.entries[i], collectorId, documentSequence)) {
            ring.used[i] = 0;
            return;
        }
    }
}

bool IsTransferNameInUse(const char* fileName)
{
    if (!fileName)
        return false;
    QueueLock lock(LookupWaitMs);
    // Without the lock the answer could be stale; erring towards "in use" only costs the
    // plug-in one more name.
    if (!lock.held())
        return true;
    const SharedSegment& shared = segment();
    // Caps the shared count so that the scan stays inside the array.
    const LONG queued = std::min<LONG>(shared.queueCount, QueueCapacity);
    for (LONG i = 0; i < queued; ++i) {
        if (namesEntry(shared.queue[i], fileName))
            return true;
    }
    const HandedOutRing& ring = handedOut();
    for (int i = 0; i < HandedOutSlots; ++i) {
        if (ring.used[i] && namesEntry(ring.entries[i], fileName))
            return true;
    }
    return false;
}

void ReleaseTransferName(SHORT collectorId, SHORT documentSequence)
{
    QueueLock lock(LookupWaitMs);
    // If the mutex is not obtained, the entry stays and its name goes on counting as in use.
    if (lock.held())
        ForgetHandedOut(collectorId, documentSequence);
}

} // namespace qelcom1
