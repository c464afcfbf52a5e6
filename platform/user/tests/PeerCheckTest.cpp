/*
 * Checks the rule for who may talk to us over a local socket: the peer's user id must equal ours,
 * and if an expected process is given, its pid must match as well. A table tries the rule on
 * made-up credentials, then a socket pair tries it on credentials taken from a real socket.
 */
#include "platform/user/internal/PeerCheck.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sys/socket.h>
#include <unistd.h>

using namespace lumora::user;

struct PeerRow {
    const char* name;
    // Filled in the order pid, uid, gid: { 41, 1000, 1000 } has the right user but fails when
    // process 40 is expected.
    ucred peer;
    std::optional<pid_t> expectedProcess;
    bool allowed;
};

std::ostream& operator<<(std::ostream& out, const PeerRow& row)
{
    return out << row.name;
}

class PeerRows : public ::testing::TestWithParam<PeerRow> { };

TEST_P(PeerRows, onlyTheSameUserAndTheNamedOwnerAreAllowed)
{
    const PeerRow& row = GetParam();
    EXPECT_EQ(peerAllowed(row.peer, 1000, row.expectedProcess), row.allowed);
}

INSTANTIATE_TEST_SUITE_P(Rows, PeerRows,
    ::testing::Values(PeerRow { "sameUser", { 40, 1000, 1000 }, std::nullopt, true },
        PeerRow { "otherUser", { 40, 1001, 1000 }, std::nullopt, false },
        PeerRow { "rootIsAnotherUser", { 40, 0, 0 }, std::nullopt, false },
        PeerRow { "theOwner", { 40, 1000, 1000 }, 40, true },
        PeerRow { "notTheOwner", { 41, 1000, 1000 }, 40, false },
        PeerRow { "ownerAsOtherUser", { 40, 1001, 1000 }, 40, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PeerCheck, aSocketPairShowsOurOwnCredentials)
{
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    auto credentials = peerCredentials(ends[0]);
    ASSERT_TRUE(credentials);
    EXPECT_EQ(credentials->pid, getpid());
    EXPECT_EQ(credentials->uid, geteuid());
    EXPECT_TRUE(peerAllowed(*credentials, geteuid(), getpid()));
    close(ends[0]);
    close(ends[1]);
    EXPECT_FALSE(peerCredentials(-1));
}
