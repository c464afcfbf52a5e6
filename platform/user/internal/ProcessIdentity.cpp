#include "platform/user/internal/ProcessIdentity.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace lumora::user {

namespace {

// Reads /proc/<pid>/stat. The second field is the program name in parentheses and may
// itself hold spaces and ')', so fields are counted from the last ')'.
std::optional<std::uint64_t> readStartTime(const std::string& statPath)
{
    int fd = open(statPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char text[1024];
    ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0)
        return std::nullopt;
    text[length] = '\0';
    const char* fields = std::strrchr(text, ')');
    if (!fields || fields[1] != ' ')
        return std::nullopt;
    const char* cursor = fields + 2;
    // Field 3 is the state; a zombie ('Z') or a dead task ('X') is not alive.
    if (*cursor == 'Z' || *cursor == 'X')
        return std::nullopt;
    // Field 22 is the start time; we stand on field 3.
    for (int field = 3; field < 22; ++field) {
        cursor = std::strchr(cursor, ' ');
        if (!cursor)
            return std::nullopt;
        ++cursor;
    }
    char* end = nullptr;
    unsigned long long value = std::strtoull(cursor, &end, 10);
    if (end == cursor)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::uint64_t> processStartTime(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    return readStartTime("/proc/" + std::to_string(pid) + "/stat");
}

std::uint64_t ownStartTime()
{
    static const std::uint64_t startTime = readStartTime("/proc/self/stat").value_or(0);
    return startTime;
}

bool processAlive(pid_t pid, std::uint64_t startTime)
{
    if (pid == getpid())
        return startTime == ownStartTime();
    auto actual = processStartTime(pid);
    return actual && *actual == startTime;
}

pid_t currentThreadId()
{
    thread_local const pid_t id = static_cast<pid_t>(syscall(SYS_gettid));
    return id;
}

} // namespace lumora::user
