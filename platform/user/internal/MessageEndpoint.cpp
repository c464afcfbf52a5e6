/*
 * Carries window messages between processes over Unix sockets, as fixed-size frames. Each process
 * listens on one socket; to reach another it opens a connection of its own, on which posts and
 * sends go out and replies come back, so two processes that message each other use two
 * connections. One detached receiver thread accepts, flushes and drops connections, while reading
 * is shared with threads that wait for an answer. Where locks nest, the order is readLock, then
 * Impl::lock, then writeLock.
 */
#include "platform/user/internal/MessageEndpoint.h"

#include "platform/kernel/Processes.h"
#include "platform/kernel/UserPaths.h"
#include "platform/user/Messages.h"
#include "platform/user/UserErrors.h"
#include "platform/user/internal/LocalWindows.h"
#include "platform/user/internal/MessageFrame.h"
#include "platform/user/internal/PeerCheck.h"
#include "platform/user/internal/PendingReply.h"
#include "platform/user/internal/ProcessIdentity.h"
#include "platform/user/internal/ThreadQueue.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lumora::user {

namespace {

constexpr size_t UNSENT_LIMIT = 1 << 20;
// Frames travel as the raw bytes of the struct, without a length field, so both ends must agree on
// its size and layout.
constexpr size_t FRAME_SIZE = sizeof(MessageFrame);

// One socket with its buffers, shared by the maps and the threads using it at the moment. Letting
// go of the last pointer does not close the socket: drop() does that, and leaves fd at -1 so that
// late users notice.
struct Connection {
    int fd = -1;
    pid_t peer = 0;
    bool outgoing = false; // opened by us: carries our posts and sends, and their replies
    // Goes from false to true and is never reset. Whichever thread finds the fault sets it; the
    // receiver then drops the connection.
    std::atomic<bool> broken { false };
    std::mutex writeLock; // guards fd and unsent against the receiver closing or flushing
    std::string unsent;
    // Taken by whoever reads (the receiver or a waiting thread), and by drop() to close.
    std::mutex readLock;
    // Bytes read but not yet routed; between reads of a healthy connection, less than one frame.
    std::string received;
    // Waiting threads watching it now. The receiver leaves such a connection to them (it
    // would often win the read and cost the hand-off we avoid) and notes that in
    // receiverSkipped, so that the last of them to stop wakes it to watch again.
    std::atomic<int> servers { 0 };
    std::atomic<bool> receiverSkipped { false };
};

// Written means taken by the socket or queued in unsent, not that the owner has read it. After
// Full, nothing of the frame was kept.
enum class WriteOutcome { Written, Full, Broken };

// Why a connection to an endpoint could not be had, as the message functions report it.
DWORD connectError(int error)
{
    if (error == EAGAIN)
        return ERROR_BUSY; // the owner's backlog is full: it is alive but not accepting
    if (error == EACCES || error == EPERM)
        return ERROR_ACCESS_DENIED;
    return ERROR_INVALID_WINDOW_HANDLE; // nobody listens: the owner has ended
}

char exitSocketPath[sizeof(sockaddr_un::sun_path)];

void unlinkSocketAtExit()
{
    unlink(exitSocketPath);
}

Result<sockaddr_un> socketAddress(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The terminating zero must fit too: with the 108 bytes that Linux gives sun_path, the longest
    // path has 107 characters.
    if (path.size() >= sizeof address.sun_path)
        return Error { ENAMETOOLONG, "socket path too long: " + path };
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

} // namespace

struct MessageEndpoint::Impl {
    // One send that awaits its reply. The connection is kept with it so that route() accepts the
    // reply only from there and drop() finds the sends it must fail.
    struct Waiting {
        std::shared_ptr<PendingReply> reply;
        std::shared_ptr<Connection> connection;
    };

    int listener = -1;
    int wake = -1;
    std::mutex lock; // guards the maps and nextId
    std::vector<std::shared_ptr<Connection>> connections;
    std::map<pid_t, std::shared_ptr<Connection>> outgoing;
    std::map<std::uint64_t, Waiting> pending;
    // Starts at 1 because 0 stands for failure in send() and for no reply in serveWhileWaiting().
    std::uint64_t nextId = 1;

