#pragma once

// A running lumora-user-test-peer with the handles of its two windows (a frame and a
// child view), for the cross-process tests.

#include "tests/support/ChildProcess.h"

#include "platform/kernel/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace lumora::user::testing {

struct PeerProcess {
    std::unique_ptr<lumora::testing::ChildProcess> process;
    HWND frame = 0;
    HWND view = 0;

    // Starts the peer and waits until its windows exist; a peer without windows (see
    // process->output()) when it did not come up.
    static PeerProcess start(const std::vector<std::string>& args = {});

    bool saw(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return process->waitForOutput(line + "\n", timeout);
    }
};

} // namespace lumora::user::testing
