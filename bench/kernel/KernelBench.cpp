// Costs of the kernel stand-in's named mutexes, each against a baseline measured in the
// same run:
//   - wait and release without contention in one process, against a plain pthread mutex
//     (with the bare robust, shared, recursive pthread mutex in between, to show what
//     the handle layer adds);
//   - a handoff between two processes (ping-pong through three named mutexes), against
//     a pipe ping-pong between the same two processes.
//
//   lumora-kernel-bench [uncontendedTimes] [roundTrips]

#include "platform/kernel/Handles.h"
#include "platform/kernel/Mutexes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double nanosecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

void report(const char* what, double nanoseconds, double baseline)
{
    if (baseline <= 0)
        std::printf("  %-34s %10.1f ns\n", what, nanoseconds);
    else
        std::printf("  %-34s %10.1f ns   ratio %.2f\n", what, nanoseconds, nanoseconds / baseline);
}

double plainMutexCost(long times)
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    const auto start = Clock::now();
    for (long i = 0; i < times; ++i) {
        pthread_mutex_lock(&mutex);
        pthread_mutex_unlock(&mutex);
    }
    return nanosecondsSince(start) / static_cast<double>(times);
}

// The kind of pthread mutex that named mutexes are made of, without our handle layer.
double robustSharedMutexCost(long times)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutex_t mutex;
    pthread_mutex_init(&mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    const auto start = Clock::now();
    for (long i = 0; i < times; ++i) {
        pthread_mutex_lock(&mutex);
        pthread_mutex_unlock(&mutex);
    }
    const double cost = nanosecondsSince(start) / static_cast<double>(times);
    pthread_mutex_destroy(&mutex);
    return cost;
}

double namedMutexCost(long times)
{
    HANDLE mutex = CreateMutex(nullptr, FALSE, "bench-uncontended");
    const auto start = Clock::now();
    for (long i = 0; i < times; ++i) {
        WaitForSingleObject(mutex, INFINITE);
        ReleaseMutex(mutex);
    }
    const double cost = nanosecondsSince(start) / static_cast<double>(times);
    CloseHandle(mutex);
    return cost;
}

bool readByte(int fd)
{
    char byte;
    return read(fd, &byte, 1) == 1;
}

bool writeByte(int fd)
{
    const char byte = 'x';
    return write(fd, &byte, 1) == 1;
}

int waitForChild(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

double pipeRoundTrip(long roundTrips)
{
    int toChild[2];
    int toParent[2];
    if (pipe(toChild) != 0 || pipe(toParent) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        for (long i = 0; i < roundTrips; ++i) {
            if (!readByte(toChild[0]) || !writeByte(toParent[1]))
                _exit(1);
        }
        _exit(0);
    }
    const auto start = Clock::now();
    for (long i = 0; i < roundTrips; ++i) {
        if (!writeByte(toChild[1]) || !readByte(toParent[0]))
            break;
    }
    const double cost = nanosecondsSince(start) / static_cast<double>(roundTrips);
    for (int fd : { toChild[0], toChild[1], toParent[0], toParent[1] })
        close(fd);
    return waitForChild(child) == 0 ? cost : -1;
}

// Three mutexes pass a baton: each side holds two of them, releases the one the other
// side waits for, and waits for the one the other side holds. Side A runs
// release(k % 3), wait((k + 2) % 3); side B first waits for 0, then runs
// release((k + 2) % 3), wait((k + 1) % 3). One step of A is one round trip.
struct Baton {
    HANDLE mutex[3];

    explicit Baton(bool create)
    {
        for (int i = 0; i < 3; ++i) {
            const std::string name = "bench-baton-" + std::to_string(i);
            mutex[i] = create ? CreateMutex(nullptr, FALSE, name.c_str())
                              : OpenMutex(MUTEX_ALL_ACCESS, FALSE, name.c_str());
        }
    }
    ~Baton()
    {
        for (HANDLE handle : mutex) {
            ReleaseMutex(handle);
            CloseHandle(handle);
        }
    }
    void take(long index) { WaitForSingleObject(mutex[index % 3], INFINITE); }
    void give(long index) { ReleaseMutex(mutex[index % 3]); }
};

[[noreturn]] void runSideB(long roundTrips, int readyFd)
{
    {
        Baton baton(false);
        baton.take(2);
        writeByte(readyFd);
        baton.take(0);
        for (long k = 0; k < roundTrips; ++k) {
            baton.give(k + 2);
            if (k + 1 < roundTrips)
                baton.take(k + 1);
        }
    }
    _exit(0);
}

double mutexRoundTrip(long roundTrips)
{
    Baton baton(true);
    baton.take(0);
    baton.take(1);
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0)
        runSideB(roundTrips, ready[1]);
    if (!readByte(ready[0]))
        return -1;
    const auto start = Clock::now();
    for (long k = 0; k < roundTrips; ++k) {
        baton.give(k);
        baton.take(k + 2);
    }
    const double cost = nanosecondsSince(start) / static_cast<double>(roundTrips);
    close(ready[0]);
    close(ready[1]);
    return waitForChild(child) == 0 ? cost : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const long times = argc > 1 ? std::atol(argv[1]) : 2000000;
    const long roundTrips = argc > 2 ? std::atol(argv[2]) : 50000;
    if (times <= 0 || roundTrips <= 0) {
        std::fprintf(stderr, "usage: %s [uncontendedTimes] [roundTrips]\n", argv[0]);
        return 2;
    }

    std::printf("uncontended wait and release, one process (%ld times)\n", times);
    const double plain = plainMutexCost(times);
    report("pthread mutex (baseline)", plain, 0);
    report("robust shared pthread mutex", robustSharedMutexCost(times), plain);
    report("named mutex", namedMutexCost(times), plain);

    std::printf("round trip between two processes (%ld round trips)\n", roundTrips);
    const double pipe = pipeRoundTrip(roundTrips);
    const double mutex = mutexRoundTrip(roundTrips);
    if (pipe < 0 || mutex < 0) {
        std::fprintf(stderr, "%s: a child process failed\n", argv[0]);
        return 1;
    }
    report("pipe ping-pong (baseline)", pipe, 0);
    report("named mutex ping-pong", mutex, pipe);
    return 0;
}