    // Wakes that come before the receiver reads add up and are taken as one: three writes leave a
    // count of 3, which a single read resets. A write refused because the counter is full loses
    // nothing, as the eventfd is readable then anyway.
    void wakeReceiver()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = write(wake, &one, sizeof one);
    }

    WriteOutcome writeFrame(Connection& connection, const MessageFrame& frame);
    void flush(Connection& connection);
    Result<std::shared_ptr<Connection>> connectionTo(pid_t process, DWORD& error);
    void receiverLoop();
    void acceptPeers();
    void readFrom(const std::shared_ptr<Connection>& connection);
    bool route(const std::shared_ptr<Connection>& connection, const MessageFrame& frame);
    void routeSend(const std::shared_ptr<Connection>& connection, const MessageFrame& frame);
    void reply(const std::shared_ptr<Connection>& connection, std::uint64_t id, LRESULT result,
        DWORD error);
    void drop(const std::shared_ptr<Connection>& connection);
};

// Never waits for the peer: what the socket does not take at once goes to unsent for the receiver
// to flush. The write lock keeps the frames of several threads from mixing.
WriteOutcome MessageEndpoint::Impl::writeFrame(Connection& connection, const MessageFrame& frame)
{
    std::lock_guard<std::mutex> guard(connection.writeLock);
    if (connection.fd < 0 || connection.broken)
        return WriteOutcome::Broken;
    const char* bytes = reinterpret_cast<const char*>(&frame);
    if (!connection.unsent.empty()) {
        // Keep frame order: behind what waits already.
        if (connection.unsent.size() + FRAME_SIZE > UNSENT_LIMIT)
            return WriteOutcome::Full;
        connection.unsent.append(bytes, FRAME_SIZE);
        wakeReceiver();
        return WriteOutcome::Written;
    }
    ssize_t written;
    do {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error; without it SIGPIPE could end the
        // process.
        written = ::send(connection.fd, bytes, FRAME_SIZE, MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (written < 0 && errno == EINTR);
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        connection.broken = true;
        wakeReceiver();
        return WriteOutcome::Broken;
    }
    // A full socket counts as 0 bytes taken. If it took the first 10, the rest from byte 10 on is
    // queued, and later frames line up behind it.
    const size_t done = written < 0 ? 0 : static_cast<size_t>(written);
    if (done < FRAME_SIZE) {
        connection.unsent.append(bytes + done, FRAME_SIZE - done);
        // The receiver asks poll for POLLOUT only where it saw unsent bytes, so it must look
        // again.
        wakeReceiver();
    }
    return WriteOutcome::Written;
}

void MessageEndpoint::Impl::flush(Connection& connection)
{
    std::lock_guard<std::mutex> guard(connection.writeLock);
    while (connection.fd >= 0 && !connection.unsent.empty()) {
        ssize_t written = ::send(connection.fd, connection.unsent.data(), connection.unsent.size(),
            MSG_DONTWAIT | MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                connection.broken = true;
            return;
        }
        connection.unsent.erase(0, static_cast<size_t>(written));
    }
}

// Gives the open connection to a process or makes one, holding the lock throughout so that two
// threads cannot each open one. The value in error counts only when no connection comes back;
// making a new one leaves the preset failure in it.
Result<std::shared_ptr<Connection>> MessageEndpoint::Impl::connectionTo(pid_t process, DWORD& error)
{
    std::lock_guard<std::mutex> guard(lock);
    if (auto found = outgoing.find(process); found != outgoing.end() && !found->second->broken)
        return found->second;
    error = ERROR_INVALID_WINDOW_HANDLE;
    auto path = socketPath(process);
    if (!path)
        return path.error();
    auto address = socketAddress(*path);
    if (!address)
        return address.error();
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Error { errno, "cannot make a socket" };
    if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        const int reason = errno;
        close(fd);
        error = connectError(reason);
        return Error { reason, "cannot reach " + *path };
    }
    // The pid in the path does not show who is listening there, so the peer's credentials are
    // checked against our user and the expected process before a message goes out.
    auto credentials = peerCredentials(fd);
    if (!credentials || !peerAllowed(*credentials, geteuid(), process)) {
        close(fd);
        error = ERROR_ACCESS_DENIED;
        return Error { EPERM, *path + " is not served by the window's owner" };
    }
    auto connection = std::make_shared<Connection>();
    connection->fd = fd;
    connection->peer = process;
    connection->outgoing = true;
    connections.push_back(connection);
    outgoing[process] = connection;
    wakeReceiver();
    return connection;
}

