#pragma once

// Who may talk to a message endpoint: only processes of the same user. The check runs on
// both ends of a connection: the endpoint refuses a connecting process of another user,
// and a connecting process refuses an endpoint that is not the process the window
// directory names as the window's owner, or that runs as another user.

#include <optional>
#include <sys/socket.h>
#include <sys/types.h>

namespace lumora::user {

// Whether `peer` may exchange messages with a process of user `ownUser`; when
// `expectedProcess` is given, the peer must also be that process.
bool peerAllowed(const ucred& peer, uid_t ownUser, std::optional<pid_t> expectedProcess);

// The credentials of the process at the other end of a connected Unix socket.
std::optional<ucred> peerCredentials(int socket);

} // namespace lumora::user
