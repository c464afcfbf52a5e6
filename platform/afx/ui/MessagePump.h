#pragma once

// Qt's event loop as the message loop of the GUI thread.
//
// The GUI thread's queue of the message stand-in (platform/user) is watched by Qt: posted
// and sent messages, timers and requests from other threads and processes are dispatched
// between Qt's own events, in every loop that runs — the application's, a modal dialog's,
// a menu's. A loop written in message style on the GUI thread (PeekMessage/DispatchMessage
// until nothing is left, a wait that pumps) keeps painting, timers and input alive: each
// PeekMessage also runs the pending Qt events, and GetMessage waits inside Qt's loop.
// WM_QUIT ends every running loop (QCoreApplication::exit) with its exit code.
//
// Keyboard input passes PreTranslateMessage first (accelerators, dialog keys) from the
// window that has the focus up to its top-level window; idle time refreshes the command
// states of tool bars and status bars (CWinApp::OnIdle).
//
// The wiring is made once per process by the first window (or by AfxWinMain); it needs a
// QApplication on the calling thread.

#include "platform/user/Messages.h"

#include <chrono>
#include <functional>
#include <optional>

namespace lumora::afx {

// Wires the calling (GUI) thread; safe to call again.
void ensureGuiThread();

// Runs pending Qt events and messages until none is left, at most `rounds` passes.
// For tests and for code that must let the screen catch up.
void pumpMessages(int rounds = 20);
// Pumps until `condition` holds or `timeout` passes; returns whether it held.
bool pumpUntil(const std::function<bool()>& condition,
    std::chrono::milliseconds timeout = std::chrono::seconds(5));

// The idle step: every frame's bars and panes refresh their command states.
void runIdleUpdates();

// Keyboard message filtering, as a loop does it before dispatching: TRUE when the message
// was handled (an accelerator, a dialog key) and must not be dispatched.
BOOL preTranslateMessage(MSG& message);
// The walk itself: PreTranslateMessage of the message's window, then of each parent up to
// and including its top-level window.
BOOL walkPreTranslateTree(MSG& message);

// A WM_QUIT taken while no loop ran; CWinApp::Run ends at once with its code.
std::optional<int> takeQuitBeforeLoop();

} // namespace lumora::afx
