/*
 * Reads the credentials the kernel holds for a socket's other end and judges them by user and, if
 * asked, process id.
 */
#include "platform/user/internal/PeerCheck.h"

namespace lumora::user {

bool peerAllowed(const ucred& peer, uid_t ownUser, std::optional<pid_t> expectedProcess)
{
    if (peer.uid != ownUser)
        return false;
    return !expectedProcess || peer.pid == *expectedProcess;
}

std::optional<ucred> peerCredentials(int socket)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    // A length other than a whole ucred counts as failure too.
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials)
        return std::nullopt;
    return credentials;
}

} // namespace lumora::user
