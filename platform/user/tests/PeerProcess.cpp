/*
 * Launches the helper process, waits for a marker in its output, then parses two window handles
 * from the start of that output. If either step fails both handles stay 0, but the process is kept
 * so its output can be read.
 */
#include "platform/user/tests/PeerProcess.h"

#include "tests/support/TestSupport.h"

#include <cstdio>

namespace lumora::user::testing {

PeerProcess PeerProcess::start(const std::vector<std::string>& args)
{
    PeerProcess peer;
    peer.process = std::make_unique<lumora::testing::ChildProcess>(
        lumora::testing::builtFile("lumora-user-test-peer").string(), args);
    if (!peer.process->waitForOutput(" thread "))
        return peer;
    const std::string& output = peer.process->output();
    unsigned frame = 0;
    unsigned view = 0;
    if (std::sscanf(output.c_str(), "window %u child %u", &frame, &view) == 2) {
        peer.frame = frame;
        peer.view = view;
    }
    return peer;
}

} // namespace lumora::user::testing