// Each round builds the poll set anew, sleeps without a time limit, then accepts, flushes, reads
// and drops. A connection or unsent bytes added by another thread during the sleep are noticed
// only because that thread calls wakeReceiver().
void MessageEndpoint::Impl::receiverLoop()
{
    std::vector<pollfd> watchedFds;
    std::vector<std::shared_ptr<Connection>> watched;
    for (;;) {
        // These two entries come first, so watched[i] has its results at index i + 2.
        watchedFds.assign({ { wake, POLLIN, 0 }, { listener, POLLIN, 0 } });
        watched.clear();
        {
            std::lock_guard<std::mutex> guard(lock);
            for (auto& connection : connections) {
                std::lock_guard<std::mutex> writing(connection->writeLock);
                // Set before looking at servers, so that either we see a server that has
                // stopped or it sees our flag (both sequentially consistent).
                connection->receiverSkipped = true;
                const bool served = connection->servers > 0;
                if (!served)
                    connection->receiverSkipped = false;
                short events = served ? 0 : POLLIN;
                if (!connection->unsent.empty())
                    events |= POLLOUT;
                // poll skips an fd of -1. Events of 0 alone would not do: POLLHUP and POLLERR are
                // reported unasked, and the loop would spin while a waiting thread serves the
                // connection.
                watchedFds.push_back({ events ? connection->fd : -1, events, 0 });
                watched.push_back(connection);
            }
        }
        if (poll(watchedFds.data(), watchedFds.size(), -1) < 0)
            continue;
        if (watchedFds[0].revents) {
            std::uint64_t count = 0;
            [[maybe_unused]] ssize_t ignored = read(wake, &count, sizeof count);
        }
        if (watchedFds[1].revents & POLLIN)
            acceptPeers();
        // Goes over the snapshot, since connections may have changed meanwhile; the shared
        // pointers keep its entries alive.
        for (size_t i = 0; i < watched.size(); ++i) {
            const short events = watchedFds[i + 2].revents;
            if (events & POLLOUT)
                flush(*watched[i]);
            // A waiting thread that watches it now reads it itself.
            if ((events & (POLLIN | POLLHUP | POLLERR))
                && (watched[i]->servers == 0 || (events & (POLLHUP | POLLERR))))
                readFrom(watched[i]);
            // Also catches connections that another thread marked, even when poll reported nothing
            // for them.
            if (watched[i]->broken)
                drop(watched[i]);
        }
    }
}

void MessageEndpoint::Impl::acceptPeers()
{
    // One readiness may stand for several peers, so this goes on until the non-blocking listener
    // has none left. ECONNABORTED concerns a single peer that gave up, not the listener.
    for (;;) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        auto credentials = peerCredentials(fd);
        if (!credentials || !peerAllowed(*credentials, geteuid(), std::nullopt)) {
            close(fd);
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        connection->peer = credentials->pid;
        std::lock_guard<std::mutex> guard(lock);
        connections.push_back(connection);
    }
}

