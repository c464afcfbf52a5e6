#pragma once

// Windows and threads for the in-process tests: a window handler that records what it
// received (and on which thread) and answers through a function the test gives, and a
// thread that owns such a window and runs a message loop until it is told to quit.

#include "platform/user/WindowHandler.h"

#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace lumora::user::testing {

struct Received {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    pid_t thread = 0;
};

class RecordingWindow : public WindowHandler {
public:
    using Answer = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

    explicit RecordingWindow(Answer answer = {})
        : m_answer(std::move(answer))
    { }

    LRESULT windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void showRequested(HWND hwnd, int command) override;
    void enableRequested(HWND hwnd, bool enabled) override;
    void topmostRequested(HWND hwnd, bool topmost) override;
    void foregroundRequested(HWND hwnd) override;
    void focusRequested(HWND hwnd) override;
    void raiseRequested(HWND hwnd) override;

    // Messages other than WM_CREATE, WM_DESTROY and WM_NCDESTROY, in arrival order.
    std::vector<Received> received();
    std::vector<UINT> messages();
    // The hooks that ran, as "show 9", "enable 0", "topmost 1", "raise", ..., with the
    // thread they ran on.
    std::vector<std::pair<std::string, pid_t>> requests();
    size_t count(UINT message);

    void setAnswer(Answer answer);

private:
    void noteRequest(std::string request);

    std::mutex m_lock;
    Answer m_answer;
    std::vector<Received> m_received;
    std::vector<std::pair<std::string, pid_t>> m_requests;
};

// A thread that creates a window for `handler` and runs GetMessage until it is stopped.
class WindowThread {
public:
    explicit WindowThread(WindowHandler& handler, DWORD style = 0);
    ~WindowThread();
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    HWND window() const { return m_window; }
    pid_t threadId() const { return m_threadId; }
    // Ends the loop (PostThreadMessage WM_QUIT) and joins the thread.
    void stop();

private:
    std::thread m_thread;
    HWND m_window = 0;
    pid_t m_threadId = 0;
};

pid_t thisThread();

// Whether a message sent to a window of the calling thread waits in its queue.
bool sentWaiting();

} // namespace lumora::user::testing
