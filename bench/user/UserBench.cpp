// Round trips between two processes: SendMessage, and PostMessage answered by a post
// back, against a plain Unix stream socket echoing frames of the same size, all measured
// in the same run between the same two kinds of process.
//
//   lumora-user-bench [round trips]          runs the three and prints the ratios
//   lumora-user-bench --echo-socket PATH     (child) echoes 56-byte frames on PATH
//   lumora-user-bench --window               (child) a window that answers and posts back

#include "platform/user/MessageLoop.h"
#include "platform/user/Messaging.h"
#include "platform/user/WindowCreation.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed unchanged to posix_spawn, so a child runs with the parent's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// Both ends must agree on this size: a stream has no message boundaries, so counting bytes is the
// only way to find where a frame ends.
constexpr size_t FRAME = 56;
constexpr UINT PING = WM_APP + 1; // wParam: the window to post the answer to
constexpr UINT PONG = WM_APP + 2;

// A pid of -1 means there is no process to stop, and a null output means there is no pipe to
// close; end() accepts either.
struct Child {
    pid_t pid = -1;
    FILE* output = nullptr;
};

// Runs this same executable again with its standard output on a pipe the parent reads. If the
// spawn fails, pid is -1 but output may still be open, and reading it gives end of file at once.
Child spawnSelf(const std::vector<std::string>& args)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    // This entry becomes argv[0], so the first of `args` lands in argv[1], where main looks for
    // the mode.
    std::vector<std::string> all { "/proc/self/exe" };
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `all`, which must not change again before the spawn.
    for (auto& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    Child child;
    if (posix_spawn(&child.pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While the parent kept its own write end open, reading from a dead child would wait forever
    // instead of reaching end of file.
    close(pipeFds[1]);
    child.output = fdopen(pipeFds[0], "r");
    return child;
}

// The window child waits for messages without end, so a signal stops it; waitpid then collects it,
// leaving no zombie behind.
void end(Child& child)
{
    if (child.pid > 0) {
        kill(child.pid, SIGTERM);
        waitpid(child.pid, nullptr, 0);
    }
    if (child.output)
        fclose(child.output);
}

sockaddr_un addressOf(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    return address;
}

// A stream may deliver a frame in pieces: 40 bytes and then 16 take two turns of the loop. A
// closed peer (0) and an error (-1) both give false.
bool readAll(int fd, char* bytes, size_t size)
{
    while (size > 0) {
        ssize_t got = read(fd, bytes, size);
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// Leaves its loop with exit code 0 once the parent closes its end, because readAll then returns
// false.
int echoSocket(const char* path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = addressOf(path);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 1;
    char frame[FRAME];
    while (readAll(fd, frame, FRAME))
        if (write(fd, frame, FRAME) != static_cast<ssize_t>(FRAME))
            return 1;
    return 0;
}

// WM_USER is answered through the return value, lParam + 1, so a sender passing 7 must get 8. PING
// is answered by a separate PONG, posted to the window named in wParam.
LRESULT benchWindow(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == PING)
        PostMessage(static_cast<HWND>(wParam), PONG, 0, lParam);
    return message == WM_USER ? lParam + 1 : 0;
}

int windowChild()
{
    HWND hwnd = lumora::user::createWindow(&benchWindow, 0, 0);
    std::printf("%u\n", hwnd);
    // Standard output is a pipe here and therefore fully buffered. Without the flush the parent
    // would wait for the handle while this process waits for messages.
    std::fflush(stdout);
    MSG message;
    while (GetMessage(&message, 0, 0, 0) > 0)
        DispatchMessage(&message);
    return 0;
}

// The mean over the whole run: 100 ms for 20000 rounds gives 5 us.
double microsecondsPer(Clock::time_point start, int count)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
}

double socketRoundTrip(int rounds)
{
    std::string path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/bench-echo.sock";
    // bind fails when the path already exists, so a socket file left by an earlier run has to go
    // first.
    unlink(path.c_str());
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = addressOf(path);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(listener, 1) != 0)
        return -1;
    // Spawned only after listen, so the child's connect finds a listening socket and can complete
    // before accept is called.
    Child child = spawnSelf({ "--echo-socket", path });
    int fd = accept(listener, nullptr, nullptr);
    char frame[FRAME] = {};
    // The clock starts after the connection is made, which keeps process start out of the result.
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        if (write(fd, frame, FRAME) != static_cast<ssize_t>(FRAME) || !readAll(fd, frame, FRAME))
            return -1;
    }
    const double result = microsecondsPer(start, rounds);
    close(fd);
    close(listener);
    end(child);
    return result;
}

// Blocks until the child has printed its window handle, which also shows that the window exists.
// Gives 0 if no handle arrives.
HWND startWindowChild(Child& child)
{
    child = spawnSelf({ "--window" });
    unsigned hwnd = 0;
    if (!child.output || std::fscanf(child.output, "%u", &hwnd) != 1)
        return 0;
    return hwnd;
}

double sendRoundTrip(int rounds)
{
    Child child;
    HWND peer = startWindowChild(child);
    if (!peer)
        return -1;
    // One send outside the measured time, so any cost of the first contact stays out of the mean.
    SendMessage(peer, WM_USER, 0, 0);
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i)
        if (SendMessage(peer, WM_USER, 0, i) != i + 1)
            return -1;
    const double result = microsecondsPer(start, rounds);
    end(child);
    return result;
}

double postRoundTrip(int rounds)
{
    Child child;
    HWND peer = startWindowChild(child);
    HWND mine = lumora::user::createWindow(&DefWindowProc, 0, 0);
    if (!peer || !mine)
        return -1;
    MSG message;
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        PostMessage(peer, PING, mine, i);
        // Other messages are taken off the queue and dropped. Only one PING is under way at a
        // time, so the next PONG ends this round.
        do {
            if (GetMessage(&message, 0, 0, 0) <= 0)
                return -1;
        } while (message.message != PONG);
    }
    const double result = microsecondsPer(start, rounds);
    end(child);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--echo-socket") == 0)
        return echoSocket(argv[2]);
    if (argc > 1 && std::strcmp(argv[1], "--window") == 0)
        return windowChild();
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;
    const double socket = socketRoundTrip(rounds);
    const double send = sendRoundTrip(rounds);
    const double post = postRoundTrip(rounds);
    // A failed measurement is -1. The test also keeps a zero baseline out of the divisions below.
    if (socket <= 0 || send <= 0 || post <= 0) {
        std::fprintf(stderr, "lumora-user-bench: a measurement failed\n");
        return 1;
    }
    std::printf("round trips between two processes, %d each:\n", rounds);
    std::printf("  plain Unix socket, 56-byte frames   %8.2f us\n", socket);
    std::printf(
        "  SendMessage                        %8.2f us   ratio %.2f\n", send, send / socket);
    std::printf(
        "  PostMessage and a post back        %8.2f us   ratio %.2f\n", post, post / socket);
    return 0;
}
