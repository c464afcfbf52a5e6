/*
 * Starts a second process that owns a frame and a view, drives its windows through the public
 * calls, and judges the outcome by return values and by the lines the peer prints. Several tests
 * stop, block or kill the peer, to pin down when a sender gives up and with which error. Three go
 * below the public calls: two write raw frames to an endpoint's socket, and one fills the whole
 * window table. Time limits are set so that an early answer, a timeout and a hang can be told
 * apart.
 */
#include "platform/kernel/LastError.h"
#include "platform/user/MessageLoop.h"
#include "platform/user/Messaging.h"
#include "platform/user/WindowCreation.h"
#include "platform/user/WindowQueries.h"
#include "platform/user/WindowRequests.h"
#include "platform/user/internal/MessageEndpoint.h"
#include "platform/user/internal/MessageFrame.h"
#include "platform/user/tests/PeerProcess.h"
#include "platform/user/tests/TestWindows.h"
#include "platform/user/tests/UserTestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cinttypes>
#include <csignal>
#include <future>
#include <ostream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace lumora::user;
using namespace lumora::user::testing;
using namespace std::chrono_literals;
using lumora::testing::waitFor;
using Clock = std::chrono::steady_clock;

namespace {

std::chrono::milliseconds elapsedSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// Builds the line the peer is expected to print for a message: kind "sent", message 5, wParam 1
// and lParam -1 give "sent 5 1 -1". wParam is printed unsigned and lParam signed, so a value that
// lost its upper bits or its sign on the way gives another line.
std::string valuesLine(const char* kind, UINT message, WPARAM wParam, LPARAM lParam)
{
    char line[128];
    std::snprintf(line, sizeof line, "%s %u %" PRIu64 " %" PRId64, kind, message,
        static_cast<std::uint64_t>(wParam), static_cast<std::int64_t>(lParam));
    return line;
}

struct SendResult {
    LRESULT ok = 0;
    DWORD_PTR result = 0;
    DWORD error = 0;
    std::chrono::milliseconds took { 0 };
};

SendResult sendWithTimeout(
    HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs, UINT flags = SMTO_NORMAL)
{
    SendResult outcome;
    const auto start = Clock::now();
    outcome.ok
        = SendMessageTimeout(hwnd, message, wParam, lParam, flags, timeoutMs, &outcome.result);
    // Read straight after the call, before other work can change the last error; on success it is
    // set to 0, so an older code is not taken for this call's.
    outcome.error = outcome.ok ? 0 : GetLastError();
    outcome.took = elapsedSince(start);
    return outcome;
}

// Connects straight to an endpoint's socket, so that a test can write bytes the library would not
// send. Returns -1 on failure; otherwise the caller must close the descriptor.
int connectTo(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TEST(CrossProcess, anotherProcesssWindowsAreWindowsHere)
{
    PeerProcess peer = PeerProcess::start();
    ASSERT_NE(peer.frame, 0u) << peer.process->output();
    EXPECT_TRUE(IsWindow(peer.frame));
    EXPECT_EQ(GetParent(peer.view), peer.frame);
    EXPECT_TRUE(IsWindowVisible(peer.view));
    DWORD process = 0;
    EXPECT_NE(GetWindowThreadProcessId(peer.frame, &process), 0u);
    EXPECT_EQ(process, static_cast<DWORD>(peer.process->pid()));
}

struct ValueRow {
    const char* name;
    WPARAM wParam;
    LPARAM lParam;
};

std::ostream& operator<<(std::ostream& out, const ValueRow& row)
{
    return out << row.name;
}

class ProcessValues : public ::testing::TestWithParam<ValueRow> { };

TEST_P(ProcessValues, postAndSendCarryValuesIntactToTheOwnerProcess)
{
    const ValueRow& row = GetParam();
    PeerProcess peer = PeerProcess::start();
    ASSERT_NE(peer.frame, 0u) << peer.process->output();
    ASSERT_TRUE(PostMessage(peer.view, WM_APP + 1, row.wParam, row.lParam));
    EXPECT_TRUE(peer.saw(valuesLine("posted", WM_APP + 1, row.wParam, row.lParam)))
        << peer.process->output();
    // The sum is made in unsigned arithmetic, which wraps instead of overflowing: in the "allBits"
    // row, all ones plus the smallest LPARAM gives the largest LPARAM.
    EXPECT_EQ(SendMessage(peer.frame, PEER_ECHO, row.wParam, row.lParam),
        static_cast<LRESULT>(row.wParam + static_cast<WPARAM>(row.lParam)));
    EXPECT_TRUE(peer.saw(valuesLine("sent", PEER_ECHO, row.wParam, row.lParam)));
}

// The negative rows catch a path that narrows values or widens them without their sign:
// SHORT(0x8001) must arrive as -32767, not as 32769. The last row uses the outermost values of
// both types.
INSTANTIATE_TEST_SUITE_P(Rows, ProcessValues,
    ::testing::Values(ValueRow { "small", 5, 7 },
        ValueRow { "signExtended16Bit", static_cast<WPARAM>(static_cast<LPARAM>(SHORT(-3))),
            static_cast<LPARAM>(static_cast<SHORT>(0x8001)) },
        ValueRow { "negative32Bit", static_cast<WPARAM>(static_cast<LPARAM>(-1)), -5 },
        ValueRow { "allBits", ~WPARAM(0), std::numeric_limits<LPARAM>::min() }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CrossProcess, processesSendingToEachOtherDoNotDeadlock)
{
    // Doubles the 21 that travels through the peer to 42. The 43 expected below is one more, so it
    // can't be this answer merely passed through: the peer's handler must have gone on after its
    // own send returned.
    RecordingWindow mine([](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
        return message == PEER_CALLBACK ? lParam * 2 : 0;
    });
    HWND myWindow = createWindow(&mine, 0, 0);
    PeerProcess peer = PeerProcess::start();
    ASSERT_NE(peer.frame, 0u) << peer.process->output();
    // The peer's handler sends back to us while we wait for its answer.
    SendResult outcome = sendWithTimeout(peer.frame, PEER_SEND_BACK, myWindow, 21, 10000);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.result, 43u);
    // This thread runs no message loop here, so the callback can only have been handled inside the
    // wait for the peer's answer.
    ASSERT_EQ(mine.received().size(), 1u);
    EXPECT_EQ(mine.received()[0].thread, thisThread());
}

TEST(CrossProcess, sendTimeoutGivesUpOnABusyPeerAndItsLateAnswerIsDropped)
{
    PeerProcess peer = PeerProcess::start();
    ASSERT_NE(peer.frame, 0u) << peer.process->output();
    // The handler is kept busy for 1500 ms but the sender waits only 300. A time near 300 shows
    // that the timeout ended the wait, and the 1400 limit lies below the moment the handler could
    // answer. The lower limit is 290 because the measured time is cut to whole milliseconds and
    // timers are not exact.
    SendResult outcome = sendWithTimeout(peer.frame, PEER_BUSY, 1500, 0, 300);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, ERROR_TIMEOUT);
    EXPECT_GE(outcome.took, 290ms);
    EXPECT_LT(outcome.took, 1400ms) << "it waited for the busy handler";
    // This send has no timeout, so it outlasts the rest of the busy handler. The answer to the
    // abandoned send may arrive first and must not be matched to this one, which has to give 2 + 3
    // = 5.
    EXPECT_EQ(SendMessage(peer.frame, PEER_ECHO, 2, 3), 5)
        << "a late answer was mistaken for this one";
}

TEST(CrossProcess, sendTimeoutGivesUpOnAStoppedPeer)
{
    PeerProcess peer = PeerProcess::start();
    ASSERT_NE(peer.frame, 0u) << peer.process->output();
    // One full exchange before the stop shows that the peer answers, so the timeout below comes
    // from the stop and not from a peer that was never ready.
    ASSERT_EQ(SendMessage(peer.frame, PEER_ECHO, 1, 1), 2);
    ASSERT_EQ(kill(peer.process->pid(), SIGSTOP), 0);
    SendResult outcome = sendWithTimeout(peer.frame, PEER_ECHO, 4, 4, 300);
    // These two checks run while the peer is stopped and are EXPECT, not ASSERT: a failure must
    // not leave the test before SIGCONT, or the peer would stay stopped.
    EXPECT_TRUE(IsWindow(peer.frame)) << "a stopped process still owns its windows";
    EXPECT_TRUE(PostMessage(peer.frame, WM_APP + 3, 9, 9)) << "a post waits in the socket";
    kill(peer.process->pid(), SIGCONT);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, ERROR_TIMEOUT);
    EXPECT_GE(outcome.took, 290ms);
    EXPECT_LT(outcome.took, 2s);
    EXPECT_TRUE(peer.saw(valuesLine("posted", WM_APP + 3, 9, 9)));
    // The timed-out echo of 4 and 4 was already on its way and may still be handled after SIGCONT.
    // Its answer would be 8, so 11 shows that this send got its own.
    EXPECT_EQ(SendMessage(peer.frame, PEER_ECHO, 10, 1), 11);
}