// Reads what the socket holds and routes the whole frames in it, on the receiver or on a waiting
// thread. readLock is held during routing too, so the frames of a connection are handled in the
// order they came. An ended connection is only marked here; dropping it is the receiver's work.
void MessageEndpoint::Impl::readFrom(const std::shared_ptr<Connection>& connection)
{
    std::lock_guard<std::mutex> reading(connection->readLock);
    if (connection->fd < 0)
        return;
    char buffer[64 * 1024];
    bool ended = false;
    for (;;) {
        ssize_t got = recv(connection->fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (got <= 0) {
            ended = true;
            break;
        }
        connection->received.append(buffer, static_cast<size_t>(got));
        // A short read has emptied the socket; more comes with the next readiness.
        if (static_cast<size_t>(got) < sizeof buffer)
            break;
    }
    // What a peer wrote just before it ended still counts: route it first.
    std::string& received = connection->received;
    size_t used = 0;
    // Frames can arrive in pieces: with two frames and 5 bytes the loop runs twice and the 5 bytes
    // stay for the next read.
    while (received.size() - used >= FRAME_SIZE) {
        MessageFrame frame;
        std::memcpy(&frame, received.data() + used, FRAME_SIZE);
        used += FRAME_SIZE;
        if (!route(connection, frame)) {
            ended = true;
            break;
        }
    }
    received.erase(0, used);
    if (ended)
        connection->broken = true;
}

// False for a frame that has no business on this connection: the peer is not one of ours.
bool MessageEndpoint::Impl::route(
    const std::shared_ptr<Connection>& connection, const MessageFrame& frame)
{
    if (frame.magic != FRAME_MAGIC)
        return false;
    switch (frame.kind) {
    // A post to a window that is gone is dropped silently and the connection stays good, as its
    // sender waits for no answer.
    case FrameKind::Post: {
        if (connection->outgoing)
            return false;
        auto window = LocalWindows::instance().find(frame.hwnd);
        if (window && window->owner) {
            window->owner->post(MSG { frame.hwnd, frame.message, frame.wParam,
                static_cast<LPARAM>(frame.lParam), GetTickCount(), {} });
        }
        return true;
    }
    case FrameKind::Send:
        if (connection->outgoing)
            return false;
        routeSend(connection, frame);
        return true;
    case FrameKind::Reply: {
        if (!connection->outgoing)
            return false;
        Waiting waiting;
        {
            std::lock_guard<std::mutex> guard(lock);
            auto found = pending.find(frame.id);
            if (found == pending.end() || found->second.connection != connection)
                return true; // its sender has given up
            waiting = std::move(found->second);
            pending.erase(found);
        }
        // Completed after the lock is released, so the waiter's next steps cannot meet it still
        // held here.
        waiting.reply->complete(static_cast<LRESULT>(frame.result), frame.error);
        return true;
    }
    }
    return false;
}

// Hands a send to the queue of the window's thread. A refusal is answered at once, so the sender
// need not sit out its time-out; otherwise the answer goes back through message->reply.
void MessageEndpoint::Impl::routeSend(
    const std::shared_ptr<Connection>& connection, const MessageFrame& frame)
{
    auto window = LocalWindows::instance().find(frame.hwnd);
    if (!window || !window->owner) {
        reply(connection, frame.id, 0, ERROR_INVALID_WINDOW_HANDLE);
        return;
    }
    // Judged on this side, because the owner's queue lives in this process.
    if ((frame.flags & SMTO_ABORTIFHUNG) && window->owner->hung()) {
        reply(connection, frame.id, 0, ERROR_TIMEOUT);
        return;
    }
    auto message = std::make_shared<SentMessage>();
    message->hwnd = frame.hwnd;
    message->message = frame.message;
    message->wParam = frame.wParam;
    message->lParam = static_cast<LPARAM>(frame.lParam);
    // The message may wait in the queue for long; a weak pointer does not keep a dropped
    // connection alive, and a late answer is then discarded.
    std::weak_ptr<Connection> weakConnection = connection;
    const std::uint64_t id = frame.id;
    message->reply = [this, weakConnection, id](LRESULT result, DWORD error) {
        if (auto alive = weakConnection.lock())
            reply(alive, id, result, error);
    };
    if (DWORD refused = window->owner->deliver(message); refused != ERROR_SUCCESS)
        reply(connection, frame.id, 0, refused);
}

void MessageEndpoint::Impl::reply(
    const std::shared_ptr<Connection>& connection, std::uint64_t id, LRESULT result, DWORD error)
{
    MessageFrame frame;
    frame.kind = FrameKind::Reply;
    frame.id = id;
    frame.result = static_cast<std::int64_t>(result);
    frame.error = error;
    // A reply that finds the sender gone or not reading is dropped: it has stopped waiting.
    writeFrame(*connection, frame);
}

// Ends a connection, on the receiver thread. It leaves the maps first, then the socket is closed,
// and last the senders still waiting on it are failed, with no lock held.
void MessageEndpoint::Impl::drop(const std::shared_ptr<Connection>& connection)
{
    std::vector<std::shared_ptr<PendingReply>> orphaned;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Set under the lock under which send() tests it before entering its reply: either send()
        // sees the mark, or the loop below finds the entry.
        connection->broken = true;
        std::erase(connections, connection);
        // The pid alone is not enough: this may be the connection that the peer opened to us, or
        // one that connectionTo() has already replaced.
        if (auto found = outgoing.find(connection->peer);
            found != outgoing.end() && found->second == connection)
            outgoing.erase(found);
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->second.connection == connection) {
                orphaned.push_back(std::move(it->second.reply));
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
    }
    {
        // A waiting thread may be reading it: close only between reads.
        std::lock_guard<std::mutex> reading(connection->readLock);
        std::lock_guard<std::mutex> writing(connection->writeLock);
        if (connection->fd >= 0)
            close(connection->fd);
        connection->fd = -1;
        connection->unsent.clear();
    }
    for (auto& reply : orphaned)
        reply->complete(0, ERROR_INVALID_WINDOW_HANDLE);
}

