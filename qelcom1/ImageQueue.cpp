// The image-event queue: the plug-in queues the two numbers of each transfer file and
// pushes; the viewer's thumbnail view takes one event per readiness answer, newest first.

#include "qelcom1/SharedSegment.h"
#include "qelcom1/TransferNames.h"

#include "platform/kernel/Mutexes.h"
#include "platform/user/Messaging.h"

namespace {

// The queue mutex is held while the viewer answers the readiness question, and browser
// threads that queue an event wait for that mutex without limit. The viewer answers from
// one flag of its own, so a responsive viewer replies within milliseconds; a viewer that
// hangs (or is stopped) must not stall a browser thread for longer than this. Nothing is
// lost when the question times out: the events stay queued and the viewer's own timer
// pushes them within three seconds of it answering again.
constexpr UINT ReadinessTimeoutMs = 250;
constexpr DWORD PushWaitMs = 10;

bool obtained(DWORD waitResult)
{
    return waitResult == WAIT_OBJECT_0 || waitResult == WAIT_ABANDONED;
}

bool viewerIsReady(HWND thumbView)
{
    DWORD_PTR answer = 0;
    if (!SendMessageTimeout(thumbView, WM_CAN_PUSH_IMAGE, 0, 0, SMTO_ABORTIFHUNG, ReadinessTimeoutMs,
                            &answer))
        return false;
    return answer != 0;
}

WPARAM signExtended(SHORT value)
{
    return static_cast<WPARAM>(static_cast<LONG_PTR>(value));
}

} // namespace

void ComSaveImageEvent(unsigned int collectorId, LONG documentSequence)
{
    using namespace qelcom1;
    HANDLE mutex = queueMutex();
    if (!mutex || !obtained(WaitForSingleObject(mutex, INFINITE)))
        return;
    SharedSegment& shared = segment();
    if (shared.queueCount < QueueCapacity) {
        shared.queue[shared.queueCount] = { static_cast<SHORT>(collectorId & 0xFFFF),
                                            static_cast<SHORT>(documentSequence & 0xFFFF) };
        ++shared.queueCount;
    }
    ReleaseMutex(mutex);
    ComPushImagesToViewer();
}

void ComPushImagesToViewer()
{
    using namespace qelcom1;
    HANDLE mutex = queueMutex();
    if (!mutex || !obtained(WaitForSingleObject(mutex, PushWaitMs)))
        return;
    SharedSegment& shared = segment();
    while (shared.queueCount > 0) {
        const HWND thumbView = loadShared(shared.thumbViewWindow);
        if (!viewerIsReady(thumbView))
            break;
        const ImageEventEntry newest = shared.queue[shared.queueCount - 1];
        NoteHandedOut(newest.collectorId, newest.documentSequence);
        // An event leaves the queue only once its message is on its way: a view that
        // died between its answer and the post must not cost the event.
        if (!PostMessage(thumbView, WM_IMAGE_EVENT, signExtended(newest.collectorId),
                         static_cast<LPARAM>(newest.documentSequence))) {
            ForgetHandedOut(newest.collectorId, newest.documentSequence);
            break;
        }
        --shared.queueCount;
    }
    ReleaseMutex(mutex);
}

int ComIsThereImages()
{
    return qelcom1::loadShared(qelcom1::segment().queueCount);
}

void ComSaveCaptuerImageEvent(unsigned int first, LONG second)
{
    using namespace qelcom1;
    // A null window would post to the calling thread itself.
    const HWND thumbView = loadShared(segment().thumbViewWindow);
    if (thumbView)
        PostMessage(thumbView, WM_CAPTURE_EVENT, static_cast<WPARAM>(first), static_cast<LPARAM>(second));
}
