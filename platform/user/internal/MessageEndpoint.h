#pragma once

// The message endpoint of this process: how messages reach windows of other processes and
// how theirs reach ours.
//
// Model: every process that owns windows or sends to another process's windows listens on
// a Unix stream socket <private runtime folder>/msg-<pid>.sock, served by one receiver
// thread. To reach a window owned by process P, a process opens one connection to P's
// socket (kept and reused) and writes fixed frames (MessageFrame.h); P's receiver queues
// posts and sends to the owner thread of the window, and the owner thread writes each
// send's reply back on the same connection. The receiver thread never runs a window
// procedure and never blocks on a peer.
//
// Rules:
// - Both ends check the other by its socket credentials (PeerCheck.h): same user, and on
//   the connecting side the very process that the window directory names as the owner.
// - Writes never block: a frame that does not fit the socket is kept in the connection's
//   buffer (up to 1 MiB) and written when the peer reads; past that the post or send fails.
// - When a connection ends (the peer died or closed it), every send still waiting on it
//   is answered at once with ERROR_INVALID_WINDOW_HANDLE.
// - A send flagged SMTO_ABORTIFHUNG to a hung owner thread is answered with ERROR_TIMEOUT
//   without queueing it.
// - A thread that waits (GetMessage, SendMessage) may watch the sockets too and read what
//   arrives itself (serveWhileWaiting): a frame for its own queue or its own reply then
//   needs no hand-off from the receiver thread. Both read a connection under its read
//   lock and route frames the same way, so it does not matter which of them gets a frame;
//   the receiver stays the one that accepts, flushes and drops connections.
// Hazard: a post succeeds once its frame is written; one that finds the owner thread's
// queue full (10000) or the window gone on arrival is dropped, as nobody waits to hear.

#include "platform/kernel/Result.h"
#include "platform/kernel/WinTypes.h"
#include "platform/user/internal/ThreadQueue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

namespace lumora::user {

class PendingReply;

class MessageEndpoint {
public:
    // The endpoint of this process, listening from the first call on; an error when the
    // private runtime folder is refused or the socket cannot be made.
    static Result<MessageEndpoint*> running();

    // The endpoint when this process has started one; null otherwise.
    static MessageEndpoint* existing();

    // Where the endpoint of process `pid` listens.
    static Result<std::string> socketPath(pid_t pid);

    // Posts to a window of process `ownerProcess`: ERROR_SUCCESS, or why not.
    DWORD post(pid_t ownerProcess, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // Sends to a window of process `ownerProcess`; its answer completes `reply` (from the
    // receiver thread). The id to give to forget(), or 0 and the reason in `error`.
    std::uint64_t send(pid_t ownerProcess, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
        UINT flags, std::shared_ptr<PendingReply> reply, DWORD& error);
    // The sender has stopped waiting; a later answer is dropped.
    void forget(std::uint64_t id);

    // Sleeps on the calling thread until `wakeFd` is readable or `timeoutMs` passes (-1: no
    // limit), reading meanwhile the connection that send `replyId` went out on (0: none)
    // and, with `incoming`, the connections that bring messages to this process's
    // windows. Returns early once it has routed something.
    void serveWhileWaiting(int wakeFd, std::uint64_t replyId, bool incoming, int timeoutMs);
    // The sleep for a wait of the calling thread that serves what concerns it (its reply,
    // and messages to its windows when it owns any); empty when there is nothing to serve.
    static OutsideSleep servingSleep(std::uint64_t replyId);

    struct Impl;

private:
    explicit MessageEndpoint(Impl* impl)
        : m_impl(impl)
    { }
    Impl* m_impl;
};

} // namespace lumora::user