// For pid 4321 the result is the private folder followed by msg-4321.sock, so a sender finds an
// owner from its pid alone. The folder is joined as it is and must end in a slash.
Result<std::string> MessageEndpoint::socketPath(pid_t pid)
{
    auto folder = kernel::privateRuntimeDir();
    if (!folder)
        return folder.error();
    return *folder + "msg-" + std::to_string(pid) + ".sock";
}

namespace {
std::atomic<MessageEndpoint*> startedEndpoint { nullptr };
}

MessageEndpoint* MessageEndpoint::existing()
{
    return startedEndpoint.load(std::memory_order_acquire);
}

// Starts the endpoint on first use and gives the same one from then on. A failed start leaves
// endpoint null, so the next call tries again.
Result<MessageEndpoint*> MessageEndpoint::running()
{
    static std::mutex starting;
    static MessageEndpoint* endpoint = nullptr;
    if (auto* started = existing())
        return started;
    std::lock_guard<std::mutex> guard(starting);
    if (endpoint)
        return endpoint;
    auto path = socketPath(getpid());
    if (!path)
        return path.error();
    auto address = socketAddress(*path);
    if (!address)
        return address.error();
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return Error { errno, "cannot make the message socket" };
    // A socket file of an ended process that had our pid.
    unlink(path->c_str());
    // Nobody can connect before listen(), so the file already has its owner-only mode when the
    // first peer gets in.
    if (bind(listener, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0
        || chmod(path->c_str(), 0600) != 0 || listen(listener, SOMAXCONN) != 0) {
        Error error { errno, "cannot listen on " + *path + ": " + std::strerror(errno) };
        close(listener);
        return error;
    }
    int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        close(listener);
        unlink(path->c_str());
        return Error { errno, "cannot make the endpoint's wake-up" };
    }
    std::memcpy(exitSocketPath, address->sun_path, sizeof exitSocketPath);
    std::atexit(unlinkSocketAtExit);
    // Kept for the life of the process, like its receiver thread.
    auto* impl = new Impl;
    impl->listener = listener;
    impl->wake = wake;
    std::thread([impl] { impl->receiverLoop(); }).detach();
    endpoint = new MessageEndpoint(impl);
    // Published last: the release store pairs with the acquire load in existing(), so a thread
    // that sees the pointer without the lock also sees the finished object.
    startedEndpoint.store(endpoint, std::memory_order_release);
    return endpoint;
}

// Success means that the frame is on its way, not that the window took it; a full queue or an
// ended window on the other side is not reported back.
DWORD MessageEndpoint::post(
    pid_t ownerProcess, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD error = ERROR_SUCCESS;
    auto connection = m_impl->connectionTo(ownerProcess, error);
    if (!connection)
        return error;
    MessageFrame frame;
    frame.kind = FrameKind::Post;
    frame.hwnd = hwnd;
    frame.message = message;
    frame.wParam = wParam;
    frame.lParam = lParam;
    switch (m_impl->writeFrame(**connection, frame)) {
    case WriteOutcome::Written:
        return ERROR_SUCCESS;
    case WriteOutcome::Full:
        return ERROR_NOT_ENOUGH_QUOTA;
    case WriteOutcome::Broken:
        break;
    }
    return ERROR_INVALID_WINDOW_HANDLE;
}

