// A process of another user must not reach our windows. As root the test can be that
// other user: a forked child takes another effective uid (keeping a file-system uid that
// can still open our private folder) and speaks to our endpoint directly.

#include "platform/user/MessageLoop.h"
#include "platform/user/WindowCreation.h"
#include "platform/user/internal/MessageEndpoint.h"
#include "platform/user/internal/MessageFrame.h"
#include "platform/user/tests/TestWindows.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumora::user;
using namespace lumora::user::testing;

namespace {

constexpr uid_t NOBODY = 65534;

// In the forked child: only system calls from here on. Exit code 0 when our endpoint
// hung up without reading (refused), 1 when it kept the connection, 2 on set-up failure.
[[noreturn]] void speakAs(uid_t user, const sockaddr_un& address, const MessageFrame& frame)
{
    if (user != geteuid()) {
        if (syscall(SYS_setresuid, -1, user, -1) != 0 || syscall(SYS_setfsuid, 0) < 0)
            _exit(2);
    }
    int fd = static_cast<int>(syscall(SYS_socket, AF_UNIX, SOCK_STREAM, 0));
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        _exit(2);
    if (send(fd, &frame, sizeof frame, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof frame))
        _exit(errno == EPIPE || errno == ECONNRESET ? 0 : 2); // hung up before we spoke
    // Keep the connection open until the endpoint ends it or the parent kills us.
    shutdown(fd, SHUT_WR);
    char byte;
    _exit(read(fd, &byte, 1) <= 0 ? 0 : 1);
}

struct CredentialRow {
    const char* name;
    bool otherUser;
};

std::ostream& operator<<(std::ostream& out, const CredentialRow& row)
{
    return out << row.name;
}

} // namespace

class PeerCredentials : public ::testing::TestWithParam<CredentialRow> { };

TEST_P(PeerCredentials, onlyProcessesOfTheSameUserReachOurWindows)
{
    if (geteuid() != 0)
        GTEST_SKIP()
            << "being another user needs root; the check itself is tested in PeerCheckTest";
    RecordingWindow handler;
    HWND hwnd = createWindow(&handler, 0, 0);
    ASSERT_NE(hwnd, 0u);
    auto path = MessageEndpoint::socketPath(getpid());
    ASSERT_TRUE(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path->c_str());
    MessageFrame frame;
    frame.kind = FrameKind::Post;
    frame.hwnd = hwnd;
    frame.message = WM_APP + 42;

    const uid_t user = GetParam().otherUser ? NOBODY : geteuid();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        speakAs(user, address, frame);

    MSG message;
    if (GetParam().otherUser) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the endpoint did not refuse another user";
        EXPECT_FALSE(PeekMessage(&message, 0, 0, 0, PM_REMOVE)) << "another user's post arrived";
    } else {
        EXPECT_TRUE(lumora::testing::waitFor(
            [&] { return PeekMessage(&message, 0, 0, 0, PM_REMOVE) != FALSE; }));
        EXPECT_EQ(message.message, WM_APP + 42u);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PeerCredentials,
    ::testing::Values(CredentialRow { "sameUser", false }, CredentialRow { "otherUser", true }),
    [](const auto& info) { return std::string(info.param.name); });
