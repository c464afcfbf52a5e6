/*
 * Keeps each thread's queue as one mutex-guarded state block that other threads fill and the owner
 * empties. Arrivals go through signal(), which raises a change counter and wakes the owner by
 * condition variable or eventfd, and an outside watcher by a second eventfd. Timers put nothing in
 * the queue: their due times are compared with the clock whenever the owner looks. A thread-local
 * holder makes the queue on first use and, at thread end, closes it, refuses what is left and
 * drops it from the process-wide map.
 */
#include "platform/user/internal/ThreadQueue.h"

#include "platform/kernel/Processes.h"
#include "platform/user/UserErrors.h"
#include "platform/user/internal/PendingReply.h"
#include "platform/user/internal/ProcessIdentity.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

namespace lumora::user {

namespace {

constexpr auto HUNG_AFTER = std::chrono::seconds(5);
constexpr UINT_PTR FIRST_THREAD_TIMER_ID = 0x1000;

// Identified by hwnd and id together; hwnd 0 marks a timer of the thread itself. `due` stays in
// the past until the WM_TIMER is removed, so an untaken timer is found again.
struct Timer {
    HWND hwnd = 0;
    UINT_PTR id = 0;
    std::chrono::milliseconds period { 0 };
    Clock::time_point due;
    TIMERPROC procedure = nullptr;
};

// The readiness descriptor of a queue driven from outside: an epoll set of an eventfd
// (something arrived) and a timerfd (a timer falls due), so a watcher needs only one.
struct Notifier {
    int epoll = -1;
    int event = -1;
    int timer = -1;

    ~Notifier()
    {
        for (int fd : { epoll, event, timer })
            if (fd >= 0)
                close(fd);
    }
};

bool passes(const MessageFilter& filter, HWND hwnd, UINT message)
{
    if (filter.hwnd == THREAD_MESSAGES_ONLY && hwnd != 0)
        return false;
    if (filter.hwnd != 0 && filter.hwnd != THREAD_MESSAGES_ONLY && filter.hwnd != hwnd)
        return false;
    if (filter.minimum == 0 && filter.maximum == 0)
        return true;
    return message >= filter.minimum && message <= filter.maximum;
}

// Weak pointers, so the map keeps no queue alive. It is allocated and not freed, because a thread
// may end and erase its entry while static objects are being destroyed. Use it only under
// queuesLock().
std::map<pid_t, std::weak_ptr<ThreadQueue>>& queuesByThread()
{
    static auto* queues = new std::map<pid_t, std::weak_ptr<ThreadQueue>>;
    return *queues;
}

std::mutex& queuesLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::atomic<void (*)(pid_t)> threadEndObserver { nullptr };

} // namespace

// `thread` is set before the queue is shared and read without the lock. The rest is guarded by
// `lock`, except that the owner, which alone makes wakeFd, also reads it to sleep after unlocking.
struct ThreadQueue::Impl {
    pid_t thread = 0;
    std::mutex lock;
    std::condition_variable changed;
    std::uint64_t changes = 0;
    bool closed = false;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::optional<int> quitCode;
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimerId = FIRST_THREAD_TIMER_ID;
    std::optional<Clock::time_point> waitingSince;
    std::unique_ptr<Notifier> notifier;
    // The owner sleeps in poll() on this, not on `changed`, while pollWaiting.
    int wakeFd = -1;
    bool pollWaiting = false;
    bool wakePending = false;

    ~Impl()
    {
        if (wakeFd >= 0)
            close(wakeFd);
    }

    // Due timers are left out of both, as they are found by comparing times. A quit request is
    // work but no message, so it does not start the hung clock.
    bool hasMessages() const { return !posted.empty() || !sent.empty(); }
    bool hasWork() const { return hasMessages() || quitCode.has_value(); }

    // Under the lock: wakes the owner's waits and an outside watcher.
    void signal()
    {
        ++changes;
        // Later arrivals leave a running clock alone; otherwise a steady stream of messages would
        // keep a stuck thread from counting as hung.
        if (!waitingSince && hasMessages())
            waitingSince = Clock::now();
        wakeOwner();
        if (notifier) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t ignored = write(notifier->event, &one, sizeof one);
        }
    }