// Returns the id that names the pending reply for forget() and servingSleep(), or 0 with the
// reason in error.
std::uint64_t MessageEndpoint::send(pid_t ownerProcess, HWND hwnd, UINT message, WPARAM wParam,
    LPARAM lParam, UINT flags, std::shared_ptr<PendingReply> reply, DWORD& error)
{
    auto connection = m_impl->connectionTo(ownerProcess, error);
    if (!connection)
        return 0;
    MessageFrame frame;
    frame.kind = FrameKind::Send;
    frame.hwnd = hwnd;
    frame.message = message;
    frame.wParam = wParam;
    frame.lParam = lParam;
    frame.flags = flags & SMTO_ABORTIFHUNG;
    {
        std::lock_guard<std::mutex> guard(m_impl->lock);
        if ((*connection)->broken) {
            error = ERROR_INVALID_WINDOW_HANDLE;
            return 0;
        }
        frame.id = m_impl->nextId++;
        // Entered before the frame is written, because the answer may be routed by another thread
        // before writeFrame() even returns.
        m_impl->pending[frame.id] = Impl::Waiting { std::move(reply), *connection };
    }
    const WriteOutcome outcome = m_impl->writeFrame(**connection, frame);
    if (outcome == WriteOutcome::Written)
        return frame.id;
    forget(frame.id);
    error = outcome == WriteOutcome::Full ? ERROR_NOT_ENOUGH_QUOTA : ERROR_INVALID_WINDOW_HANDLE;
    return 0;
}

// Gives up on a reply. An id that is already gone does no harm, and route() ignores a reply that
// comes later.
void MessageEndpoint::forget(std::uint64_t id)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    m_impl->pending.erase(id);
}

// One sleep of a waiting thread: it polls wakeFd together with the sockets on which its reply or
// incoming sends may arrive, reads what is ready and returns; looping is left to the caller. The
// frames read may concern other threads' windows, and route() passes those to their owners'
// queues.
void MessageEndpoint::serveWhileWaiting(
    int wakeFd, std::uint64_t replyId, bool incoming, int timeoutMs)
{
    std::vector<pollfd> watchedFds { { wakeFd, POLLIN, 0 } };
    std::vector<std::shared_ptr<Connection>> watched;
    {
        std::lock_guard<std::mutex> guard(m_impl->lock);
        if (replyId != 0) {
            if (auto found = m_impl->pending.find(replyId); found != m_impl->pending.end())
                watched.push_back(found->second.connection);
        }
        if (incoming) {
            for (auto& connection : m_impl->connections)
                if (!connection->outgoing)
                    watched.push_back(connection);
        }
        for (auto& connection : watched) {
            // Counted under the lock under which the receiver builds its set. A receiver already
            // asleep still has the socket in its set, so it tests servers again before reading.
            ++connection->servers;
            watchedFds.push_back({ connection->broken ? -1 : connection->fd, POLLIN, 0 });
        }
    }
    const int ready = poll(watchedFds.data(), watchedFds.size(), timeoutMs);
    for (size_t i = 0; ready > 0 && i < watched.size(); ++i) {
        if (!(watchedFds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        m_impl->readFrom(watched[i]);
        // Only the receiver drops connections; tell it at once.
        if (watched[i]->broken)
            m_impl->wakeReceiver();
    }
    bool receiverWaits = false;
    for (auto& connection : watched) {
        // With two threads watching, the first goes from 2 to 1 and wakes nobody; the second
        // reaches 0 and wakes the receiver if it had skipped the connection. Otherwise the socket
        // could stay unread until something else woke the receiver.
        if (--connection->servers == 0 && connection->receiverSkipped.exchange(false))
            receiverWaits = true;
    }
    if (receiverWaits)
        m_impl->wakeReceiver();
}

// Builds the sleep for a waiting thread, or an empty one when there is nothing to serve: no
// endpoint, or neither a reply nor windows of its own. Whether the thread owns windows is settled
// here once, for every sleep made with the result.
OutsideSleep MessageEndpoint::servingSleep(std::uint64_t replyId)
{
    MessageEndpoint* endpoint = existing();
    if (!endpoint)
        return {};
    const bool incoming = LocalWindows::instance().ownsAny(currentThreadId());
    if (replyId == 0 && !incoming)
        return {};
    return [endpoint, replyId, incoming](int wakeFd, int timeoutMs) {
        endpoint->serveWhileWaiting(wakeFd, replyId, incoming, timeoutMs);
    };
}

} // namespace lumora::user
