// The other process in the kernel's cross-process tests. Each command does one thing
// with a kernel object, reports on standard output, and then waits for a trigger file or
// for the test to kill it. It ends itself when the test goes away or after a minute.
//
//   hold-mutex NAME [RELEASE_FILE]       take the mutex; release it once RELEASE_FILE exists
//   hold-mapping NAME SIZE BYTE [CLOSE_FILE]  create, fill with BYTE; close on CLOSE_FILE
//   touch-mapping NAME OFFSET            open, print the byte at OFFSET, add 1 to it
//   hold-file PATH                       open PATH and hold it as our opens do
//   count NAME ROUNDS GO_FILE FINISH_FILE  add 1 to a shared counter ROUNDS times under
//                                        the mutex NAME, starting when GO_FILE exists
//   print-args OUT ARGS...               write ARGS, one a line, into OUT
//   (no command)                         write the show state into "<argv[0]>.ran"

#include "platform/kernel/FileMappings.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Handles.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Mutexes.h"
#include "platform/kernel/Processes.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr unsigned lifetimeSeconds = 60;

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool exists(const std::string& path)
{
    struct stat info { };
    return stat(path.c_str(), &info) == 0;
}

bool waitForFile(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(lifetimeSeconds);
    while (!exists(path)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

[[noreturn]] void waitToBeKilled()
{
    while (true)
        pause();
}

int holdMutex(int argc, char** argv)
{
    HANDLE mutex = CreateMutex(nullptr, FALSE, argv[2]);
    if (!mutex) {
        say("error " + std::to_string(GetLastError()));
        return 1;
    }
    say("held " + std::to_string(WaitForSingleObject(mutex, INFINITE)));
    if (argc < 4)
        waitToBeKilled();
    if (!waitForFile(argv[3]))
        return 1;
    say(ReleaseMutex(mutex) ? "released" : "release failed");
    CloseHandle(mutex);
    return 0;
}

int holdMapping(int argc, char** argv)
{
    const DWORD size = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));
    HANDLE mapping
        = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, argv[2]);
    if (!mapping) {
        say("error " + std::to_string(GetLastError()));
        return 1;
    }
    say(GetLastError() == ERROR_ALREADY_EXISTS ? "existed" : "created");
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!view)
        return 1;
    std::memset(view, std::atoi(argv[4]), size);
    say("filled");
    if (argc < 6)
        waitToBeKilled();
    if (!waitForFile(argv[5]))
        return 1;
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    say("closed");
    return 0;
}

int touchMapping(char** argv)
{
    HANDLE mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, argv[2]);
    if (!mapping) {
        say("error " + std::to_string(GetLastError()));
        return 1;
    }
    auto* bytes = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!bytes)
        return 1;
    const auto offset = std::strtoul(argv[3], nullptr, 10);
    say("byte " + std::to_string(bytes[offset]));
    ++bytes[offset];
    UnmapViewOfFile(bytes);
    CloseHandle(mapping);
    return 0;
}

int holdFile(char** argv)
{
    const int fd = open(argv[2], O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !lumora::kernel::holdOpenFileLock(fd))
        return 1;
    say("holding");
    waitToBeKilled();
}

// Reads and writes the counter in two steps, so that only the mutex keeps counts from
// being lost.
int count(char** argv)
{
    const int rounds = std::atoi(argv[3]);
    if (!waitForFile(argv[4]))
        return 1;
    HANDLE mutex = CreateMutex(nullptr, FALSE, argv[2]);
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    HANDLE mapping
        = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, argv[2]);
    if (!mutex || !mapping)
        return 1;
    auto* counter
        = static_cast<volatile int*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    for (int i = 0; i < rounds; ++i) {
        if (WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0)
            return 1;
        const int seen = *counter;
        std::this_thread::yield();
        *counter = seen + 1;
        ReleaseMutex(mutex);
    }
    say(existed ? "done existed" : "done created");
    return waitForFile(argv[5]) ? 0 : 1;
}

int printArguments(int argc, char** argv)
{
    std::ofstream out(argv[2]);
    for (int i = 3; i < argc; ++i)
        out << argv[i] << '\n';
    return out ? 0 : 1;
}

int recordStart(char** argv)
{
    const char* showState = std::getenv(showStateVariable);
    const std::string record = std::string(argv[0]) + ".ran";
    std::ofstream out(record);
    out << (showState ? showState : "none");
    return out ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    alarm(lifetimeSeconds);
    if (argc < 2)
        return recordStart(argv);
    const std::string command = argv[1];
    if (command == "hold-mutex" && argc >= 3)
        return holdMutex(argc, argv);
    if (command == "hold-mapping" && argc >= 5)
        return holdMapping(argc, argv);
    if (command == "touch-mapping" && argc >= 4)
        return touchMapping(argv);
    if (command == "hold-file" && argc >= 3)
        return holdFile(argv);
    if (command == "count" && argc >= 6)
        return count(argv);
    if (command == "print-args" && argc >= 3)
        return printArguments(argc, argv);
    std::fprintf(stderr, "%s: unknown command\n", argv[0]);
    return 2;
}