TEST(CrossProcess, abortIfHungDoesNotWaitForAStuckPeer)
{
    PeerProcess peer = PeerProcess::start();
    ASSERT_NE(peer.frame, 0u) << peer.process->output();
    // A second thread holds the peer in a handler that doesn't return, because the send blocks its
    // caller. The 30 s timeout is longer than the 20 s allowed for the check below, so this send
    // is still waiting when the peer is killed.
    auto stuck = std::async(
        std::launch::async, [&] { return sendWithTimeout(peer.frame, PEER_STUCK, 0, 0, 30000); });
    ASSERT_TRUE(peer.saw("stuck"));
    // A peer that has only just got stuck need not count as hung yet, so early tries may use their
    // full 300 ms. The test repeats them until one returns in under 150 ms, which can't be the
    // timeout.
    auto answersAtOnce = [&] {
        return sendWithTimeout(peer.frame, WM_NULL, 0, 0, 300, SMTO_ABORTIFHUNG).took < 150ms;
    };
    EXPECT_TRUE(waitFor(answersAtOnce, 20s));
    peer.process->kill();
    // The error must be that of a vanished window, not ERROR_TIMEOUT: the peer's death ends the
    // wait, long before the 30 s are over.
    EXPECT_EQ(stuck.get().error, ERROR_INVALID_WINDOW_HANDLE);
}

