#pragma once

// The seam through which a thread whose loop is not ours (a Qt GUI thread) receives its
// messages. This library knows nothing of Qt; the GUI layer wires it in:
//
//   int fd = lumora::user::messageQueueFd();          // watch it (QSocketNotifier, Read)
//   on readable: auto pass = lumora::user::pumpPending(preTranslate);
//                if (pass.quit) end the GUI loop with pass.exitCode;
//   lumora::user::setThreadLoopHooks({ processEvents, waitWithEvents });
//
// messageQueueFd is readable, level-triggered, whenever the thread has messages waiting
// or a timer has fallen due, whichever thread or process caused it. pumpPending handles
// what is there: sent messages first, then the posted messages that were queued when it
// began, then due timers (so that a flood of posts cannot starve the GUI's own events);
// what it leaves keeps the descriptor readable.
//
// Nested waits keep working: a GUI thread inside SendMessage handles messages sent to
// its windows (not posted ones, not GUI events), as any thread does; inside a modal GUI
// loop the descriptor keeps firing and pumpPending keeps dispatching.
//
// A loop written in message-loop style on that thread (GetMessage, PeekMessage: a modal
// run, a wait that pumps) uses the hooks so that the GUI stays alive meanwhile:
// processForeignEvents runs the GUI's pending events at each GetMessage and PeekMessage;
// waitForQueue replaces GetMessage's idle wait (it must return once `queueFd` is readable
// or `timeoutMs` has passed, -1 meaning no limit, running GUI events meanwhile). Hazard:
// while waitForQueue runs, the GUI layer's own watcher of the descriptor must not pump, or
// it takes the messages GetMessage waits for.
//
// All of these act on the calling thread's queue.

#include "platform/user/Messages.h"

#include <functional>

namespace lumora::user {

int messageQueueFd();

struct PumpResult {
    bool quit = false; // WM_QUIT was taken; nothing after it was dispatched
    int exitCode = 0;
};

// Returns true when it has handled the message itself (accelerators, dialog keys), which
// is then not dispatched.
using PreTranslateHook = std::function<bool(MSG& message)>;

PumpResult pumpPending(const PreTranslateHook& preTranslate = {});

struct ThreadLoopHooks {
    std::function<void()> processForeignEvents;
    std::function<void(int queueFd, int timeoutMs)> waitForQueue;
};

void setThreadLoopHooks(ThreadLoopHooks hooks);
const ThreadLoopHooks& threadLoopHooks();

} // namespace lumora::user
