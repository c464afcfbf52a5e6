// A second process for the queue tests. It loads libQelCom1 like the plug-in or the
// viewer and plays one part, told by its arguments; it reports what happens on standard
// output, one line each, so that tests can wait for it.
//
//   consumer ANSWER      registers a thumbnail view (and a viewer view), each inside a
//                        frame; answers the readiness question with ANSWER (a private
//                        message changes it); prints "ready F V VF VV", "event C S",
//                        "capture A B", "answer N"
//   consumer vanish      answers 1 once, but destroys its view while answering
//   producer C S COUNT   queues COUNT events (C, S), (C, S+1), ...; prints "saved"
//   hold-queue           takes the queue mutex and keeps it; prints "holding"
//   ids COUNT            prints COUNT numbers from ComGetID, then "done"
//   options              prints the live options, the queue count and the compact flag
//   set-height VALUE     changes HeightValue in the live record and stays; prints "set"
//   stay                 keeps the library loaded; prints "staying"

#include "qelcom1/QelCom1.h"
#include "qelcom1/tests/QueuePeerProtocol.h"

#include "platform/kernel/Mutexes.h"
#include "platform/user/MessageLoop.h"
#include "platform/user/WindowCreation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

LRESULT consumerAnswer = 1;
bool vanishOnQuestion = false;

void say(const char* format, long long a = 0, long long b = 0, long long c = 0, long long d = 0)
{
    std::printf(format, a, b, c, d);
    std::printf("\n");
    std::fflush(stdout);
}

LRESULT viewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CAN_PUSH_IMAGE:
        if (vanishOnQuestion) {
            DestroyWindow(hwnd);
            return 1;
        }
        return consumerAnswer;
    case WM_IMAGE_EVENT:
        say("event %lld %lld", static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case WM_CAPTURE_EVENT:
        say("capture %lld %lld", static_cast<long long>(wParam), static_cast<int>(lParam));
        return 0;
    case queuepeer::WM_SET_ANSWER:
        consumerAnswer = static_cast<LRESULT>(wParam);
        say("answer %lld", consumerAnswer);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

LRESULT frameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

int runLoop()
{
    MSG message;
    while (GetMessage(&message, 0, 0, 0) > 0)
        DispatchMessage(&message);
    return 0;
}

int consumer(const char* mode)
{
    vanishOnQuestion = std::strcmp(mode, "vanish") == 0;
    consumerAnswer = vanishOnQuestion ? 1 : std::atoi(mode);
    const HWND frame = lumora::user::createWindow(frameProc, 0, WS_VISIBLE);
    const HWND view = lumora::user::createWindow(viewProc, frame, WS_VISIBLE);
    const HWND viewerFrame = lumora::user::createWindow(frameProc, 0, WS_VISIBLE);
    const HWND viewerView = lumora::user::createWindow(viewProc, viewerFrame, WS_VISIBLE);
    if (!frame || !view || !viewerFrame || !viewerView)
        return 3;
    ComRegisterThumbWindow(view);
    ComRegisterViewerWindow(viewerView);
    say("ready %lld %lld %lld %lld", frame, view, viewerFrame, viewerView);
    return runLoop();
}

int producer(unsigned int collectorId, LONG firstSequence, int count)
{
    for (int i = 0; i < count; ++i)
        ComSaveImageEvent(collectorId, firstSequence + i);
    say("saved");
    return 0;
}

[[noreturn]] void stay(const char* line)
{
    say(line);
    for (;;)
        pause();
}

int holdQueue()
{
    HANDLE mutex = CreateMutex(nullptr, FALSE, "QELMutexObjectForMapFilePlugIn");
    if (!mutex || WaitForSingleObject(mutex, INFINITE) == WAIT_FAILED)
        return 3;
    stay("holding");
}

int ids(int count)
{
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += std::to_string(ComGetID()) + "\n";
    std::fputs(lines.c_str(), stdout);
    say("done");
    return 0;
}

int options()
{
    const TAG_SAVETHUMBOPTIONS& o = *GetComSaveThumbOptions();
    std::printf("options %d %d %d %d %d %d %d %d %d %d %d\n", o.HeightValue, o.WidthValue,
                o.DontSaveValue, o.OrAndImages, o.StopSavingValue, o.FormatIndexValue, o.IgnoreValue,
                o.FormatValue, o.BitPerPixel, o.AlwaysOntop, o.ShowBandOnce);
    say("queue %lld compact %lld", ComIsThereImages(), ComIsCompactStarted() ? 1 : 0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string part = argc > 1 ? argv[1] : "";
    if (part == "consumer" && argc == 3)
        return consumer(argv[2]);
    if (part == "producer" && argc == 5)
        return producer(static_cast<unsigned>(std::atoi(argv[2])), std::atoi(argv[3]), std::atoi(argv[4]));
    if (part == "hold-queue")
        return holdQueue();
    if (part == "ids" && argc == 3)
        return ids(std::atoi(argv[2]));
    if (part == "options")
        return options();
    if (part == "set-height" && argc == 3) {
        GetComSaveThumbOptions()->HeightValue = std::atoi(argv[2]);
        stay("set");
    }
    if (part == "stay")
        stay("staying");
    std::fprintf(stderr, "QueuePeer: unknown part\n");
    return 2;
}
