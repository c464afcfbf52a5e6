/*
 * Supplies a window handler that records what reaches it and a thread that owns one window and
 * pumps its messages. The logs and the answer function share one lock, since the owner thread
 * writes while a test thread reads, and readers get copies. WindowThread hands its handle and
 * thread id back before its constructor returns, and ends by posting WM_QUIT and joining.
 */
#include "platform/user/tests/TestWindows.h"

#include "platform/user/MessageLoop.h"
#include "platform/user/Messaging.h"
#include "platform/user/WindowCreation.h"
#include "platform/user/internal/ThreadQueue.h"

#include <future>
#include <unistd.h>

namespace lumora::user::testing {

pid_t thisThread()
{
    return gettid();
}

// Looks at the calling thread's queue, so it is of use only on the thread that owns the window.
bool sentWaiting()
{
    return ThreadQueue::current()->hasSent();
}

LRESULT RecordingWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Answer answer;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Creation and destruction messages stay out of the log but still go to the answer
        // function.
        if (message != WM_CREATE && message != WM_DESTROY && message != WM_NCDESTROY)
            m_received.push_back({ message, wParam, lParam, thisThread() });
        // The answer is copied under the lock and called after its release. It may send messages
        // that come back to this window or block for long, and holding the mutex would then
        // deadlock or stall readers.
        answer = m_answer;
    }
    return answer ? answer(hwnd, message, wParam, lParam) : 0;
}

void RecordingWindow::noteRequest(std::string request)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.emplace_back(std::move(request), thisThread());
}

void RecordingWindow::showRequested(HWND, int command)
{
    noteRequest("show " + std::to_string(command));
}

void RecordingWindow::enableRequested(HWND, bool enabled)
{
    noteRequest(enabled ? "enable 1" : "enable 0");
}

void RecordingWindow::topmostRequested(HWND, bool topmost)
{
    noteRequest(topmost ? "topmost 1" : "topmost 0");
}

void RecordingWindow::foregroundRequested(HWND)
{
    noteRequest("foreground");
}

void RecordingWindow::focusRequested(HWND)
{
    noteRequest("focus");
}

void RecordingWindow::raiseRequested(HWND)
{
    noteRequest("raise");
}

std::vector<Received> RecordingWindow::received()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received;
}

std::vector<UINT> RecordingWindow::messages()
{
    std::vector<UINT> numbers;
    // No lock is taken here, because received() takes it and the mutex is not recursive.
    for (const Received& one : received())
        numbers.push_back(one.message);
    return numbers;
}

std::vector<std::pair<std::string, pid_t>> RecordingWindow::requests()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

size_t RecordingWindow::count(UINT message)
{
    size_t found = 0;
    for (const Received& one : received())
        found += one.message == message ? 1 : 0;
    return found;
}

void RecordingWindow::setAnswer(Answer answer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_answer = std::move(answer);
}

WindowThread::WindowThread(WindowHandler& handler, DWORD style)
{
    std::promise<std::pair<HWND, pid_t>> started;
    auto ready = started.get_future();
    m_thread = std::thread([&handler, style, &started] {
        // The window is created on the new thread, which makes that thread its owner.
        HWND hwnd = createWindow(&handler, 0, style);
        started.set_value({ hwnd, thisThread() });
        MSG message;
        // Ends on WM_QUIT, for which GetMessage returns 0, and on an error, which is negative.
        while (GetMessage(&message, 0, 0, 0) > 0)
            DispatchMessage(&message);
        DestroyWindow(hwnd);
    });
    auto [hwnd, thread] = ready.get();
    m_window = hwnd;
    m_threadId = thread;
}

WindowThread::~WindowThread()
{
    stop();
}

void WindowThread::stop()
{
    // Lets the destructor run after an explicit stop().
    if (!m_thread.joinable())
        return;
    PostThreadMessage(static_cast<DWORD>(m_threadId), WM_QUIT, 0, 0);
    m_thread.join();
}

} // namespace lumora::user::testing
