#include "platform/user/internal/ProcessIdentity.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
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

namespace {

// Liveness is asked for on every message to another process; reading /proc each time
// costs more than the message. A process descriptor (pidfd) of a process whose start time
// was checked once answers later questions with one poll: it turns readable when that
// very process ends, whoever gets its pid afterwards.
class LivenessCache {
public:
    bool alive(pid_t pid, std::uint64_t startTime)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (auto found = m_known.find(pid); found != m_known.end()) {
            if (found->second.startTime == startTime && !ended(found->second.fd))
                return true;
            close(found->second.fd);
            m_known.erase(found);
        }
        const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        auto actual = processStartTime(pid);
        const bool running = actual && *actual == startTime;
        if (fd < 0)
            return running;
        if (!running || m_known.size() >= MAX_KNOWN) {
            close(fd);
            return running;
        }
        m_known[pid] = Known { startTime, fd };
        return true;
    }

private:
    static constexpr size_t MAX_KNOWN = 256;

    struct Known {
        std::uint64_t startTime;
        int fd;
    };

    static bool ended(int fd)
    {
        pollfd watched { fd, POLLIN, 0 };
        return poll(&watched, 1, 0) != 0;
    }

    std::mutex m_lock;
    std::map<pid_t, Known> m_known;
};

} // namespace

bool processAlive(pid_t pid, std::uint64_t startTime)
{
    if (pid == getpid())
        return startTime == ownStartTime();
    // Kept for the life of the process: exit handlers still ask.
    static auto* cache = new LivenessCache;
    return cache->alive(pid, startTime);
}

pid_t currentThreadId()
{
    thread_local const pid_t id = static_cast<pid_t>(syscall(SYS_gettid));
    return id;
}

} // namespace lumora::user
