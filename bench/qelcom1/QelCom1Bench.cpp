// How long an image event takes from ComSaveImageEvent in one process to its WM_IMAGE_EVENT
// handled in another, against a plain Unix-socket round trip between the same two kinds of
// process measured in the same run; and ComAddNewVisitedAddress with a nearly full list.
//
// Each event is timed from the save to the moment the producer hears back from the
// consumer through a pipe, so the event's time holds one extra pipe hop; the baseline is a
// byte sent over a socket and echoed back (two hops).

#include "qelcom1/QelCom1.h"
#include "qelcom1/SharedSegment.h"

#include "platform/user/MessageLoop.h"
#include "platform/user/WindowCreation.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int notifyFd = -1;

LRESULT consumerView(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CAN_PUSH_IMAGE)
        return 1;
    if (message == WM_IMAGE_EVENT) {
        const char byte = 1;
        if (write(notifyFd, &byte, 1) != 1)
            std::exit(3);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Child: a thumbnail view that tells the parent about each event through `fd`.
[[noreturn]] void runConsumer(int fd, int readyFd)
{
    notifyFd = fd;
    const HWND frame = lumora::user::createWindow(DefWindowProc, 0, 0);
    const HWND view = lumora::user::createWindow(consumerView, frame, 0);
    ComRegisterThumbWindow(view);
    const char byte = 1;
    if (write(readyFd, &byte, 1) != 1)
        std::exit(3);
    MSG message;
    while (GetMessage(&message, 0, 0, 0) > 0)
        DispatchMessage(&message);
    std::exit(0);
}

[[noreturn]] void runEcho(int fd)
{
    char byte;
    while (read(fd, &byte, 1) == 1) {
        if (write(fd, &byte, 1) != 1)
            break;
    }
    std::exit(0);
}

struct Figures {
    double medianUs;
    double meanUs;
};

Figures summarise(std::vector<double>& samples)
{
    std::sort(samples.begin(), samples.end());
    double total = 0;
    for (double sample : samples)
        total += sample;
    return { samples[samples.size() / 2], total / static_cast<double>(samples.size()) };
}

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

Figures measureEvents(int rounds)
{
    int notify[2];
    int ready[2];
    if (pipe(notify) != 0 || pipe(ready) != 0)
        std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        // The child gets a segment attachment of its own, as a separate program would.
        qelcom1::detachProcess();
        qelcom1::attachProcess();
        runConsumer(notify[1], ready[1]);
    }
    char byte;
    if (read(ready[0], &byte, 1) != 1)
        std::exit(1);
    std::vector<double> samples;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        ComSaveImageEvent(1, i);
        if (read(notify[0], &byte, 1) != 1)
            std::exit(1);
        samples.push_back(microsecondsSince(start));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return summarise(samples);
}

Figures measureSocketRoundTrip(int rounds)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        close(pair[0]);
        runEcho(pair[1]);
    }
    close(pair[1]);
    std::vector<double> samples;
    char byte = 1;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        if (write(pair[0], &byte, 1) != 1 || read(pair[0], &byte, 1) != 1)
            std::exit(1);
        samples.push_back(microsecondsSince(start));
    }
    close(pair[0]);
    waitpid(child, nullptr, 0);
    return summarise(samples);
}

// Fills the visited list to one short of full, then times a lookup that scans it all
// (an address already listed, the last one) and one that adds the final entry.
void measureVisitedList()
{
    std::string address(260, '\0');
    for (int i = 0; i < 8064; ++i) {
        const std::string text = "http://example.com/page/" + std::to_string(i);
        std::memcpy(address.data(), text.c_str(), text.size() + 1);
        ComAddNewVisitedAddress(address.data(), static_cast<int>(text.size()));
    }
    const std::string last = "http://example.com/page/8063";
    std::memcpy(address.data(), last.c_str(), last.size() + 1);
    std::vector<double> samples;
    for (int i = 0; i < 200; ++i) {
        const auto start = Clock::now();
        if (ComAddNewVisitedAddress(address.data(), static_cast<int>(last.size())) != 2)
            std::exit(1);
        samples.push_back(microsecondsSince(start));
    }
    const Figures repeated = summarise(samples);
    const std::string fresh = "http://example.com/new";
    std::memcpy(address.data(), fresh.c_str(), fresh.size() + 1);
    const auto start = Clock::now();
    const int added = ComAddNewVisitedAddress(address.data(), static_cast<int>(fresh.size()));
    const double addUs = microsecondsSince(start);
    std::printf("visited list, 8064 entries: known address %.1f us (median), new address %.1f us (%s)\n",
                repeated.medianUs, addUs, added == 1 ? "added" : "not added");
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
    const Figures socket = measureSocketRoundTrip(rounds);
    const Figures events = measureEvents(rounds);
    std::printf("unix socket round trip:   median %.1f us, mean %.1f us\n", socket.medianUs, socket.meanUs);
    std::printf("save to handled event:    median %.1f us, mean %.1f us\n", events.medianUs, events.meanUs);
    std::printf("ratio (median):           %.2f (goal: at most 3)\n", events.medianUs / socket.medianUs);
    measureVisitedList();
    return 0;
}