// The two ways a dead peer can look to this process. Until its parent waits for it, a killed child
// stays a zombie whose pid still exists, so a test for the pid alone would call its windows alive.
struct DeathRow {
    const char* name;
    bool reaped;
};

std::ostream& operator<<(std::ostream& out, const DeathRow& row)
{
    return out << row.name;
}

class KilledPeer : public ::testing::TestWithParam<DeathRow> { };

TEST_P(KilledPeer, itsWindowsEndAndMessagesToThemFailAtOnce)
{
    PeerProcess peer = PeerProcess::start();
    ASSERT_NE(peer.frame, 0u) << peer.process->output();
    ASSERT_EQ(SendMessage(peer.frame, PEER_ECHO, 1, 1), 2) << "a connection to the peer is open";
    if (GetParam().reaped) {
        peer.process->kill();
        EXPECT_FALSE(IsWindow(peer.frame));
    } else {
        // The plain system call sends the signal without collecting the child. Death follows a
        // little later, hence the waitFor below, while the other branch can check at once.
        ASSERT_EQ(kill(peer.process->pid(), SIGKILL), 0);
        EXPECT_TRUE(waitFor([&] { return !IsWindow(peer.frame); }))
            << "a zombie still owns windows";
    }
    EXPECT_FALSE(IsWindow(peer.view));
    EXPECT_EQ(GetParent(peer.view), 0u);
    EXPECT_FALSE(PostMessage(peer.frame, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // The timeout is 10 s but the limit below is 1 s, so the failure has to come from noticing the
    // dead owner and not from waiting.
    SendResult outcome = sendWithTimeout(peer.frame, PEER_ECHO, 1, 1, 10000);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_LT(outcome.took, 1s);
    EXPECT_FALSE(ShowWindow(peer.frame, SW_RESTORE));
}

INSTANTIATE_TEST_SUITE_P(Rows, KilledPeer,
    ::testing::Values(DeathRow { "reaped", true }, DeathRow { "zombie", false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CrossProcess, aSendFailsAtOnceWhenThePeerDiesMeanwhile)
{
    PeerProcess peer = PeerProcess::start();
    ASSERT_NE(peer.frame, 0u) << peer.process->output();
    auto waiting = std::async(
        std::launch::async, [&] { return sendWithTimeout(peer.frame, PEER_STUCK, 0, 0, 30000); });
    // Without this wait the kill could come before the message is being handled, and the test
    // would cover a send to a dead peer instead of one that dies in the middle.
    ASSERT_TRUE(peer.saw("stuck"));
    ASSERT_EQ(kill(peer.process->pid(), SIGKILL), 0);
    const auto killed = Clock::now();
    // Bounds the wait at 10 s, well before the send's own 30 s timeout, so a death that goes
    // unnoticed fails here.
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_LT(elapsedSince(killed), 1s);
    SendResult outcome = waiting.get();
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, ERROR_INVALID_WINDOW_HANDLE);
}

TEST(CrossProcess, requestsOnAPeersWindowAreCarriedOutByThePeer)
{
    PeerProcess peer = PeerProcess::start();
    ASSERT_NE(peer.frame, 0u) << peer.process->output();
    // ShowWindow returns whether the window was visible before, not whether the call worked: TRUE
    // here and for the hide below, FALSE when the hidden frame is shown again. The peer prints the
    // command's number, 6 for SW_MINIMIZE and 9 for SW_RESTORE.
    EXPECT_TRUE(ShowWindow(peer.frame, SW_MINIMIZE));
    EXPECT_TRUE(peer.saw("show 6"));
    EXPECT_TRUE(IsIconic(peer.frame));
    EXPECT_TRUE(ShowWindow(peer.frame, SW_RESTORE));
    EXPECT_TRUE(peer.saw("show 9"));
    EXPECT_FALSE(IsIconic(peer.frame));
    EXPECT_TRUE(ShowWindow(peer.frame, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(peer.view)) << "a child of a hidden frame is hidden";
    EXPECT_FALSE(ShowWindow(peer.frame, SW_SHOWNORMAL)) << "it was hidden";
    EXPECT_TRUE(IsWindowVisible(peer.view));
    // EnableWindow returns whether the window was disabled before, so FALSE is right for a frame
    // that was still enabled.
    EXPECT_FALSE(EnableWindow(peer.frame, FALSE));
    EXPECT_TRUE(peer.saw("enable 0"));
    EXPECT_FALSE(IsWindowEnabled(peer.frame));
    EXPECT_TRUE(SetWindowPos(peer.frame, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_TRUE(peer.saw("topmost 1"));
    EXPECT_TRUE(BringWindowToTop(peer.frame));
    EXPECT_TRUE(peer.saw("raise"));
    EXPECT_TRUE(SetForegroundWindow(peer.frame));
    EXPECT_TRUE(peer.saw("foreground"));
    EXPECT_EQ(GetForegroundWindow(), peer.frame);
    SetFocus(peer.view);
    EXPECT_TRUE(peer.saw("focus"));
    EXPECT_EQ(peer.process->output().find("posted"), std::string::npos)
        << "a request reached the window procedure:\n"
        << peer.process->output();
}

TEST(CrossProcess, aPeerDrivenByAPollLoopAnswersAndQuits)
{
    PeerProcess peer = PeerProcess::start({ "--poll" });
    ASSERT_NE(peer.frame, 0u) << peer.process->output();
    EXPECT_EQ(SendMessage(peer.view, PEER_ECHO, 20, 22), 42);
    ASSERT_TRUE(PostMessage(peer.frame, WM_APP + 5, 1, -1));
    EXPECT_TRUE(peer.saw(valuesLine("posted", WM_APP + 5, 1, -1)));
    ASSERT_TRUE(PostMessage(peer.frame, PEER_QUIT, 7, 0));
    // The wParam of PEER_QUIT comes back as the exit code, which shows that the peer left its loop
    // through the quit request and did not crash.
    EXPECT_EQ(peer.process->wait(10s), 7);
    EXPECT_FALSE(IsWindow(peer.frame));
}

TEST(CrossProcess, messagesPostedJustBeforeAPeerEndsStillArrive)
{
    RecordingWindow mine;
    HWND myWindow = createWindow(&mine, 0, 0);
    PeerProcess peer = PeerProcess::start();
    ASSERT_NE(peer.frame, 0u) << peer.process->output();
    PostMessage(peer.frame, PEER_POST_AND_EXIT, myWindow, 100);
    // The peer has ended before this thread takes a single message, so all 100 posts must outlive
    // their sender. A receiver that dropped a connection's unread data when it closed would lose
    // some.
    ASSERT_EQ(peer.process->wait(10s), 0);
    MSG message;
    EXPECT_TRUE(waitFor([&] {
        while (PeekMessage(&message, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&message);
        return mine.count(PEER_CALLBACK) == 100;
    })) << mine.count(PEER_CALLBACK);
    auto received = mine.received();
    // Each post carries its own index in wParam, so a swapped or lost message shows as a mismatch
    // at its place.
    for (size_t i = 0; i < received.size(); ++i)
        EXPECT_EQ(received[i].wParam, i) << "posts between two processes keep their order";
}

TEST(CrossProcess, framesThatArriveWithTheEndOfAConnectionAreDelivered)
{
    RecordingWindow mine;
    HWND myWindow = createWindow(&mine, 0, 0);
    // The test plays the foreign process itself by connecting to its own endpoint, which lets it
    // decide exactly when the data and the end of the connection arrive.
    auto path = MessageEndpoint::socketPath(getpid());
    ASSERT_TRUE(path);
    int fd = connectTo(*path);
    ASSERT_GE(fd, 0);
    // One write and the end right behind it: the endpoint reads both in one go.
    std::vector<MessageFrame> frames(100);
    for (size_t i = 0; i < frames.size(); ++i) {
        frames[i].hwnd = myWindow;
        frames[i].message = WM_APP + 1;
        frames[i].wParam = i;
    }
    const auto bytes = static_cast<ssize_t>(frames.size() * sizeof(MessageFrame));
    // A single write puts all 100 frames in the socket before close, and a short write fails here
    // instead of showing up later as missing messages.
    ASSERT_EQ(write(fd, frames.data(), static_cast<size_t>(bytes)), bytes);
    close(fd);
    MSG message;
    EXPECT_TRUE(waitFor([&] {
        while (PeekMessage(&message, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&message);
        return mine.count(WM_APP + 1) == frames.size();
    })) << mine.count(WM_APP + 1);
}

TEST(CrossProcess, garbageOnTheSocketEndsOnlyThatConnection)
{
    PeerProcess peer = PeerProcess::start();
    ASSERT_NE(peer.frame, 0u) << peer.process->output();
    auto path = MessageEndpoint::socketPath(peer.process->pid());
    ASSERT_TRUE(path);
    int fd = connectTo(*path);
    ASSERT_GE(fd, 0);
    MessageFrame frame;
    // Only the magic is spoilt; the window and message are those of a valid post. If the frame
    // were accepted, the peer would print "posted", which the last check rules out.
    frame.magic = 0xDEADBEEF;
    frame.hwnd = peer.frame;
    frame.message = WM_APP + 9;
    ASSERT_EQ(write(fd, &frame, sizeof frame), static_cast<ssize_t>(sizeof frame));
    char byte;
    // The read blocks until the peer hangs up. It gives 0 for an orderly end and -1 for a reset,
    // and either one counts as closed.
    EXPECT_LE(read(fd, &byte, 1), 0) << "the peer kept a connection that spoke nonsense";
    close(fd);
    EXPECT_EQ(SendMessage(peer.frame, PEER_ECHO, 3, 4), 7);
    EXPECT_EQ(peer.process->output().find("posted"), std::string::npos);
}

TEST(CrossProcess, theSlotsOfAKilledProcessAreTakenBackButNotItsHandles)
{
    PeerProcess peer = PeerProcess::start();
    ASSERT_NE(peer.frame, 0u) << peer.process->output();
    peer.process->kill();
    RecordingWindow handler;
    std::vector<HWND> windows;
    // The table has 4096 slots, so this many windows fit only if those of the dead peer are used
    // again. A retaken slot gets a new generation: slot 5 goes from 0x1005 to 0x2005, so the
    // peer's old handles must not come back.
    for (int i = 0; i < 4096; ++i) {
        HWND hwnd = createWindow(&handler, 0, 0);
        ASSERT_NE(hwnd, 0u) << "the dead process's slots were not taken back, window " << i;
        ASSERT_NE(hwnd, peer.frame);
        ASSERT_NE(hwnd, peer.view);
        windows.push_back(hwnd);
    }
    // Every slot now holds a live window of this process, so none can be taken back and creation
    // has to fail with 0.
    EXPECT_EQ(createWindow(&handler, 0, 0), 0u);
    EXPECT_FALSE(IsWindow(peer.frame));
}