    // Under the lock.
    void wakeOwner()
    {
        changed.notify_all();
        // The owner itself (routing a frame it read) is awake already.
        if (pollWaiting && !wakePending && currentThreadId() != thread) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t ignored = write(wakeFd, &one, sizeof one);
            wakePending = true;
        }
    }

    // Under the lock, on the owner thread: waits until `ready` holds or `until` passes.
    template <typename Ready>
    void waitUntil(std::unique_lock<std::mutex>& guard, Ready ready,
        std::optional<Clock::time_point> until, const OutsideSleep& sleep)
    {
        // Checked under the lock that signal() and notify() callers must also take, so no wake-up
        // can fall between this check and the start of the wait.
        if (ready())
            return;
        if (!sleep || !haveWakeFd()) {
            // Any change ends the wait, even if `ready` still fails, so that waitForMessage() can
            // work out its time limit again, for example after a new, earlier timer.
            const std::uint64_t seen = changes;
            auto woken = [&] { return changes != seen || ready(); };
            if (until)
                changed.wait_until(guard, *until, woken);
            else
                changed.wait(guard, woken);
            return;
        }
        int timeoutMs = -1;
        if (until) {
            // Rounded up to whole milliseconds: 0.4 ms left becomes 1, where rounding down would
            // give 0 and make the caller spin until the time is reached.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now());
            if (left.count() <= 0)
                return;
            timeoutMs = static_cast<int>(std::min<long long>(left.count(), USER_TIMER_MAXIMUM));
        }
        // Set before unlocking, so an arrival before sleep() has begun still writes to wakeFd. The
        // descriptor stays readable until it is read, and sleep() then returns at once.
        pollWaiting = true;
        guard.unlock();
        sleep(wakeFd, timeoutMs);
        guard.lock();
        pollWaiting = false;
        // One read clears the whole count; without it the next sleep would return at once for an
        // old wake-up.
        if (wakePending) {
            std::uint64_t count = 0;
            [[maybe_unused]] ssize_t ignored = read(wakeFd, &count, sizeof count);
            wakePending = false;
        }
    }

    bool haveWakeFd()
    {
        if (wakeFd < 0)
            wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        return wakeFd >= 0;
    }

    // Under the lock, on the owner thread: it has looked at its queue.
    void attended() { waitingSince = hasMessages() ? std::optional(Clock::now()) : std::nullopt; }

    // Of the due timers that pass the filter, takes the one overdue longest, so a short period
    // cannot crowd out the others.
    std::vector<Timer>::iterator dueTimer(const MessageFilter& filter, Clock::time_point now)
    {
        auto best = timers.end();
        for (auto it = timers.begin(); it != timers.end(); ++it) {
            if (it->due <= now && passes(filter, it->hwnd, WM_TIMER)
                && (best == timers.end() || it->due < best->due))
                best = it;
        }
        return best;
    }

    std::optional<Clock::time_point> nextTimerDue() const
    {
        std::optional<Clock::time_point> next;
        for (const Timer& timer : timers)
            if (!next || timer.due < *next)
                next = timer.due;
        return next;
    }

    bool messageWaiting(const MessageFilter& filter)
    {
        if (quitCode)
            return true;
        for (const MSG& message : posted)
            if (passes(filter, message.hwnd, message.message))
                return true;
        return dueTimer(filter, Clock::now()) != timers.end();
    }

    // Needs a notifier and the lock. The time is absolute, so one already past fires at once. On
    // Linux the steady clock and CLOCK_MONOTONIC share a time base: 12.5 s gives tv_sec 12 and
    // tv_nsec 500000000. Without timers the value stays zero and disarms the descriptor.
    void armTimerFd()
    {
        itimerspec wakeUp {};
        if (auto next = nextTimerDue()) {
            auto since
                = std::chrono::duration_cast<std::chrono::nanoseconds>(next->time_since_epoch());
            // An all-zero value would disarm; a due timer still needs to wake the watcher.
            if (since.count() <= 0)
                since = std::chrono::nanoseconds(1);
            wakeUp.it_value.tv_sec = static_cast<time_t>(since.count() / 1000000000);
            wakeUp.it_value.tv_nsec = static_cast<long>(since.count() % 1000000000);
        }
        timerfd_settime(notifier->timer, TFD_TIMER_ABSTIME, &wakeUp, nullptr);
    }
};

struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;

    ~QueueHolder()
    {
        if (!queue)
            return;
        // Runs without the lock and while the queue still works, since the observer may call back
        // into it, for instance through forgetWindow().
        if (auto observer = threadEndObserver.load())
            observer(queue->threadId());
        std::deque<std::shared_ptr<SentMessage>> refused;
        {
            std::lock_guard<std::mutex> guard(queue->m_impl->lock);
            // Set in the same locked step that empties the queue, so post() and deliver() cannot
            // add a message that nobody would take or answer.
            queue->m_impl->closed = true;
            refused.swap(queue->m_impl->sent);
            queue->m_impl->posted.clear();
            queue->m_impl->timers.clear();
        }
        // Answered without the lock: a reply may lead to PendingReply::complete() and notify(),
        // which takes a queue's lock itself.
        for (auto& message : refused)
            message->reply(0, ERROR_INVALID_WINDOW_HANDLE);
        std::lock_guard<std::mutex> guard(queuesLock());
        queuesByThread().erase(queue->threadId());
    }
};

namespace {
thread_local QueueHolder currentQueue;
}

ThreadQueue::ThreadQueue()
    : m_impl(std::make_unique<Impl>())
{
    m_impl->thread = currentThreadId();
}

ThreadQueue::~ThreadQueue() = default;

std::shared_ptr<ThreadQueue> ThreadQueue::current()
{
    if (!currentQueue.queue) {
        currentQueue.queue = std::shared_ptr<ThreadQueue>(new ThreadQueue);
        std::lock_guard<std::mutex> guard(queuesLock());
        queuesByThread()[currentQueue.queue->threadId()] = currentQueue.queue;
    }
    return currentQueue.queue;
}

std::shared_ptr<ThreadQueue> ThreadQueue::ofThread(pid_t threadId)
{
    std::lock_guard<std::mutex> guard(queuesLock());
    auto found = queuesByThread().find(threadId);
    return found == queuesByThread().end() ? nullptr : found->second.lock();
}

void ThreadQueue::setThreadEndObserver(void (*observer)(pid_t))
{
    threadEndObserver.store(observer);
}

pid_t ThreadQueue::threadId() const
{
    return m_impl->thread;
}

DWORD ThreadQueue::post(const MSG& message)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    if (m_impl->closed)
        return ERROR_INVALID_THREAD_ID;
    if (m_impl->posted.size() >= POSTED_MESSAGE_LIMIT)
        return ERROR_NOT_ENOUGH_QUOTA;
    m_impl->posted.push_back(message);
    m_impl->signal();
    return ERROR_SUCCESS;
}

// On failure the message is not queued and its reply is not called, so the returned error is the
// only answer.
DWORD ThreadQueue::deliver(std::shared_ptr<SentMessage> message)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    if (m_impl->closed)
        return ERROR_INVALID_WINDOW_HANDLE;
    m_impl->sent.push_back(std::move(message));
    m_impl->signal();
    return ERROR_SUCCESS;
}

void ThreadQueue::notify()
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    // Does not use signal(): an answer is not queued work, so it neither starts the hung clock nor
    // makes the notifier readable.
    ++m_impl->changes;
    m_impl->wakeOwner();
}

bool ThreadQueue::hung()
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    return m_impl->waitingSince && Clock::now() - *m_impl->waitingSince > HUNG_AFTER;
}

std::shared_ptr<SentMessage> ThreadQueue::takeSent()
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    std::shared_ptr<SentMessage> message;
    if (!m_impl->sent.empty()) {
        message = std::move(m_impl->sent.front());
        m_impl->sent.pop_front();
    }
    m_impl->attended();
    return message;
}

