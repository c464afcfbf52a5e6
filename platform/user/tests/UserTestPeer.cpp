// A process that owns a window for the cross-process tests. It prints
//   window <hwnd> child <hwnd> thread <tid>
// once its windows exist, then one line per message or request it received, and runs
// its message loop: GetMessage by default, or with "--poll" a plain poll() loop on the
// queue's descriptor as a GUI toolkit would.

#include "platform/user/tests/UserTestPeer.h"
#include "platform/user/LoopIntegration.h"
#include "platform/user/MessageLoop.h"
#include "platform/user/Messaging.h"
#include "platform/user/WindowCreation.h"

#include <chrono>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace lumora::user;
using namespace lumora::user::testing;

namespace {

// Flushes after each line because standard output is block-buffered when it goes to a pipe, so a
// reader would otherwise wait for lines already printed. It also matters for PEER_POST_AND_EXIT,
// as std::_Exit need not write out what is still buffered.
__attribute__((format(printf, 1, 2))) void say(const char* format, ...)
{
    va_list values;
    va_start(values, format);
    std::vprintf(format, values);
    va_end(values);
    std::putchar('\n');
    std::fflush(stdout);
}

class PeerWindow : public WindowHandler {
public:
    LRESULT windowProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Each PEER_ case answers for itself. WM_CREATE and the two end messages answer 0 without
        // printing, and any other message falls through to the "posted" line, whether it was
        // really posted or sent.
        switch (message) {
        case PEER_ECHO:
            say("sent %u %" PRIu64 " %" PRId64, message, static_cast<std::uint64_t>(wParam),
                static_cast<std::int64_t>(lParam));
            // The sum is taken in unsigned arithmetic, so a negative lParam wraps back: wParam 5
            // with lParam -2 answers 3.
            return static_cast<LRESULT>(wParam + static_cast<WPARAM>(lParam));
        case PEER_BUSY:
            say("busy %u", static_cast<unsigned>(wParam));
            // Stands for a handler that takes long; nothing waits on it.
            std::this_thread::sleep_for(std::chrono::milliseconds(wParam));
            return 1;
        case PEER_SEND_BACK:
            // Sends while the caller's own message is still unanswered, so the caller must handle
            // PEER_CALLBACK while it waits. The added 1 shows that the answer made the whole round
            // trip: a callback that answers 41 gives 42.
            return SendMessage(static_cast<HWND>(wParam), PEER_CALLBACK, 0, lParam) + 1;
        case PEER_QUIT:
            PostQuitMessage(static_cast<int>(wParam));
            return 0;
        case PEER_POST_AND_EXIT:
            for (LPARAM i = 0; i < lParam; ++i)
                PostMessage(static_cast<HWND>(wParam), PEER_CALLBACK, static_cast<WPARAM>(i), 0);
            // Nothing after this runs: no destructor, no DestroyWindow and no answer to the
            // message being handled.
            std::_Exit(0);
        case PEER_STUCK:
            say("stuck");
            // pause() returns after a signal handler has run, so it is called again each time.
            for (;;)
                pause();
        case WM_CREATE:
        case WM_DESTROY:
        case WM_NCDESTROY:
            return 0;
        }
        say("posted %u %" PRIu64 " %" PRId64, message, static_cast<std::uint64_t>(wParam),
            static_cast<std::int64_t>(lParam));
        return 0;
    }

    void showRequested(HWND, int command) override { say("show %d", command); }
    void raiseRequested(HWND) override { say("raise"); }
    void foregroundRequested(HWND) override { say("foreground"); }
    void focusRequested(HWND) override { say("focus"); }
    void enableRequested(HWND, bool enabled) override { say("enable %d", enabled ? 1 : 0); }
    void topmostRequested(HWND, bool topmost) override { say("topmost %d", topmost ? 1 : 0); }
};

int runGetMessageLoop()
{
    MSG message;
    BOOL got;
    // GetMessage answers 0 for WM_QUIT and -1 for an error; comparing with 0 ends the loop for
    // both.
    while ((got = GetMessage(&message, 0, 0, 0)) > 0)
        DispatchMessage(&message);
    // After WM_QUIT, wParam holds the code given to PostQuitMessage; 99 tells a failed GetMessage
    // apart.
    return got == 0 ? static_cast<int>(message.wParam) : 99;
}

int runPollLoop()
{
    pollfd watched { messageQueueFd(), POLLIN, 0 };
    for (;;) {
        // A signal can interrupt the wait with a negative result; the wait then starts again
        // without a pump pass.
        if (poll(&watched, 1, -1) < 0)
            continue;
        PumpResult pass = pumpPending();
        if (pass.quit)
            return pass.exitCode;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool pollLoop = argc > 1 && std::strcmp(argv[1], "--poll") == 0;
    PeerWindow frame;
    PeerWindow view;
    HWND frameWindow = createWindow(&frame, 0, WS_VISIBLE);
    HWND viewWindow = createWindow(&view, frameWindow, WS_VISIBLE);
    if (!frameWindow || !viewWindow) {
        std::fprintf(stderr, "lumora-user-test-peer: cannot create windows\n");
        return 2;
    }
    say("window %u child %u thread %d", frameWindow, viewWindow, static_cast<int>(gettid()));
    const int code = pollLoop ? runPollLoop() : runGetMessageLoop();
    // The view is a child of the frame and ends with it. Both handlers are still alive here to
    // receive the end messages.
    DestroyWindow(frameWindow);
    return code;
}
