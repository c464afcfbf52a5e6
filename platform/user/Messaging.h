#pragma once

// Messages to windows and threads, inside a process and between processes.
//
// Model: a message to a window goes to the window's owner thread. PostMessage queues it
// and returns; SendMessage waits for the owner's answer; SendMessageTimeout waits at most
// a given time. On the window's own thread a send is a direct call of its procedure.
// Between processes messages carry integers only: wParam and lParam arrive bit for bit
// (a pointer means nothing on the other side).
//
// The reentrancy rule: a thread that waits in SendMessage still handles messages SENT to
// its own windows meanwhile (never posted ones), so two threads, or two processes, that
// send to each other do not deadlock; SMTO_BLOCK turns this off for one call.
//
// Failures give FALSE or 0 with the reason in GetLastError:
//   ERROR_INVALID_WINDOW_HANDLE  no such window, its owner has ended, or it ended while
//                                the sender waited (a dead owner fails at once, without
//                                waiting for any time-out)
//   ERROR_TIMEOUT                SendMessageTimeout's time passed, or SMTO_ABORTIFHUNG
//                                found the owner hung (work waiting > 5 s)
//   ERROR_NOT_ENOUGH_QUOTA       the owner's queue (10000) or connection buffer is full
//   ERROR_ACCESS_DENIED          the owner's endpoint is not the owner (see MessageEndpoint)
//   ERROR_INVALID_THREAD_ID      PostThreadMessage to no thread of this process with a queue
// Any thread may call.

#include "platform/user/Messages.h"

// hwnd 0 posts to the calling thread itself, as PostThreadMessage does.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// To a thread of this process that has a message queue (it has made a window, or run a
// message loop, timer or send).
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// `flags`: SMTO_NORMAL, SMTO_BLOCK, SMTO_ABORTIFHUNG (SMTO_NOTIMEOUTIFNOTHUNG is taken and
// ignored). Nonzero on success with the answer in `result` (when given).
LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
    UINT timeoutMs, DWORD_PTR* result);