std::optional<MSG> ThreadQueue::take(const MessageFilter& filter, bool remove)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    Impl& impl = *m_impl;
    std::optional<MSG> taken;
    // A posted message that fails the filter stays in place and does not hold back the quit
    // request or a timer.
    auto posted = std::find_if(impl.posted.begin(), impl.posted.end(),
        [&](const MSG& message) { return passes(filter, message.hwnd, message.message); });
    const auto now = Clock::now();
    if (posted != impl.posted.end()) {
        taken = *posted;
        if (remove)
            impl.posted.erase(posted);
    } else if (impl.quitCode) {
        taken = MSG { 0, WM_QUIT, static_cast<WPARAM>(*impl.quitCode), 0, GetTickCount(), {} };
        if (remove)
            impl.quitCode.reset();
    } else if (auto timer = impl.dueTimer(filter, now); timer != impl.timers.end()) {
        taken = MSG { timer->hwnd, WM_TIMER, timer->id,
            static_cast<LPARAM>(reinterpret_cast<std::intptr_t>(timer->procedure)), GetTickCount(),
            {} };
        // Counts from now, so missed periods are not made up: with a period of 100 ms, due at 1000
        // and taken at 1350, the timer is next due at 1450. The timerfd keeps its old setting
        // until refreshNotifier() arms it again.
        if (remove)
            timer->due = now + timer->period;
    }
    impl.attended();
    return taken;
}

bool ThreadQueue::hasSent()
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    return !m_impl->sent.empty();
}

bool ThreadQueue::hasMessage(const MessageFilter& filter)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    return m_impl->messageWaiting(filter);
}

size_t ThreadQueue::waitingCount()
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    const auto now = Clock::now();
    const auto due = std::count_if(m_impl->timers.begin(), m_impl->timers.end(),
        [now](const Timer& timer) { return timer.due <= now; });
    return m_impl->posted.size() + (m_impl->quitCode ? 1 : 0) + static_cast<size_t>(due);
}

TIMERPROC ThreadQueue::timerProcedure(HWND hwnd, UINT_PTR id)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    for (const Timer& timer : m_impl->timers)
        if (timer.hwnd == hwnd && timer.id == id)
            return timer.procedure;
    return nullptr;
}

void ThreadQueue::postQuit(int exitCode)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    // One slot, not a list: postQuit(3) and then postQuit(5) before a take give a single WM_QUIT
    // with 5.
    m_impl->quitCode = exitCode;
    m_impl->signal();
}

