#pragma once

// Where a message meets a window's code on its owner thread: the one path that every
// direct send, queued send and dispatched message takes, so that this library's own
// requests (show, raise, focus, ...) are carried out here and never reach a window
// procedure.

#include "platform/user/internal/LocalWindows.h"
#include "platform/user/internal/SentMessage.h"

namespace lumora::user {

// Runs one message through the window's handler or procedure, or carries out a request.
// Caller: the owner thread.
LRESULT callWindow(
    const LocalWindow& window, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Handles a message sent to a window of the calling thread and answers its sender.
void handleSent(SentMessage& message);

} // namespace lumora::user