// `hwnd` must name a window: 0 would match the thread's own messages and timers.
void ThreadQueue::forgetWindow(HWND hwnd)
{
    std::vector<std::shared_ptr<SentMessage>> refused;
    {
        std::lock_guard<std::mutex> guard(m_impl->lock);
        Impl& impl = *m_impl;
        std::erase_if(impl.posted, [hwnd](const MSG& message) { return message.hwnd == hwnd; });
        std::erase_if(impl.timers, [hwnd](const Timer& timer) { return timer.hwnd == hwnd; });
        for (auto it = impl.sent.begin(); it != impl.sent.end();) {
            if ((*it)->hwnd == hwnd) {
                refused.push_back(std::move(*it));
                it = impl.sent.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Their senders learn now, not whenever this thread looks at its queue again.
    for (auto& message : refused)
        message->reply(0, ERROR_INVALID_WINDOW_HANDLE);
}

UINT_PTR ThreadQueue::setTimer(HWND hwnd, UINT_PTR id, UINT periodMs, TIMERPROC procedure)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    Impl& impl = *m_impl;
    auto existing = std::find_if(impl.timers.begin(), impl.timers.end(),
        [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; });
    if (hwnd == 0 && existing == impl.timers.end()) {
        // A thread timer gets an id of its own unless it replaces one the caller holds.
        do {
            // The first setTimer(0, 7, ...) on a thread returns 0x1000, not 7; passing 0x1000
            // while that timer runs replaces it and keeps the id.
            id = impl.nextThreadTimerId++;
        } while (std::any_of(impl.timers.begin(), impl.timers.end(),
            [&](const Timer& timer) { return timer.hwnd == 0 && timer.id == id; }));
    }
    const UINT period = std::clamp(periodMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    Timer timer { hwnd, id, std::chrono::milliseconds(period),
        Clock::now() + std::chrono::milliseconds(period), procedure };
    if (existing != impl.timers.end())
        *existing = timer;
    else
        impl.timers.push_back(timer);
    impl.signal();
    if (impl.notifier)
        impl.armTimerFd();
    return id;
}

bool ThreadQueue::killTimer(HWND hwnd, UINT_PTR id)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    const auto removed = std::erase_if(
        m_impl->timers, [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; });
    // The owner's waits need no signal: one timed for the removed timer just ends and looks again.
    // Only the timerfd must forget it.
    if (m_impl->notifier)
        m_impl->armTimerFd();
    return removed > 0;
}

void ThreadQueue::waitForMessage(const MessageFilter& filter,
    std::optional<Clock::time_point> deadline, const OutsideSleep& sleep)
{
    std::unique_lock<std::mutex> guard(m_impl->lock);
    Impl& impl = *m_impl;
    auto ready = [&] { return !impl.sent.empty() || impl.messageWaiting(filter); };
    while (!ready()) {
        if (deadline && Clock::now() >= *deadline)
            return;
        // A timer falling due signals nobody, so the wait has to end by itself at that time. With
        // a timer 200 ms away and the deadline 500 ms away, the first wait lasts at most 200 ms.
        std::optional<Clock::time_point> until = impl.nextTimerDue();
        if (deadline && (!until || *deadline < *until))
            until = deadline;
        impl.waitUntil(guard, ready, until, sleep);
    }
}

// Waits once without looping, so an unrelated arrival or an early return of `sleep` can end it
// with neither condition true; the caller must check the reply again. `reply` needs this queue as
// its waiter, or complete() would not wake it.
void ThreadQueue::waitForReply(const PendingReply& reply, bool acceptSent,
    std::optional<Clock::time_point> deadline, const OutsideSleep& sleep)
{
    std::unique_lock<std::mutex> guard(m_impl->lock);
    auto ready = [&] { return reply.done() || (acceptSent && !m_impl->sent.empty()); };
    m_impl->waitUntil(guard, ready, deadline, sleep);
}

int ThreadQueue::millisecondsToNextTimer()
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    auto next = m_impl->nextTimerDue();
    if (!next)
        return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, USER_TIMER_MAXIMUM));
}

int ThreadQueue::notifierFd()
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    Impl& impl = *m_impl;
    if (impl.notifier)
        return impl.notifier->epoll;
    // Kept local until every step has worked, so a failure closes what was opened and a later call
    // starts afresh.
    auto notifier = std::make_unique<Notifier>();
    notifier->epoll = epoll_create1(EPOLL_CLOEXEC);
    notifier->event = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    notifier->timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (notifier->epoll < 0 || notifier->event < 0 || notifier->timer < 0)
        return -1;
    for (int fd : { notifier->event, notifier->timer }) {
        epoll_event interest {};
        interest.events = EPOLLIN;
        interest.data.fd = fd;
        if (epoll_ctl(notifier->epoll, EPOLL_CTL_ADD, fd, &interest) != 0)
            return -1;
    }
    impl.notifier = std::move(notifier);
    impl.armTimerFd();
    // Work that came before the notifier existed wrote to no descriptor, so it is signalled now.
    // Due timers are covered by the timerfd.
    if (impl.hasWork())
        impl.signal();
    return impl.notifier->epoll;
}

// Call it before taking messages, so that an arrival during the pass makes the descriptor readable
// again. Both reads are non-blocking and simply fail when nothing is there.
void ThreadQueue::drainNotifier()
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    if (!m_impl->notifier)
        return;
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t ignored = read(m_impl->notifier->event, &count, sizeof count);
    ignored = read(m_impl->notifier->timer, &count, sizeof count);
}

void ThreadQueue::refreshNotifier(bool signalWork)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    Impl& impl = *m_impl;
    if (!impl.notifier)
        return;
    impl.armTimerFd();
    if (signalWork && impl.hasWork()) {
        // Written directly, not through signal(): nothing new has come, so the owner's waits and
        // the hung clock are left alone.
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = write(impl.notifier->event, &one, sizeof one);
    }
}

} // namespace lumora::user
